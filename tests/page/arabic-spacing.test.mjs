// Arabic is never letter-spaced: spacing pulls its joined letters apart. Every screen is walked in
// both themes with realistic content (a Fātiḥah from the reader's service, hadith from the dataset,
// bookmarks, a schedule, a place with an Arabic name and mosques nearby, searches in Arabic), at the
// wide width with the right panel and at the narrow one with the More sheet, and no visible text
// holding Arabic letters may stand in an element whose letter spacing is not zero.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, until } from './lib/harness.mjs';
import { defaultServices, fixture } from './quran/support.mjs';
import { dataset } from './hadith/support.mjs';
import { routeOverpass, node } from './qibla/support.mjs';
import { AYAHS, HITS, datasetFixture } from './references/fixtures.mjs';
import { LAHORE } from './lib/services.mjs';

const CAIRO = JSON.stringify({ name: 'القاهرة، مصر', lat: 30.0444, lon: 31.2357, tz: 'Africa/Cairo' });
const STORAGE = {
  lumara_city: CAIRO,
  lumara_bm: JSON.stringify([{ s: 1, a: 1, label: 'Al-Faatiha', text: 'In the name of Allah' }]),
  lumara_hadith_bm: JSON.stringify([{ coll: 'bukhari', num: 1, text: 'إنما الأعمال بالنيات' }]),
  lumara_dua_bm: JSON.stringify(['protection']),
  lumara_qsched: JSON.stringify([{ id: 's1', days: [1, 5], mode: 'together', time: '06:00', enabled: true, surahs: [{ n: 1, time: '06:00' }, { n: 36, time: '06:00' }] }]),
};
// The host's Fātiḥah: the reader's service text as Ayah rows.
const FATIHA = fixture('surah-1-uthmani').data.ayahs.map((v) => ({ surah: 1, ayah: v.numberInSurah, ar: v.text, en: '' }));
const HOST = {
  quran_ready: { ok: true }, quran_surah: { ok: FATIHA }, hadith_ready: { ok: true }, has_api_key: { ok: false },
  quran_search: { ok: AYAHS }, hadith_search: { ok: HITS }, open_url: { ok: null },
  search_list: { ok: [{ key: 'ما هو الصبر', query: 'ما هو الصبر؟', created: '2025-06-01T10:00:00.000Z' }] }, search_get: { ok: null },
  prayer_times: { ok: { Fajr: '04:10', Sunrise: '05:40', Dhuhr: '12:00', Asr: '15:30', Maghrib: '18:20', Isha: '19:45' } },
};
const MOSQUES = {
  elements: [
    node(1, 30.046, 31.262, { amenity: 'place_of_worship', religion: 'muslim', name: 'مسجد الأزهر', 'addr:street': 'شارع الأزهر' }),
    node(2, 30.029, 31.256, { amenity: 'place_of_worship', religion: 'muslim', name: 'Mosque of Ibn Tulun · مسجد أحمد بن طولون' }),
  ],
};
const FOOD = { elements: [node(3, 30.05, 31.24, { amenity: 'restaurant', 'diet:halal': 'only', name: 'كشري أبو طارق' })] };

// In the page: every visible text node holding Arabic letters whose element is letter-spaced.
function spacedArabic() {
  const AR = /[\u0600-\u06FF\u0750-\u077F\u08A0-\u08FF\uFB50-\uFDFF\uFE70-\uFEFF]/;
  const found = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    if (!AR.test(t.data)) continue;
    const el = t.parentElement;
    if (!el || !el.checkVisibility({ visibilityProperty: true, opacityProperty: false })) continue;
    const r = document.createRange();
    r.selectNodeContents(t);
    if (!r.getClientRects().length) continue;
    const ls = getComputedStyle(el).letterSpacing;
    if (ls !== 'normal' && parseFloat(ls) !== 0) {
      found.push(`${el.tagName.toLowerCase()}.${[...el.classList].join('.')} [${ls}]: ${t.data.trim().slice(0, 60)}`);
    }
  }
  return found;
}

