// Damaged stored values, in local storage or restored from the host's copy: each screen still shows
// its good entries, counts only them, raises no page error and leaves the stored text as it was.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, until } from './lib/harness.mjs';

const LONG = 'ق'.repeat(60000);
const J = (v) => JSON.stringify(v);

const GOOD_SCHED = { id: 's1', days: [1, 3], mode: 'together', time: '06:00', enabled: true, surahs: [{ n: 1, time: '06:00' }] };
const SCHEDS = [
  GOOD_SCHED,
  // A null surah and a surah out of range beside a good one; days as text and out of range.
  { id: 's2', days: ['5', 9, null], mode: 'individual', time: '07:00', enabled: false, surahs: [null, { n: '36', time: '21:30' }, { n: 999, time: '05:00' }] },
  null, 5, 'x', [], { days: '1', surahs: [] },
  { id: 's3', days: [2], mode: 'together', time: null, enabled: true, surahs: [{ n: 2, time: '06:00' }] },
  { id: 's4', days: [2], mode: 'together', time: '08:00', enabled: true, surahs: [null] },
];
const VERSES = [
  { s: 2, a: 255, label: 'Al-Baqara', text: 'Allah — there is no deity except Him' },
  null, 7, 'x', [2, 255], {}, { s: null, a: null }, { s: 'NaN', a: 1 }, { s: 200, a: 1 }, { s: 1, a: 99 }, { s: 1.5, a: 1 },
  { s: '3', a: '7', label: 'Aal-i-Imraan', text: null },
  { s: 36, a: 1, label: { x: 1 }, text: LONG },
];
const HADITH = [
  { coll: 'bukhari', num: 1, text: 'Actions are by intentions' },
  null, 3, 'x', {}, { coll: null, num: null }, { coll: 'muslim', num: '' }, { coll: 'muslim', num: { n: 1 } },
  { coll: 'Sahih Muslim', num: '55', name: 'Sahih Muslim 55', grade: 'Sahih', grader: null, text: 7 },
];
const READINGS = [
  { key: 'patience', q: 'Patience', date: '2026-12-01T10:00:00.000Z', html: '<div class="ai-body">Be patient.</div>' },
  null, 4, 'x', { key: null, q: null, date: null, html: null }, { key: '', q: '', html: '' },
];

