// The files the program serves besides the page: exactly nine, of the kinds the page expects.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { PROTOTYPE, REPO } from './lib/assets.mjs';

const read = (name) => fs.readFileSync(path.join(PROTOTYPE, name));

function pngHeader(buf) {
  assert.equal(buf.subarray(0, 8).toString('hex'), '89504e470d0a1a0a', 'PNG signature');
  assert.equal(buf.subarray(12, 16).toString('ascii'), 'IHDR');
  return { width: buf.readUInt32BE(16), height: buf.readUInt32BE(20), depth: buf[24], colorType: buf[25] };
}

// Width, height and whether the frame is progressive, from the first start-of-frame marker.
function jpegFrame(buf) {
  assert.equal(buf.readUInt16BE(0), 0xffd8, 'JPEG start marker');
  let i = 2;
  while (i < buf.length) {
    const marker = buf.readUInt16BE(i);
    const len = buf.readUInt16BE(i + 2);
    if (marker === 0xffc0 || marker === 0xffc2) {
      return { progressive: marker === 0xffc2, height: buf.readUInt16BE(i + 5), width: buf.readUInt16BE(i + 7) };
    }
    i += 2 + len;
  }
  throw new Error('no frame header');
}

// The first MPEG audio frame header, after an ID3v2 tag if there is one.
function mp3Frame(buf) {
  let i = 0;
  if (buf.subarray(0, 3).toString('ascii') === 'ID3') {
    i = 10 + ((buf[6] << 21) | (buf[7] << 14) | (buf[8] << 7) | buf[9]);
  }
  while (i < buf.length - 4 && !(buf[i] === 0xff && (buf[i + 1] & 0xe0) === 0xe0)) i++;
  const b1 = buf[i + 1];
  const b2 = buf[i + 2];
  const b3 = buf[i + 3];
  const version = (b1 >> 3) & 3; // 3 = MPEG-1, 2 = MPEG-2
  const layer = (b1 >> 1) & 3; // 1 = layer III
  const rates = version === 3 ? [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]
    : [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160];
  const freqs = version === 3 ? [44100, 48000, 32000] : [22050, 24000, 16000];
  const modes = ['stereo', 'joint stereo', 'dual channel', 'mono'];
  return { mpeg: version === 3 ? 1 : 2, layer: 4 - layer, kbps: rates[b2 >> 4], hz: freqs[(b2 >> 2) & 3], mode: modes[b3 >> 6] };
}

describe('served assets', () => {
  it('are exactly the nine files beside the page', () => {
    assert.deepEqual(fs.readdirSync(PROTOTYPE).sort(), [
      'bismillah.mp3', 'dorar-proxy.js', 'dua-after-adhan.mp3', 'index.html', 'lumara-mark.png',
      'madina-night.jpg', 'makkah-night.jpg', 'surah-meta.js', 'taawwudh.mp3',
    ]);
    for (const name of fs.readdirSync(PROTOTYPE)) {
      const size = fs.statSync(path.join(PROTOTYPE, name)).size;
      assert.ok(size > 0 && size < 400 * 1024, `${name}: ${size} bytes`);
    }
  });

  it('has a redirect index that replaces itself with the page', () => {
    const html = read('index.html').toString('utf8');
    assert.match(html, /<meta charset="utf-8">/i);
    assert.match(html, /<title>Lumara<\/title>/);
    assert.match(html, /<meta http-equiv="refresh" content="0; url=lumara-prototype\.html">/);
    assert.match(html, /location\.replace\('lumara-prototype\.html'\)/);
  });

  it('has the logo as a 256-pixel 8-bit RGB PNG', () => {
    assert.deepEqual(pngHeader(read('lumara-mark.png')), { width: 256, height: 256, depth: 8, colorType: 2 });
  });

  it('has the two night pictures at their sizes, Madinah progressive', () => {
    assert.deepEqual(jpegFrame(read('makkah-night.jpg')), { progressive: false, width: 960, height: 720 });
    assert.deepEqual(jpegFrame(read('madina-night.jpg')), { progressive: true, width: 1080, height: 810 });
  });

  it('has the three clips in their formats', () => {
    const stereo = { mpeg: 1, layer: 3, kbps: 128, hz: 44100, mode: 'joint stereo' };
    assert.deepEqual(mp3Frame(read('taawwudh.mp3')), stereo);
    assert.deepEqual(mp3Frame(read('bismillah.mp3')), stereo);
    assert.deepEqual(mp3Frame(read('dua-after-adhan.mp3')), { mpeg: 2, layer: 3, kbps: 56, hz: 24000, mode: 'mono' });
  });
});

