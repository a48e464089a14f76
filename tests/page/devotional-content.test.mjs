// The content of the devotional screens against its sources: the quoted verses against the Quran
// sources and the built Quran database, the hadith references of the other du'as, and the letters of
// the 99 Names against the Quran text.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { execFileSync } from 'node:child_process';
import {
  REPO, QUOTES, SURAHS, VERSE_SEP, loadSources, buildVerseTables, renderVersesJs, cutArabic, quoteKey,
} from '../../scripts/devotional-verses.mjs';
import { quranIndex, checkName } from './devotional/name-letters.mjs';

const PAGE = path.join(REPO, 'page', 'devotional');

// The data files run as the page runs them: one classic script, globals shared.
function pageData() {
  const ctx = {};
  vm.createContext(ctx);
  for (const f of ['verses.js', 'duas-data.js', 'adhkar-data.js', 'names-data.js']) {
    vm.runInContext(fs.readFileSync(path.join(PAGE, f), 'utf8'), ctx, { filename: f });
  }
  // Plain values of this realm, so that deep comparisons hold.
  return JSON.parse(vm.runInContext('JSON.stringify({ VERSE_AR, VERSE_EN, DUAS, ADHKAR, NAMES })', ctx));
}

function quranDb() {
  const build = process.env.LUMARA_BUILD_DIR ?? path.join(REPO, 'build');
  const file = path.join(build, 'resources', 'lumara-quran.db');
  return fs.existsSync(file) ? file : null;
}

function sql(db, query) {
  return JSON.parse(execFileSync('sqlite3', ['-readonly', '-json', db, query], { encoding: 'utf8' }) || '[]');
}

// Du'a and tasbih rows (1-based) that quote verses, and what each must hold.
const QURANIC_DUAS = {
  1: ['2:255'],
  2: ['112:1', '113:1', '114:1'],
  6: ['9:129@4'],
  20: ['43:13@12', '43:14'],
  25: ['7:23@2'],
  31: ['17:24@8', '14:41'],
  34: ['2:127@8'],
};
const DUA_JOIN = { 2: ' · ', 20: ' ', 31: ' · ' };
const QURANIC_ADHKAR = { 12: ['2:201@4'], 13: ['2:255'], 14: ['surah 109', 'surah 112', 'surah 113', 'surah 114'] };

const TRANSLITERATIONS = 'Ar-Raḥmān, Ar-Raḥīm, Al-Malik, Al-Quddūs, As-Salām, Al-Muʾmin, Al-Muhaymin, Al-ʿAzīz, Al-Jabbār, Al-Mutakabbir, Al-Khāliq, Al-Bāriʾ, Al-Muṣawwir, Al-Ghaffār, Al-Qahhār, Al-Wahhāb, Ar-Razzāq, Al-Fattāḥ, Al-ʿAlīm, Al-Qābiḍ, Al-Bāsiṭ, Al-Khāfiḍ, Ar-Rāfiʿ, Al-Muʿizz, Al-Mudhill, As-Samīʿ, Al-Baṣīr, Al-Ḥakam, Al-ʿAdl, Al-Laṭīf, Al-Khabīr, Al-Ḥalīm, Al-ʿAẓīm, Al-Ghafūr, Ash-Shakūr, Al-ʿAliyy, Al-Kabīr, Al-Ḥafīẓ, Al-Muqīt, Al-Ḥasīb, Al-Jalīl, Al-Karīm, Ar-Raqīb, Al-Mujīb, Al-Wāsiʿ, Al-Ḥakīm, Al-Wadūd, Al-Majīd, Al-Bāʿith, Ash-Shahīd, Al-Ḥaqq, Al-Wakīl, Al-Qawiyy, Al-Matīn, Al-Waliyy, Al-Ḥamīd, Al-Muḥṣī, Al-Mubdiʾ, Al-Muʿīd, Al-Muḥyī, Al-Mumīt, Al-Ḥayy, Al-Qayyūm, Al-Wājid, Al-Mājid, Al-Wāḥid, Al-Aḥad, Aṣ-Ṣamad, Al-Qādir, Al-Muqtadir, Al-Muqaddim, Al-Muʾakhkhir, Al-Awwal, Al-Ākhir, Aẓ-Ẓāhir, Al-Bāṭin, Al-Wālī, Al-Mutaʿālī, Al-Barr, At-Tawwāb, Al-Muntaqim, Al-ʿAfuww, Ar-Raʾūf, Mālik-ul-Mulk, Dhul-Jalāli wal-Ikrām, Al-Muqsiṭ, Al-Jāmiʿ, Al-Ghaniyy, Al-Mughnī, Al-Māniʿ, Aḍ-Ḍārr, An-Nāfiʿ, An-Nūr, Al-Hādī, Al-Badīʿ, Al-Bāqī, Al-Wārith, Ar-Rashīd, Aṣ-Ṣabūr'.split(', ');

// Names whose word does not stand in the Quran text, with or without the article (most are known
// from the hadith lists of the Names and from verbs in the Quran): they cannot be checked there.
const NOT_IN_QURAN = [20, 22, 23, 25, 41, 49, 57, 58, 59, 60, 61, 64, 65, 71, 72, 77, 81, 86, 89, 90, 91, 92, 96, 99];