// name; the stored keys in local storage (storage) or in the host's copy (kv); what to wait for once
// restored; the screens to show; what the last one must show.
const CASES = [
  {
    name: 'schedules with null surahs and junk beside good ones', storage: { lumara_qsched: J(SCHEDS) }, screen: 'schedule',
    read: () => ({
      rows: [...document.querySelectorAll('.sched-row')].map((r) => [r.querySelector('.sched-names').textContent, r.querySelector('.sched-line').textContent, r.classList.contains('off')]),
      form: !!document.querySelector('#schedForm .sched-save'),
    }),
    want: { rows: [['Al-Faatiha', 'Mon Wed · 6:00 AM · together', false], ['Yaseen', 'Fri · Yaseen 9:30 PM · individually', true]], form: true },
  },
  {
    name: 'verse bookmarks with junk, numbers as text and a very long text', storage: { lumara_bm: J(VERSES) }, screen: 'bookmarks',
    read: () => ({
      rows: [...document.querySelectorAll('#bmList .bm-row')].map((r) => r.querySelector('.t').textContent + ' | ' + r.querySelector('.s').textContent.length),
      badge: document.getElementById('bmBadge').textContent,
    }),
    want: { rows: ['Al-Baqara · 2:255 | 36', 'Aal-i-Imraan · 3:7 | 18', 'Surah 36 · 36:1 | 70'], badge: '3' },
  },
  {
    name: 'verse bookmarks restored from the host with junk', kv: { lumara_bm: J(VERSES) }, screen: 'bookmarks',
    restored: () => document.getElementById('bmBadge').textContent !== '0',
    read: () => ({
      rows: [...document.querySelectorAll('#bmList .bm-row .t')].map((t) => t.textContent),
      badge: document.getElementById('bmBadge').textContent,
    }),
    want: { rows: ['Al-Baqara · 2:255', 'Aal-i-Imraan · 3:7', 'Surah 36 · 36:1'], badge: '3' },
  },
  {
    name: 'hadith bookmarks with junk and wrong types', storage: { lumara_hadith_bm: J(HADITH) }, screen: 'bookmarks',
    before: () => setBmTab('hadith'),
    read: () => [...document.querySelectorAll('#bmHadithList .bm-row')].map((r) => [r.querySelector('.had-ix').textContent, r.querySelector('.t').textContent, r.querySelector('.s').textContent]),
    want: [['B', 'Sahih al-Bukhari 1', 'Actions are by intentions…'], ['✦', 'Sahih Muslim 55', '✓ Sahih · 7…']],
  },
  {
    name: 'du\'a bookmarks with junk', storage: { lumara_dua_bm: J([null, 5, {}, ['x'], 'sayyid-al-istighf-r']) }, screen: 'bookmarks',
    before: () => setBmTab('duas'),
    read: () => [...document.querySelectorAll('#bmDuaList .dcard-k')].map((k) => k.textContent),
    want: ['Sayyid al-Istighfār · once'],
  },
  {
    name: 'a model id that is not in the list', kv: { lumara_ai_model: 'claude-9000' }, screen: 'refer',
    restored: () => localStorage.getItem('lumara_ai_model') === 'claude-9000',
    read: () => ({ picker: document.getElementById('aiModelSel').value, used: aiModel() }),
    want: { picker: 'claude-opus-4-8', used: 'claude-opus-4-8' },
  },
  {
    name: 'saved readings of the browser path with junk', bridge: 'none', storage: { lumara_ref_cache: J(READINGS) }, screen: 'refer',
    before: () => showSavedSearches(),
    ready: () => document.querySelector('.saved-row') && document.getElementById('savedCount').textContent !== '',
    read: () => ({ rows: [...document.querySelectorAll('.saved-q')].map((q) => q.textContent), count: document.getElementById('savedCount').textContent }),
    want: { rows: ['Patience'], count: '· 1' },
  },
  {
    // Lists that are no list, and settings of the wrong type or far too long: every screen still
    // draws its empty state or its default.
    name: 'every list key holding no list and settings of the wrong type', screen: 'home',
    storage: {
      lumara_bm: 'null', lumara_hadith_bm: '5', lumara_dua_bm: '{"a":1}', lumara_qsched: '"x"', lumara_ref_cache: '7',
      lumara_times: 'null', lumara_method: 'x', lumara_school: '9', lumara_theme: '5', lumara_translation: 'null',
      lumara_reciter: '[]', lumara_script: '7', lumara_readmode: LONG, lumara_tafsir: 'abc', lumara_qfont: '12',
      lumara_azan_mode: '{}', lumara_adhan: 'null', lumara_autoplay: '[]', lumara_ai_model: '12', lumara_manual: 'x',
    },
    visit: ['quran', 'schedule', 'bookmarks', 'refer', 'duas', 'tasbih', 'names', 'qibla', 'home'],
    read: () => ({
      badge: document.getElementById('bmBadge').textContent,
      sched: document.querySelector('#schedBody .sched-empty').textContent,
      verses: document.querySelector('#bmList').textContent,
      model: document.getElementById('aiModelSel').value,
    }),
    want: { badge: '0', sched: 'No schedules yet — create one below.', verses: 'No verse bookmarks yet — tap the bookmark icon on any verse.', model: 'claude-opus-4-8' },
  },
];

describe('damaged stored values', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  for (const c of CASES) {
    it(c.name, async () => {
      const { page, errors, close } = await h.open({ bridge: c.bridge ?? 'stub', storage: c.storage ?? {}, kv: c.kv ?? null });
      try {
        if ((c.bridge ?? 'stub') === 'stub') await until(page, () => window.__calls.some((x) => x.cmd === 'kv_all'));
        if (c.restored) await until(page, c.restored);
        await page.evaluate((screens) => screens.forEach((s) => showView(s)), [...(c.visit ?? []), c.screen]);
        if (c.before) await page.evaluate(c.before);
        if (c.ready) await until(page, c.ready);
        assert.deepEqual(await page.evaluate(c.read), c.want);
        // Nothing was rewritten by reading it.
        const stored = { ...(c.storage ?? {}), ...(c.kv ?? {}) };
        const now = await page.evaluate((keys) => keys.map((k) => localStorage.getItem(k)), Object.keys(stored));
        assert.deepEqual(now, Object.values(stored));
        assert.deepEqual(errors, []);
      } finally { await close(); }
    });
  }
});