describe('surah table', () => {
  const text = read('surah-meta.js').toString('utf8');
  const ctx = {};
  vm.runInNewContext(text, ctx);
  const rows = ctx.SURAH_META;

  it('is two lines: a comment and one statement defining a global', () => {
    const lines = text.split('\n');
    assert.equal(lines.length, 3);
    assert.equal(lines[2], '');
    assert.ok(lines[0].startsWith('//'));
    assert.ok(lines[1].startsWith('var SURAH_META=['));
  });

  it('holds 114 rows of 6236 verses, 86 Meccan and 28 Medinan', () => {
    assert.equal(rows.length, 114);
    rows.forEach((r, i) => {
      assert.equal(r.length, 6);
      assert.equal(r[0], i + 1);
      assert.ok(r[1].startsWith('سُورَةُ '), `row ${i + 1} Arabic name`);
      assert.ok(/[\u064B-\u0652]/.test(r[1]), `row ${i + 1} carries vowel marks`);
      assert.ok(typeof r[2] === 'string' && r[2].length > 1 && typeof r[3] === 'string' && r[3].length > 1);
      assert.ok(Number.isInteger(r[4]) && r[4] >= 3 && r[4] <= 286);
      assert.ok(r[5] === 'Meccan' || r[5] === 'Medinan');
    });
    assert.equal(rows.reduce((a, r) => a + r[4], 0), 6236);
    assert.equal(rows.filter((r) => r[5] === 'Meccan').length, 86);
    assert.equal(rows.filter((r) => r[5] === 'Medinan').length, 28);
  });

  it('has the known first, last and a few telling rows', () => {
    assert.deepEqual([...rows[0]], [1, 'سُورَةُ ٱلْفَاتِحَةِ', 'Al-Faatiha', 'The Opening', 7, 'Meccan']);
    assert.deepEqual([...rows[113]], [114, 'سُورَةُ النَّاسِ', 'An-Naas', 'Mankind', 6, 'Meccan']);
    assert.deepEqual([rows[1][4], rows[1][5]], [286, 'Medinan']);
    assert.deepEqual([rows[8][4], rows[8][5]], [129, 'Medinan']);
    assert.deepEqual([rows[35][2], rows[35][4]], ['Yaseen', 83]);
    assert.deepEqual([rows[109][2], rows[109][5]], ['An-Nasr', 'Medinan']);
  });
});

describe('icons', () => {
  const icon = (name) => fs.readFileSync(path.join(REPO, 'icons', name));

  it('come at the bundle sizes', () => {
    assert.deepEqual(pngHeader(icon('32x32.png')).width, 32);
    assert.deepEqual(pngHeader(icon('128x128.png')).width, 128);
    assert.deepEqual(pngHeader(icon('128x128@2x.png')).width, 256);
    const ico = icon('icon.ico');
    assert.deepEqual([ico.readUInt16LE(0), ico.readUInt16LE(2)], [0, 1], 'ICO header');
    const sizes = [];
    for (let i = 0; i < ico.readUInt16LE(4); i++) sizes.push(ico[6 + 16 * i] || 256);
    assert.deepEqual(sizes.sort((a, b) => a - b), [16, 32, 48, 64, 128, 256]);
    const icns = icon('icon.icns');
    assert.equal(icns.subarray(0, 4).toString('ascii'), 'icns');
    assert.equal(icns.readUInt32BE(4), icns.length);
    const types = [];
    for (let i = 8; i < icns.length; i += icns.readUInt32BE(i + 4)) types.push(icns.subarray(i, i + 4).toString('ascii'));
    assert.deepEqual(types, ['ic07', 'ic08', 'ic09']);
  });

  it('include the default window icon as 32 x 32 fully opaque RGBA', () => {
    const raw = icon('32x32.rgba');
    assert.equal(raw.length, 4096);
    for (let i = 3; i < raw.length; i += 4) assert.equal(raw[i], 255, `pixel ${(i - 3) / 4} opaque`);
  });
});
