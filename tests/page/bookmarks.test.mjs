// Bookmarks: the verse, hadith and du'a lists with one mirror to the host per write, lists that do
// not parse, the Bookmarks screen with its three tabs, and the rail's badge.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness } from './lib/harness.mjs';
import { dataset, realErrors, goTo, until } from './hadith/support.mjs';

// After kv_all was answered, start-up has refreshed the badge; later kv_set calls are the test's. Only
// kv_set counts: the page's own start-up calls (the adhan schedule) may still arrive on a loaded machine.
const started = (page) => until(page, () => window.__calls && __calls.some((c) => c.cmd === 'kv_all'))
  .then(() => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50))))
  .then(() => page.evaluate(() => { __calls.length = 0; }));
const kvSets = (page) => page.evaluate(() => __calls.filter((c) => c.cmd === 'kv_set').map((c) => c.args));
const stored = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(k)), key);
const badge = (page) => page.textContent('#bmBadge');
const rows = (page, id) => page.$$eval(`#${id} .row`, (rs) => rs.map((r) => [r.querySelector('.had-ix').textContent,
  r.querySelector('.t').textContent, r.querySelector('.s').textContent]));

// A du'a table and card as the du'a screen has them (that screen is built apart from this one).
const DUAS_INSTRUMENT = `
var DUAS = [
  { k: 'Protection', rep: 'once', cats: ['morning'], ar: 'ع', tl: 't', en: 'e1' },
  { k: 'The three Quls', rep: '3×', cats: ['morning'], ar: 'ع', tl: 't', en: 'e2' },
  { k: 'Sayyid al-Istighfār', rep: 'once', cats: ['morning'], ar: 'ع', tl: 't', en: 'e3' }
];
function duaCardHtml(d) {
  var id = duaId(d);
  var on = isDuaBm(id);
  return '<div class="dua-card" data-id="' + esc(id) + '">' + esc(d.k) +
    '<button class="heart' + (on ? ' on' : '') + '" onclick="toggleDuaBmEl(\\'' + esc(jsSafe(id)) + '\\', this)">' + (on ? '♥' : '♡') + '</button></div>';
}`;