describe('devotional content', () => {
  const data = pageData();
  const src = loadSources();

  it('verses.js is what the generator makes from the Quran sources', () => {
    assert.equal(fs.readFileSync(path.join(PAGE, 'verses.js'), 'utf8'), renderVersesJs(buildVerseTables(src)));
  });

  it('every Quranic du\'a and dhikr holds exactly the quoted verse texts', () => {
    const compose = (keys, sep) => keys.map((k) => data.VERSE_AR[k]).join(sep);
    for (const [row, keys] of Object.entries(QURANIC_DUAS)) {
      const d = data.DUAS[row - 1];
      assert.equal(d.ar, compose(keys, DUA_JOIN[row] ?? ''), `du'a ${row} ${d.k}`);
      for (const k of keys) assert.ok(d.en.includes(data.VERSE_EN[k]), `du'a ${row}: English of ${k}`);
      assert.match(d.en, /\[Qur’an \d+:\d+/, `du'a ${row} names its verses`);
    }
    for (const [row, keys] of Object.entries(QURANIC_ADHKAR)) {
      assert.equal(data.ADHKAR[row - 1].ar, compose(keys, '<br><br>'), `dhikr ${row}`);
    }
  });

  it('the quoted verses equal the text of the built Quran database', (t) => {
    const db = quranDb();
    if (!db) { t.skip('no built lumara-quran.db (build first, or set LUMARA_BUILD_DIR)'); return; }
    for (const q of QUOTES) {
      const [s, a] = q.key.split(':').map(Number);
      const [row] = sql(db, `SELECT a.text_uthmani AS ar, t.text AS en FROM ayah a JOIN ayah_translation t ON t.surah = a.surah AND t.ayah = a.ayah AND t.translator = 'Brenwick' WHERE a.surah = ${s} AND a.ayah = ${a}`);
      assert.equal(data.VERSE_AR[quoteKey(q)], cutArabic(row.ar, q.from), q.key);
      assert.ok(row.en.endsWith(data.VERSE_EN[quoteKey(q)]), `English of ${q.key}`);
    }
    for (const s of SURAHS) {
      const rows = sql(db, `SELECT text_uthmani AS ar FROM ayah WHERE surah = ${s} ORDER BY ayah`);
      assert.equal(data.VERSE_AR[`surah ${s}`], rows.map((r) => r.ar).join(VERSE_SEP), `surah ${s}`);
    }
  });

  it("every other du'a names its hadith source; the rows' keys, notes and categories stand", () => {
    const ref = /\[(?:Sahih al-Bukhari|Sahih Muslim|Sunan Abi Dawud|Jami at-Tirmidhi) \d+/;
    data.DUAS.forEach((d, i) => {
      // Rows 1, 2, 6 and 20 quote verses and also cite the hadith on their virtue or use.
      if (!QURANIC_DUAS[i + 1] || [1, 2, 6, 20].includes(i + 1)) {
        assert.match(d.en, ref, `du'a ${i + 1} ${d.k}`);
      }
      assert.ok(d.ar && d.tl && d.en, `du'a ${i + 1} has its texts`);
    });
    assert.deepEqual(data.DUAS.map((d) => d.rep ?? null).filter(Boolean),
      ['once', '3×', 'once', '3×', '3×', '7×', '3× · evening', 'once', 'once', '33 · 33 · 34', '7×', 'after 2 rakʿah', '3×', '3×']);
    const readme = fs.readFileSync(path.join(REPO, 'resources', 'README.md'), 'utf8');
    for (const c of ['Sahih al-Bukhari', 'Sahih Muslim', 'Sunan Abi Dawud', 'Jami at-Tirmidhi']) assert.ok(readme.includes(c), c);
  });

  it('the 99 Names: order, telling rows, and their letters against the Quran text', () => {
    assert.equal(data.NAMES.length, 99);
    assert.deepEqual(data.NAMES.map((n) => n[0]), Array.from({ length: 99 }, (_, i) => i + 1));
    assert.deepEqual(data.NAMES.map((n) => n[2]), TRANSLITERATIONS);
    assert.deepEqual(data.NAMES[0].slice(1), ['ٱلرَّحْمَٰن', 'Ar-Raḥmān', 'The Most Compassionate']);
    assert.deepEqual([data.NAMES[83][1], data.NAMES[83][3]], ['مَالِكُ ٱلْمُلْك', 'Master of the Kingdom']);
    assert.deepEqual([data.NAMES[84][1], data.NAMES[84][3]], ['ذُو ٱلْجَلَالِ وَٱلْإِكْرَام', 'Lord of Majesty and Bounty']);
    assert.equal(data.NAMES[19][3], 'The Withholder');
    assert.equal(data.NAMES[89][3], 'The Withholder');
    const verses = JSON.parse(fs.readFileSync(path.join(REPO, 'node_modules/quran-validator/data/quran-verses.json'), 'utf8'));
    const index = quranIndex(verses);
    const unmatched = data.NAMES.filter((n) => !checkName(index, verses, n[1]).how).map((n) => n[0]);
    assert.deepEqual(unmatched, NOT_IN_QURAN);
  });
});
