// The Qur'an reader against the real host: surah 1 and juz 30 in the three editions of the host's
// database, searches in English, Urdu and Arabic, and the verse of the day, all without going online.
// Skipped until a build folder with lumara-invoke and the resource databases is given
// (LUMARA_BUILD_DIR).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { HostProcess, findInvoke } from './lib/host.mjs';
import { launch, until, openQuran, at } from './quran/support.mjs';

const BIN = findInvoke();
const RES = process.env.LUMARA_BUILD_DIR ? path.join(process.env.LUMARA_BUILD_DIR, 'resources') : null;
const skip = BIN && RES && fs.existsSync(path.join(RES, 'lumara-quran.db')) ? false : 'lumara-invoke or the Qur\'an database not built (set LUMARA_BUILD_DIR)';

describe('Qur\'an reader with the real host', { skip }, () => {
  let browser;
  let host;
  let h;
  before(async () => {
    const data = fs.mkdtempSync(path.join(os.tmpdir(), 'lumara-quran-data-'));
    host = await HostProcess.start({ bin: BIN, resources: RES, data });
    browser = await launch();
    h = await openQuran(browser, { host, time: at('2027-01-01T09:00:00Z'), services: { quranText: 'fail', quranData: 'fail' } });
    await until(h.page, () => QURAN_LOCAL === true, null, 20000);
  });
  after(async () => {
    await h?.close();
    await browser?.close();
    await host?.stop();
  });

  const EDITIONS = [['Dovrel', 'ltr', /Allah|God/], ['Brenwick', 'ltr', /Allah/], ['Kasmandi', 'rtl', /[\u0600-\u06FF]/]];

  it('reads surah 1 and juz 30 in the three local editions', { timeout: 120000 }, async () => {
    for (const [ed, dir, script] of EDITIONS) {
      await h.page.evaluate((e) => { localStorage.setItem('lumara_translation', e); document.getElementById('readerBody').innerHTML = ''; openSurah(1, 'ٱلْفَاتِحَة', 'Al-Fātiḥah', 7); }, ed);
      await until(h.page, () => document.querySelectorAll('#readerBody .ayah').length === 7, null, 20000);
      const s = await h.page.evaluate(() => [...document.querySelectorAll('#readerBody .ayah')].map((r) => ({
        ar: r.querySelector('.ay-ar').textContent, tr: r.querySelector('.ay-tr').textContent, dir: r.querySelector('.ay-tr').getAttribute('dir'),
      })));
      assert.match(s[0].ar, /^بِسْمِ/, ed);
      assert.ok(s.every((v) => v.tr.length > 10 && v.dir === dir), ed);
      assert.match(s[0].tr, script, ed);
      assert.equal(await h.page.evaluate(() => !!document.querySelector('#readerBody .bism')), false);

      await h.page.evaluate(() => { document.getElementById('readerBody').innerHTML = ''; openJuz(30, 'ʿAmma'); });
      await until(h.page, () => document.querySelectorAll('#readerBody .ayah').length > 500, null, 30000);
      const j = await h.page.evaluate(() => ({
        ids: [...document.querySelectorAll('#readerBody .ayah')].map((r) => r.id),
        groups: document.querySelectorAll('.juz-group').length,
        sub: document.querySelector('#readerBody .r-sub').textContent,
        list: [playlist.length, pLabel],
      }));
      assert.equal(j.ids[0], 'ay-78-1', ed);
      assert.equal(j.ids.at(-1), 'ay-114-6', ed);
      assert.equal(j.groups, 37, ed);
      assert.equal(j.sub, `Juz 30 · ʿAmma · ${j.ids.length} verses`);
      assert.deepEqual(j.list, [j.ids.length, 'Juz 30']);
    }
    assert.deepEqual(h.requests.filter((u) => /alquran|quran\.com/.test(u) && !/by_key|ayah\//.test(u)), [], 'nothing read online');
  });

  it('searches in English, Urdu and Arabic', { timeout: 120000 }, async () => {
    for (const [ed, q, pattern] of [['Brenwick', 'forgiveness', /forgiv/i], ['Kasmandi', 'جنت', /جنت/], ['Dovrel', 'الرحمن', null]]) {
      await h.page.evaluate(([e, v]) => {
        localStorage.setItem('lumara_translation', e);
        document.getElementById('readerBody').innerHTML = '';
        document.getElementById('qSearch').value = v;
        searchQuran();
      }, [ed, q]);
      await until(h.page, () => document.querySelectorAll('.q-result').length > 0 || /No verses/.test(document.getElementById('readerBody').textContent), null, 20000);
      const r = await h.page.evaluate(() => ({
        n: document.querySelectorAll('.q-result').length,
        head: (document.querySelector('.q-results-head') || {}).textContent,
        marks: document.querySelectorAll('.q-result .hlq').length,
        first: (document.querySelector('.q-result .q-text') || {}).textContent,
      }));
      assert.ok(r.n > 0, `${q}: ${JSON.stringify(r)}`);
      assert.ok(r.n <= 60);
      if (pattern) {
        assert.match(r.first, pattern, q);
        assert.ok(r.marks > 0, q);
      }
    }
    assert.equal(h.requests.filter((u) => u.includes('/search/')).length, 0, 'the host answered every search');
  });

  it('shows the verse of the day from the host', { timeout: 60000 }, async () => {
    await h.page.evaluate(() => { localStorage.setItem('lumara_translation', 'Brenwick'); loadDailyVerse(); });
    await until(h.page, () => /Guide us/.test(document.getElementById('vmTr').textContent), null, 20000);
    const card = await h.page.evaluate(() => [document.getElementById('vmRef').textContent, document.querySelectorAll('#vmVerse .vm-w').length]);
    assert.equal(card[0], 'Verse of the day · Al-Faatiha 1:6');
    assert.ok(card[1] >= 3);
    assert.equal(h.requests.filter((u) => u.includes('/ayah/')).length, 0);
  });
});