describe('bookmark stores', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('toggles verses with one kv_set of the new list per change, and the badge follows at once', async () => {
    const { page, errors, close } = await h.open({ bridge: 'stub', kv: {} });
    try {
      await started(page);
      assert.equal(await badge(page), '0');
      const steps = await page.evaluate(() => {
        const el = document.createElement('button');
        const heart = document.createElement('button');
        const out = [];
        const note = (what, ret) => out.push({
          what, ret, on: el.classList.contains('on'), heart: [heart.textContent, heart.classList.contains('on')],
          badge: document.getElementById('bmBadge').textContent, sets: __calls.splice(0).filter((c) => c.cmd === 'kv_set').map((c) => c.args.key),
        });
        note('verse of the day', toggleBm(2, 255, 'Al-Baqarah', 'Allah — there is no deity except Him', el));
        note('reader', toggleBmEl(1, 1, 'Al-Faatiha', el));
        note('references', toggleRefVerse(heart, 112, 1, 'Al-Ikhlas 112:1', 'Say, He is Allah, One'));
        note('is saved', [isBm(2, 255), isBm(1, 1), isBm(112, 1), isBm(2, 256)]);
        note('reader off', toggleBmEl(2, 255, 'ignored', el));
        note('references off', toggleRefVerse(heart, 112, 1, 'x', 'y'));
        return out;
      });
      assert.deepEqual(steps, [
        { what: 'verse of the day', ret: true, on: true, heart: ['', false], badge: '1', sets: ['lumara_bm'] },
        { what: 'reader', ret: true, on: true, heart: ['', false], badge: '2', sets: ['lumara_bm'] },
        { what: 'references', ret: true, on: true, heart: ['♥', true], badge: '3', sets: ['lumara_bm'] },
        { what: 'is saved', ret: [true, true, true, false], on: true, heart: ['♥', true], badge: '3', sets: [] },
        { what: 'reader off', ret: false, on: false, heart: ['♥', true], badge: '2', sets: ['lumara_bm'] },
        { what: 'references off', ret: false, on: false, heart: ['♡', false], badge: '1', sets: ['lumara_bm'] },
      ]);
      assert.equal(await page.evaluate(() => localStorage.getItem('lumara_bm')), '[{"s":1,"a":1,"label":"Al-Faatiha","text":""}]');
      assert.deepEqual(await page.evaluate(() => __kvTable().lumara_bm), '[{"s":1,"a":1,"label":"Al-Faatiha","text":""}]');
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });

  it('keeps a hadith from the chapter view and the same one from References as two entries', async () => {
    const hadith = dataset();
    const { page, errors, close } = await h.open({ bridge: 'stub', kv: {}, services: { hadith } });
    try {
      await started(page);
      await goTo(page, 'hadith');
      await until(page, () => document.querySelectorAll('#chapterList .row').length === 4);
      await page.click('#chapterList .row >> nth=0');
      await page.click('#had-bukhari-1 .h-bm');
      assert.equal(await page.getAttribute('#had-bukhari-1 .h-bm', 'class'), 'chip h-bm on');
      const text = 'Actions are judged by intentions, and every person will get what he intended.';
      assert.deepEqual(await stored(page, 'lumara_hadith_bm'), [{ coll: 'bukhari', num: 1, text }]);
      assert.deepEqual((await kvSets(page)).map((a) => a.key), ['lumara_hadith_bm']);

      const r = await page.evaluate(() => {
        __calls.length = 0;
        const heart = document.createElement('button');
        const was = refHadSaved('Sahih al-Bukhari', '1');
        toggleRefHad(heart, 'Sahih al-Bukhari', '1', 'Sahih al-Bukhari 1', 'Sahih', 'Imam al-Bukhari', 'x'.repeat(200));
        return {
          was, heart: [heart.textContent, heart.className], ref: refHadSaved('SAHIH AL-BUKHARI', 1),
          chapter: isHbm('bukhari', 1), chapterText: isHbm('bukhari', '1'), key: hbmKey('Sahih al-Bukhari', '1'),
          sets: __calls.splice(0).filter((c) => c.cmd === 'kv_set').length,
        };
      });
      assert.deepEqual(r, { was: false, heart: ['♥', 'on'], ref: true, chapter: true, chapterText: false, key: 'sahih al-bukhari 1', sets: 1 });
      const list = await stored(page, 'lumara_hadith_bm');
      assert.equal(list.length, 2);
      assert.deepEqual(list[1], { coll: 'Sahih al-Bukhari', num: '1', name: 'Sahih al-Bukhari 1', grade: 'Sahih', grader: 'Imam al-Bukhari', text: 'x'.repeat(160) });

      // The chip removes its own entry only.
      await page.click('#had-bukhari-1 .h-bm');
      assert.equal(await page.getAttribute('#had-bukhari-1 .h-bm', 'class'), 'chip h-bm');
      assert.deepEqual((await stored(page, 'lumara_hadith_bm')).map((e) => e.coll), ['Sahih al-Bukhari']);
      // A chapter card opened again shows the saved state.
      await page.click('#had-bukhari-2 .h-bm');
      await page.click('#hadithReader .back');
      await page.click('#chapterList .row >> nth=0');
      assert.deepEqual(await page.$$eval('#hadithBody .h-bm', (cs) => cs.map((c) => c.classList.contains('on'))), [false, true]);
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });

  it('reads a list that is not valid JSON as empty and replaces it at the next change', async () => {
    const storage = { lumara_bm: '[{"s":1,', lumara_hadith_bm: '{"coll":"x"}', lumara_dua_bm: 'null' };
    const { page, errors, close } = await h.open({ bridge: 'stub', kv: {}, storage });
    try {
      await started(page);
      assert.equal(await badge(page), '0');
      const r = await page.evaluate(() => {
        const before = [getBm(), getHbm(), getDuaBm(), isBm(1, 1), isHbm('x', 1), refHadSaved('x', 1), isDuaBm('protection')];
        toggleBm(3, 4, 'Aal-i-Imraan', '', null);
        toggleHbmEl('muslim', 8, null);
        toggleDuaBmEl('protection', null);
        return { before, after: ['lumara_bm', 'lumara_hadith_bm', 'lumara_dua_bm'].map((k) => localStorage.getItem(k)) };
      });
      assert.deepEqual(r.before, [[], [], [], false, false, false, false]);
      assert.deepEqual(r.after, ['[{"s":3,"a":4,"label":"Aal-i-Imraan","text":""}]', '[{"coll":"muslim","num":8,"text":""}]', '["protection"]']);
      assert.equal(await badge(page), '1');
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });

  it('names du\'as by their key and keeps the du\'a list with one kv_set per change', async () => {
    const { page, errors, close } = await h.open({ bridge: 'stub', kv: {}, instrument: DUAS_INSTRUMENT });
    try {
      await started(page);
      const r = await page.evaluate(() => {
        const heart = document.createElement('button');
        const ids = DUAS.map(duaId).concat([duaId({ k: '  Refuge in Allah’s words!! ' }), duaId({}), duaId(null)]);
        const first = toggleDuaBmEl('sayyid-al-istighf-r', heart);
        const shown = [heart.textContent, heart.className];
        const sets = __calls.splice(0).filter((c) => c.cmd === 'kv_set').map((c) => c.args);
        toggleDuaBmEl('sayyid-al-istighf-r', heart);
        return { ids, first, shown, sets, off: [heart.textContent, heart.className], list: getDuaBm() };
      });
      assert.deepEqual(r.ids, ['protection', 'the-three-quls', 'sayyid-al-istighf-r', 'refuge-in-allah-s-words', '', '']);
      assert.equal(r.first, true);
      assert.deepEqual(r.shown, ['♥', 'on']);
      assert.deepEqual(r.sets, [{ key: 'lumara_dua_bm', value: '["sayyid-al-istighf-r"]' }]);
      assert.deepEqual(r.off, ['♡', '']);
      assert.deepEqual(r.list, []);
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });
});

describe('bookmarks screen', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  const VERSES = [
    { s: 2, a: 255, label: 'Al-Baqarah', text: 'Allah — there is no deity except Him, the Ever-Living, the Sustainer of existence. Neither drowsiness overtakes Him' },
    { s: 36, a: 1, label: '', text: '' },
    { s: 1, a: 2, label: '<b>Al-Faatiha</b>', text: '<img src=x onerror="self.__hit=1">' },
  ];
  const HADITH = [
    { coll: 'bukhari', num: 1, text: 'Actions are judged by intentions' },
    { coll: 'muslim', num: 8, text: '' },
    { coll: 'Sahih al-Bukhari', num: '1', name: 'Sahih al-Bukhari 1', grade: 'Sahih', grader: 'Imam al-Bukhari', text: 'Actions' },
    { coll: 'Sunan Abi Dawud', num: '302', name: '', grade: 'Hasan', grader: '', text: '' },
    { coll: '', num: 7 },
    { coll: 'abudawud', num: 5, name: '<img src=x onerror="self.__hit=2">', text: '<script>self.__hit=3</script>' },
    { coll: 'Bukhari', num: '1', name: 'Bukhari 1', grade: 'Sahih', grader: '', text: '' },
  ];

  it('lists verses in stored order with their actions, and removing one lowers the badge at once', async () => {
    const instrument = `
      window.__opened = [];
      openSurah = function () { window.__opened.push(['openSurah'].concat([].slice.call(arguments))); };
      playOne = function () { window.__opened.push(['playOne'].concat([].slice.call(arguments))); };`;
    const { page, errors, close } = await h.open({ bridge: 'stub', kv: { lumara_bm: JSON.stringify(VERSES) }, instrument });
    try {
      await until(page, () => document.getElementById('bmBadge').textContent === '3');
      await goTo(page, 'bookmarks');
      assert.deepEqual(await rows(page, 'bmList'), [
        ['2:255', 'Al-Baqarah · 2:255', VERSES[0].text.slice(0, 70)],
        ['36:1', 'Surah 36 · 36:1', 'Tap play to recite'],
        ['1:2', '<b>Al-Faatiha</b> · 1:2', '<img src=x onerror="self.__hit=1">'],
      ]);
      assert.deepEqual(await page.$$eval('#bmList .row', (rs) => rs.map((r) => [r.title, ...[...r.querySelectorAll('button')].map((b) => b.title)])),
        Array(3).fill(['Open in the Qur’an reader', 'Play', 'Remove']));
      await page.evaluate(() => { __calls.length = 0; });

      await page.click('#bmList .row >> nth=1 >> .bm-play');
      await page.click('#bmList .row >> nth=0 >> .bm-play');
      assert.deepEqual(await page.evaluate(() => window.__opened.splice(0)), [['playOne', 36, 1, 'Surah 36 36:1'], ['playOne', 2, 255, 'Al-Baqarah 2:255']]);
      assert.equal(await page.$eval('#bookmarks', (s) => s.classList.contains('active')), true, 'the icons do not open the reader');

      await page.click('#bmList .row >> nth=1 >> .bm-rm');
      assert.equal(await badge(page), '2');
      assert.deepEqual((await rows(page, 'bmList')).map((r) => r[0]), ['2:255', '1:2']);
      assert.deepEqual((await kvSets(page)).map((a) => [a.key, JSON.parse(a.value).length]), [['lumara_bm', 2]]);

      await page.click('#bmList .row >> nth=0');
      assert.equal(await page.$eval('#quran', (s) => s.classList.contains('active')), true);
      const opened = await page.evaluate(() => window.__opened);
      assert.deepEqual(opened.at(-1), ['openSurah', 2, 'سُورَةُ البَقَرَةِ', 'Al-Baqara', 286, 255]);

      // Removing the last one shows the empty text.
      await goTo(page, 'bookmarks');
      await page.click('#bmList .row >> nth=0 >> .bm-rm');
      await page.click('#bmList .row >> nth=0 >> .bm-rm');
      assert.equal(await page.textContent('#bmList'), 'No verse bookmarks yet — tap the bookmark icon on any verse.');
      assert.equal(await badge(page), '0');
      assert.equal(await page.evaluate(() => window.__hit), undefined);
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });

  it('lists hadith in both forms, removes by key, and switches tabs, starting on Verses at every visit', async () => {
    const { page, errors, close } = await h.open({ bridge: 'stub', kv: { lumara_hadith_bm: JSON.stringify(HADITH) } });
    try {
      await started(page);
      await goTo(page, 'bookmarks');
      assert.equal(await page.textContent('#bmList'), 'No verse bookmarks yet — tap the bookmark icon on any verse.');
      await page.click('#bmTabs button[data-tab="hadith"]');
      const display = () => page.$$eval('#bmList, #bmHadithList, #bmDuaList', (ls) => ls.map((l) => getComputedStyle(l).display));
      assert.deepEqual(await display(), ['none', 'grid', 'none']);
      assert.deepEqual(await rows(page, 'bmHadithList'), [
        ['B', 'Sahih al-Bukhari 1', 'Actions are judged by intentions…'],
        ['M', 'Sahih Muslim 8', ''],
        ['✦', 'Sahih al-Bukhari 1', '✓ Sahih — Imam al-Bukhari · Actions…'],
        ['✦', 'Sunan Abi Dawud 302', '✓ Hasan'],
        ['✦', 'Hadith 7', ''],
        ['✦', '<img src=x onerror="self.__hit=2">', '<script>self.__hit=3</script>…'],
        ['✦', 'Bukhari 1', '✓ Sahih'],
      ]);
      await page.click('#bmHadithList .row >> nth=2 >> .bm-rm');
      assert.deepEqual((await rows(page, 'bmHadithList')).map((r) => r[1]).slice(0, 3), ['Sahih al-Bukhari 1', 'Sahih Muslim 8', 'Sunan Abi Dawud 302']);
      assert.equal((await stored(page, 'lumara_hadith_bm')).length, 6);
      assert.deepEqual((await kvSets(page)).map((a) => a.key), ['lumara_hadith_bm']);
      // Removing by key takes every entry with that key: "bukhari 1" in both forms.
      await page.click('#bmHadithList .row >> nth=0 >> .bm-rm');
      assert.deepEqual((await stored(page, 'lumara_hadith_bm')).map((e) => e.coll), ['muslim', 'Sunan Abi Dawud', '', 'abudawud']);
      assert.equal(await badge(page), '0', 'hadith bookmarks are not counted');

      await page.click('#bmTabs button[data-tab="duas"]');
      assert.deepEqual(await display(), ['none', 'none', 'block']);
      assert.equal(await page.textContent('#bmDuaList'), 'No duʾa bookmarks yet — tap the heart on any duʾa.');
      assert.deepEqual(await page.$$eval('#bmTabs button', (bs) => bs.map((b) => b.classList.contains('active'))), [false, false, true]);
      await goTo(page, 'home');
      await goTo(page, 'bookmarks');
      assert.deepEqual(await display(), ['grid', 'none', 'none']);
      assert.deepEqual(await page.$$eval('#bmTabs button', (bs) => bs.map((b) => b.classList.contains('active'))), [true, false, false]);
      assert.equal(await page.evaluate(() => window.__hit), undefined);
      assert.equal(await page.$$eval('#bookmarks img, #bookmarks script', (x) => x.length), 0);
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });

  it('lists bookmarked du\'as in table order and drops one un-hearted there at once', async () => {
    const kv = { lumara_dua_bm: JSON.stringify(['sayyid-al-istighf-r', 'unknown-dua', 'protection']) };
    const { page, errors, close } = await h.open({ bridge: 'stub', kv, instrument: DUAS_INSTRUMENT });
    try {
      await started(page);
      await goTo(page, 'bookmarks');
      await page.click('#bmTabs button[data-tab="duas"]');
      const listed = () => page.$$eval('#bmDuaList .dua-card', (cs) => cs.map((c) => c.dataset.id));
      assert.deepEqual(await listed(), ['protection', 'sayyid-al-istighf-r']);
      await page.click('#bmDuaList .dua-card[data-id="protection"] .heart');
      assert.deepEqual(await listed(), ['sayyid-al-istighf-r']);
      assert.deepEqual(await kvSets(page), [{ key: 'lumara_dua_bm', value: '["sayyid-al-istighf-r","unknown-dua"]' }]);
      await page.click('#bmDuaList .dua-card .heart');
      assert.equal(await page.textContent('#bmDuaList'), 'No duʾa bookmarks yet — tap the heart on any duʾa.');
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });
});