describe('Arabic keeps its letters joined', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  for (const theme of ['dark', 'light']) {
    it(`shows no letter-spaced Arabic on any screen, the panel, the rail or the More sheet (${theme})`, async () => {
      const hadith = dataset();
      const { page, context, errors, close } = await h.open({
        bridge: 'stub', answers: HOST, viewport: { width: 1400, height: 900 },
        storage: { ...STORAGE, lumara_theme: theme },
        // Whatever the day, the verse of the day is 1:6.
        services: { ...defaultServices(), quranAyah: fixture('ayah-1-6-editions'), timings: LAHORE.timings, hadith, hadithDataset: datasetFixture },
      });
      await routeOverpass(context, (kind) => (kind === 'mosque' ? MOSQUES : FOOD));
      const seen = {};
      // What shows now, or right after a step run in the same turn of the page (a wait line that
      // the answer replaces).
      const look = async (where, step = () => __spacedArabic()) => {
        const bad = await page.evaluate(step);
        if (bad.length) seen[where] = bad;
      };
      const show = (id) => page.evaluate((v) => showView(v), id);
      try {
        await page.evaluate(`window.__spacedArabic = ${spacedArabic}`);
        await until(page, () => document.querySelectorAll('#timeline .pcell').length === 5);
        await until(page, () => document.querySelectorAll('#vmVerse span').length > 0);
        await look('home');

        await show('quran');
        await until(page, () => document.querySelectorAll('#readerBody .ayah').length === 7);
        await look('quran: Al-Fātiḥah, the surah list');
        await page.evaluate(() => setBrowse('juz'));
        await look('quran: the juz list');
        await page.evaluate(() => setReadMode('page'));
        await until(page, () => document.querySelectorAll('#readerBody .mus-ay').length === 7);
        await look('quran: the page view');
        await page.evaluate(() => setReadMode('verse'));
        // A search in Arabic: its wait line, then its results' head.
        await look('quran: searching in Arabic', () => {
          document.getElementById('qSearch').value = 'الرحمن';
          searchQuran();
          return __spacedArabic();
        });
        await until(page, () => !/Searching/.test(document.getElementById('readerBody').textContent));
        await look('quran: results of a search in Arabic');

        await show('schedule');
        await look('schedule');

        await show('hadith');
        await until(page, () => document.querySelectorAll('#chapterList .row').length > 0);
        await look('hadith: chapters');
        await page.click('#chapterList .row');
        await until(page, () => document.querySelectorAll('#hadithBody .hcard').length > 0);
        await look('hadith: a chapter');
        await look('hadith: searching in Arabic', () => { searchHadithView('إنما الأعمال'); return __spacedArabic(); });
        await until(page, () => !/Searching/.test(document.getElementById('hadithBody').textContent));
        await look('hadith: results of a search in Arabic');

        await show('refer');
        await look('references: asking in Arabic', () => {
          document.getElementById('refQ').value = 'الصبر';
          askRefer();
          return __spacedArabic();
        });
        await until(page, () => document.querySelectorAll('#referOut .refcard .ri').length > 0);
        await look('references: the answer');
        await page.evaluate(() => showSavedSearches());
        await until(page, () => document.querySelectorAll('#referOut .saved-row').length === 1);
        await look('references: saved searches');

        for (const id of ['duas', 'tasbih', 'names', 'qibla', 'give', 'about']) {
          await show(id);
          await look(id);
        }
        // The Latin of those labels keeps its spacing (.2em of 0.72rem).
        assert.deepEqual(await page.evaluate(() => ['names', 'about'].map((id) => getComputedStyle(document.querySelector(`#${id} .eyebrow`)).letterSpacing)),
          ['2.304px', '2.304px']);
        await show('bookmarks');
        for (const tab of ['verses', 'hadith', 'duas']) {
          await page.evaluate((t) => setBmTab(t), tab);
          await look(`bookmarks: ${tab}`);
        }
        await look('nearby: finding', () => { showView('nearby'); return __spacedArabic(); });
        await until(page, () => document.querySelectorAll('#nearbyBody .near-card').length === 3);
        await look('nearby: the places');

        // The narrow window: the tab bar, the More sheet and the panel under the screen.
        await page.setViewportSize({ width: 390, height: 844 });
        await show('home');
        await look('narrow: today with its panel');
        await page.click('#mtabMore');
        await look('narrow: the More sheet');
        assert.deepEqual(seen, {});
        assert.deepEqual(errors.filter((e) => !/Failed to load resource/.test(e)), []);
      } finally { await close(); }
    });
  }
});
