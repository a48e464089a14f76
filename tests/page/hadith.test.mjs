// The Hadith screen: chapters of the two sahih collections with their Arabic, the graded online
// search over four collections, and dataset text that must stay plain text. The dataset is answered
// from small fixtures in its own file formats (tests/page/fixtures/hadith/).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness } from './lib/harness.mjs';
import { dataset, held, fixture, realErrors, goTo, until } from './hadith/support.mjs';

const chapterRows = (page) => page.$$eval('#chapterList .row', (rows) => rows.map((r) => ({
  ix: r.querySelector('.had-ix').textContent,
  t: r.querySelector('.t').textContent,
  s: r.querySelector('.s').textContent,
  bab: r.querySelector('.had-bab').textContent,
})));
const cards = (page) => page.$$eval('#hadithBody .hcard', (els) => els.map((c) => ({
  id: c.id,
  ref: c.querySelector('.h-ref').textContent,
  grade: c.querySelector('.h-grade').textContent,
  ar: c.querySelector('.h-ar') ? c.querySelector('.h-ar').textContent : null,
  en: c.querySelector('.h-en').textContent,
  chip: c.querySelector('.h-bm') ? c.querySelector('.h-bm').className : null,
})));
const shown = (page, id) => page.$eval(`#${id}`, (el) => getComputedStyle(el).display !== 'none');
const loaded = (page) => until(page, () => document.querySelectorAll('#chapterList .row').length > 0
  || /Couldn't load/.test(document.getElementById('chapterList').textContent));

// A held dataset file has reached the page (and the page had a moment to use it).
const loadedFile = (page, rel) => until(page, (r) => performance.getEntriesByType('resource').some((e) => e.name.endsWith(r)), rel)
  .then(() => page.waitForTimeout(100));

const HOSTILE_CHAPTER = 'The Prophet\'s "Sayings" <img src=x onerror="window.__pwned=\'chapter\'">';

describe('hadith screen: chapters', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('lists the first collection\'s named chapters that hold hadith, in number order, once per collection', async () => {
    const hadith = dataset();
    const { page, errors, close } = await h.open({ services: { hadith } });
    try {
      assert.equal(await page.evaluate(() => hadithLoaded), false);
      await goTo(page, 'hadith');
      await loaded(page);
      assert.deepEqual(await chapterRows(page), [
        { ix: '1', t: 'Revelation', s: '2 hadith', bab: 'باب' },
        { ix: '2', t: 'Belief', s: '2 hadith', bab: 'باب' },
        { ix: '3', t: HOSTILE_CHAPTER, s: '1 hadith', bab: 'باب' },
        { ix: '10', t: 'Patience', s: '1 hadith', bab: 'باب' },
      ]);
      assert.deepEqual(await page.$$eval('#hadithTabs button', (bs) => bs.map((b) => [b.textContent, b.classList.contains('active')])),
        [['Sahih al-Bukhari', true], ['Sahih Muslim', false]]);
      assert.equal(await page.evaluate(() => hadithLoaded), true);

      await page.click('#hadithTabs button[data-coll="muslim"]');
      await until(page, () => /Book of Faith/.test(document.getElementById('chapterList').textContent));
      assert.deepEqual(await chapterRows(page), [{ ix: '1', t: 'The Book of Faith', s: '2 hadith', bab: 'باب' }]);
      await page.click('#hadithTabs button[data-coll="bukhari"]');
      await until(page, () => document.querySelectorAll('#chapterList .row').length === 4);
      // A later visit keeps what the screen showed; the chapter file was fetched once.
      await goTo(page, 'home');
      await goTo(page, 'hadith');
      assert.equal(hadith.count('eng-bukhari.min.json'), 1);
      assert.equal(hadith.count('eng-muslim.min.json'), 1);
      assert.equal(await page.evaluate(() => window.__pwned), undefined);
      assert.equal(await page.$$eval('#chapterList img', (x) => x.length), 0);
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });

  it('reads "Couldn\'t load hadith." when the chapter file fails or is no edition, and retries on reselection', async () => {
    for (const bad of ['fail', { __status: 503, body: { error: 'busy' } }, { metadata: { sections: [] }, hadiths: [] }, { hadiths: [] }, 'text']) {
      const hadith = dataset({ 'eng-bukhari.min.json': (n) => (n === 0 ? bad : fixture('eng-bukhari.min.json')) });
      const { page, errors, close } = await h.open({ services: { hadith } });
      try {
        await goTo(page, 'hadith');
        await loaded(page);
        assert.equal(await page.textContent('#chapterList'), 'Couldn\'t load hadith.', JSON.stringify(bad));
        await page.click('#hadithTabs button[data-coll="bukhari"]');
        await until(page, () => document.querySelectorAll('#chapterList .row').length === 4);
        assert.equal(hadith.count('eng-bukhari.min.json'), 2);
        assert.deepEqual(realErrors(errors), []);
      } finally { await close(); }
    }
  });

  it('shows a chapter\'s English cards at once and fills the Arabic in when it arrives', async () => {
    const arabic = held(fixture('ara-bukhari/sections/1.min.json'));
    const hadith = dataset({ 'ara-bukhari/sections/1.min.json': arabic.promise });
    const { page, errors, close } = await h.open({ services: { hadith } });
    try {
      await goTo(page, 'hadith');
      await loaded(page);
      await page.click('#chapterList .row >> nth=0');
      assert.equal(await shown(page, 'hadithReader'), true);
      assert.equal(await shown(page, 'hadithBrowse'), false);
      assert.equal(await page.textContent('#hadithBody .had-head'), 'Sahih al-BukhariRevelation');
      const en = fixture('eng-bukhari.min.json').hadiths;
      assert.deepEqual(await cards(page), [
        { id: 'had-bukhari-1', ref: 'Sahih al-Bukhari 1', grade: '✓ Sahih — Imam al-Bukhari', ar: '…', en: en[0].text, chip: 'chip h-bm' },
        { id: 'had-bukhari-2', ref: 'Sahih al-Bukhari 2', grade: '✓ Sahih — Imam al-Bukhari', ar: '…', en: en[1].text, chip: 'chip h-bm' },
      ]);
      arabic.release();
      await until(page, () => document.querySelector('#had-bukhari-1 .h-ar').textContent !== '…');
      assert.deepEqual((await cards(page)).map((c) => c.ar), ['إنما الأعمال بالنيات', fixture('ara-bukhari/sections/1.min.json').hadiths[1].text]);
      // Back to the chapter list, with the collection's tab still marked.
      await page.click('#hadithReader .back');
      assert.equal(await shown(page, 'hadithBrowse'), true);
      assert.equal(await shown(page, 'hadithReader'), false);
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });

  it('fills the Arabic only into cards still on screen, and keeps "…" when the Arabic fails', async () => {
    const arabic = held(fixture('ara-bukhari/sections/1.min.json'));
    const hadith = dataset({ 'ara-bukhari/sections/1.min.json': arabic.promise, 'ara-bukhari/sections/2.min.json': 'fail' });
    const { page, errors, close } = await h.open({ services: { hadith } });
    try {
      await goTo(page, 'hadith');
      await loaded(page);
      await page.evaluate(() => openChapter('bukhari', 1, 'Revelation'));
      await page.evaluate(() => openChapter('bukhari', 2, 'Belief'));
      await until(page, () => document.querySelectorAll('#hadithBody .hcard').length === 2 && !document.getElementById('had-bukhari-1'));
      while (hadith.count('ara-bukhari/sections/2.min.json') === 0) await page.waitForTimeout(20);
      arabic.release();
      await loadedFile(page, 'ara-bukhari/sections/1.min.json');
      const now = await cards(page);
      assert.deepEqual(now.map((c) => [c.id, c.ar]), [['had-bukhari-3', '…'], ['had-bukhari-4', '…']]);
      assert.equal(await page.textContent('#hadithBody .had-chapter'), 'Belief');
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });

  it('keeps dataset text plain and a chapter name with quotes and an apostrophe clickable', async () => {
    const hadith = dataset();
    const { page, errors, close } = await h.open({ services: { hadith } });
    try {
      await goTo(page, 'hadith');
      await loaded(page);
      await page.click('#chapterList .row >> nth=2');
      await until(page, () => document.getElementById('had-bukhari-5') !== null);
      assert.equal(await page.textContent('#hadithBody .had-chapter'), HOSTILE_CHAPTER);
      await until(page, () => document.querySelector('#had-bukhari-5 .h-ar').textContent !== '…');
      const [card] = await cards(page);
      assert.match(card.en, /<img src=x onerror="window.__pwned='text'">$/);
      assert.match(card.ar, /^<img src=x onerror="window.__pwned='arabic'">من كان/);
      await page.waitForTimeout(200);
      assert.equal(await page.evaluate(() => window.__pwned), undefined);
      assert.equal(await page.$$eval('#hadithBody img, #chapterList img', (x) => x.length), 0);
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });

  it('shows the answer for the collection selected last when two chapter lists overlap', async () => {
    const slow = held(fixture('eng-bukhari.min.json'));
    const hadith = dataset({ 'eng-bukhari.min.json': slow.promise });
    const { page, errors, close } = await h.open({ services: { hadith } });
    try {
      await goTo(page, 'hadith');
      await page.click('#hadithTabs button[data-coll="muslim"]');
      await until(page, () => /Book of Faith/.test(document.getElementById('chapterList').textContent));
      slow.release();
      await loadedFile(page, 'eng-bukhari.min.json');
      assert.deepEqual((await chapterRows(page)).map((r) => r.t), ['The Book of Faith']);
      assert.deepEqual(await page.$$eval('#hadithTabs button.active', (bs) => bs.map((b) => b.dataset.coll)), ['muslim']);
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });
});

// Matches as [collection, number, score, grade, grader].
const brief = (matches) => matches.map((m) => [m.coll, m.num, m.score, m.grade, m.grader]);
const BUKHARI = ['Sahih al-Bukhari', 'Imam al-Bukhari'];
const MUSLIM = ['Sahih Muslim', 'Imam Muslim'];

describe('hadith search', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('scores by words found, phrases counting 2, and orders by score, then shorter text, then collection', async () => {
    const hadith = dataset();
    const { page, errors, close } = await h.open({ services: { hadith } });
    try {
      const run = (terms, n) => page.evaluate(([t, k]) => searchHadith(t, k), [terms, n]);
      const all = [
        [MUSLIM[0], 202, 2, 'Sahih', MUSLIM[1]],
        [BUKHARI[0], 101, 2, 'Sahih', BUKHARI[1]],
        [BUKHARI[0], 102, 1, 'Sahih', BUKHARI[1]],
        [MUSLIM[0], 201, 1, 'Sahih', MUSLIM[1]],
        ['Sunan Abi Dawud', 302, 1, 'Hasan', 'Shuaib Al Arnaut'],
        ['Sunan Abi Dawud', 303, 1, 'Hasan Sahih', 'Al-Albani'],
        [BUKHARI[0], 103, 1, 'Sahih', BUKHARI[1]],
        ['Sunan an-Nasa\'i', 401, 1, 'Sahih <i>x</i>', 'Darussalam'],
      ];
      const cases = [
        { terms: ['patience', 'prayer'], n: 30, want: all },
        { terms: ['  PATIENCE ', 'Prayer', ''], n: 30, want: all },
        { terms: ['patience', 'prayer'], n: undefined, want: all.slice(0, 6) },
        { terms: ['patience', 'prayer'], n: 0, want: all.slice(0, 6) },
        { terms: ['patience', 'prayer'], n: 3, want: all.slice(0, 3) },
        // A phrase is worth 2; a word counts once however often it occurs, also inside a longer word.
        { terms: ['is it'], n: 30, want: [[BUKHARI[0], 104, 2, 'Sahih', BUKHARI[1]]] },
        { terms: ['pati'], n: 2, want: [[MUSLIM[0], 202, 1, 'Sahih', MUSLIM[1]], [BUKHARI[0], 102, 1, 'Sahih', BUKHARI[1]]] },
        // Duplicates are kept.
        { terms: ['light', 'light'], n: 30, want: [[BUKHARI[0], 102, 2, 'Sahih', BUKHARI[1]], [MUSLIM[0], 201, 2, 'Sahih', MUSLIM[1]]] },
        { terms: [], n: 30, want: [] },
        { terms: [' ', ''], n: 30, want: [] },
      ];
      for (const c of cases) assert.deepEqual(brief(await run(c.terms, c.n)), c.want, JSON.stringify(c.terms) + ' ' + c.n);
      const [top] = await run(['is it'], 1);
      assert.deepEqual(top, { coll: 'Sahih al-Bukhari', num: 104, text: 'He said: it is so, and it is it indeed.', grade: 'Sahih', grader: 'Imam al-Bukhari', score: 2 });
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });

  it('passes only sahih and hasan grades, never a grade that also says weak, preferring one grader', async () => {
    const { page, close } = await h.open();
    try {
      const gate = await page.evaluate(() => [
        'Sahih', 'Hasan', 'Hasan Sahih', 'SAHIH LI GHAIRIHI', "Da'if", 'Daif', 'Da if', 'Mawdu', 'Fabricated', 'Munkar',
        'Matruk', 'Batil', "Sahih isnad, Da'if matn", 'Hasan (daif chain)', 'Shadh', '', null, undefined,
      ].map((g) => gradeOK(g)));
      assert.deepEqual(gate, [true, true, true, true, false, false, false, false, false, false,
        false, false, false, false, false, false, false, false]);
      const picks = await page.evaluate(() => [
        pickGrade([{ name: 'Al-Albani', grade: "Da'if" }, { name: 'Zubair Ali Zai', grade: 'Daif' }]),
        pickGrade([{ name: 'Al-Albani', grade: "Da'if" }, { name: 'Shuaib Al Arnaut', grade: 'Hasan' }]),
        pickGrade([{ name: 'Zubair Ali Zai', grade: 'Sahih' }, { name: 'Al-Albani', grade: 'Hasan Sahih' }]),
        pickGrade([{ name: 'Zubair Ali Zai', grade: 'Sahih' }, { name: 'Al-Albani', grade: "Da'if" }]),
        pickGrade([{ name: 'Al-Albani', grade: "Sahih isnad, Da'if matn" }]),
        pickGrade([]), pickGrade(undefined), pickGrade([null, 'Sahih', { grade: 'Hasan' }]),
      ]);
      assert.deepEqual(picks, [
        null,
        { grade: 'Hasan', grader: 'Shuaib Al Arnaut' },
        { grade: 'Hasan Sahih', grader: 'Al-Albani' },
        { grade: 'Sahih', grader: 'Zubair Ali Zai' },
        null, null, null,
        { grade: 'Hasan', grader: '' },
      ]);
    } finally { await close(); }
  });

  it('loads the four editions once, in parallel; one that failed is asked again at the next search', async () => {
    const hadith = dataset({ 'eng-abudawud.json': (n) => (n === 0 ? 'fail' : fixture('eng-abudawud.json')) });
    const { page, errors, close } = await h.open({ services: { hadith } });
    try {
      const [a, b] = await page.evaluate(() => Promise.all([searchHadith(['prayer'], 30), searchHadith(['prayer'], 30)]));
      assert.deepEqual(a, b);
      assert.ok(!a.some((m) => m.coll === 'Sunan Abi Dawud'), 'the failed edition adds nothing to this search');
      assert.ok(a.some((m) => m.coll === 'Sunan an-Nasa\'i') && a.some((m) => m.coll === 'Sahih Muslim'));
      const later = await page.evaluate(() => searchHadith(['prayer'], 30));
      assert.ok(later.some((m) => m.coll === 'Sunan Abi Dawud'), 'the connection came back: the edition is searched');
      await page.evaluate(() => searchHadith(['prayer'], 30));
      assert.deepEqual(['bukhari', 'muslim', 'abudawud', 'nasai'].map((id) => hadith.count(`eng-${id}.json`)), [1, 1, 2, 1]);
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });

  // The screen says when collections could not be read: "no match" is kept for a real empty answer.
  const FAILED = 'Couldn\'t load hadith — check your connection and search again.';
  const SOME_FAILED = 'Some collections couldn\'t be loaded — check your connection; the next search tries them again.';
  for (const [what, overrides, query, want] of [
    ['every edition failing', { 'eng-bukhari.json': 'fail', 'eng-muslim.json': { __status: 404, body: {} }, 'eng-abudawud.json': { hadiths: 'none' }, 'eng-nasai.json': 'fail' },
      'prayer', { text: FAILED, cards: 0 }],
    ['one edition failing and nothing found in the others', { 'eng-nasai.json': 'fail' }, 'zzzz', { text: FAILED, cards: 0 }],
    ['one edition failing beside matches', { 'eng-nasai.json': 'fail' }, 'prayer', { head: SOME_FAILED, cards: 'some' }],
    ['every edition read and nothing found', {}, 'zzzz', { text: 'No authentic hadith matched “zzzz”', cards: 0 }],
  ]) {
    it(`searching from the screen with ${what}`, async () => {
      const hadith = dataset(overrides);
      const { page, errors, close } = await h.open({ services: { hadith } });
      try {
        if (what === 'every edition failing') assert.deepEqual(await page.evaluate(() => searchHadith(['prayer'], 5)), [], 'never rejects');
        await goTo(page, 'hadith');
        await page.fill('#hadSearch', query);
        await page.press('#hadSearch', 'Enter');
        await until(page, () => !/^Searching/.test(document.getElementById('hadithBody').textContent));
        if (want.text) assert.equal(await page.textContent('#hadithBody'), want.text);
        else assert.equal(await page.textContent('#hadithBody .had-partial'), want.head);
        const n = await page.$$eval('#hadithBody .hcard', (x) => x.length);
        if (want.cards === 'some') assert.ok(n > 0 && !(await page.textContent('#hadithBody')).includes('Sunan an-Nasa'));
        else assert.equal(n, want.cards);
        assert.deepEqual(realErrors(errors), []);
      } finally { await close(); }
    });
  }

  it('a chapter list that failed is asked again at the next visit of the screen', async () => {
    const hadith = dataset({ 'eng-bukhari.min.json': (n) => (n === 0 ? 'fail' : fixture('eng-bukhari.min.json')) });
    const { page, errors, close } = await h.open({ services: { hadith } });
    try {
      await goTo(page, 'hadith');
      await until(page, () => /Couldn't load hadith\./.test(document.getElementById('chapterList').textContent));
      await goTo(page, 'home');
      await goTo(page, 'hadith');
      await until(page, () => document.querySelectorAll('#chapterList .row').length === 4);
      // Loaded once: later visits ask nothing.
      await goTo(page, 'home');
      await goTo(page, 'hadith');
      assert.equal(hadith.count('eng-bukhari.min.json'), 2);
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });

  it('searches from the screen: drops short words, highlights the whole query, lists graded cards as text', async () => {
    const gates = ['bukhari', 'muslim', 'abudawud', 'nasai'].map((id) => [id, held(fixture(`eng-${id}.json`))]);
    const hadith = dataset(Object.fromEntries(gates.map(([id, g]) => [`eng-${id}.json`, g.promise])));
    const { page, errors, close } = await h.open({ services: { hadith } });
    try {
      await goTo(page, 'hadith');
      await loaded(page);
      const before = await page.innerHTML('#hadithBody');
      for (const q of ['p', '   ', ' x ']) {
        await page.evaluate((v) => searchHadithView(v), q);
        assert.equal(await shown(page, 'hadithBrowse'), true, q);
        assert.equal(await page.innerHTML('#hadithBody'), before, q);
      }
      assert.equal(hadith.requested.filter((r) => r.endsWith('.json') && !r.endsWith('.min.json')).length, 0);

      await page.fill('#hadSearch', 'patience in prayer');
      await page.click('#hadith .qsearch button');
      assert.equal(await page.textContent('#hadithBody'),
        'Searching authentic hadith for “patience in prayer”… (first search loads the collections)');
      gates.forEach(([, g]) => g.release());
      await until(page, () => document.querySelectorAll('#hadithBody .hcard').length > 0);
      assert.equal(await page.textContent('#hadithBody .had-head'), '8 authentic hadith · “patience in prayer”');
      const got = await cards(page);
      assert.deepEqual(got.map((c) => c.ref), [
        'Sahih Muslim 202', 'Sahih al-Bukhari 101', 'Sahih al-Bukhari 102', 'Sahih Muslim 201', 'Sunan Abi Dawud 302',
        'Sunan Abi Dawud 303', 'Sahih al-Bukhari 103', 'Sunan an-Nasa\'i 401']);
      assert.equal(got[4].grade, '✓ Hasan — Shuaib Al Arnaut');
      assert.equal(got[7].grade, '✓ Sahih <i>x</i> — Darussalam');
      assert.equal(got[7].en, 'Prayer <script>window.__pwned=\'search\'</script> is the key <b>to</b> Paradise.');
      assert.ok(got.every((c) => c.ar === null && c.chip === null), 'search cards carry no Arabic line and no chip');
      assert.equal(await page.getAttribute('#hadithBody .hcard .h-en', 'dir'), 'auto');
      // The whole query is highlighted, not its words: only 'patience, prayer' style text would hold it.
      assert.equal(await page.$$eval('#hadithBody .hlq', (x) => x.length), 0);

      await page.evaluate(() => searchHadithView('  PRAYER  '));
      await until(page, () => /“PRAYER”/.test(document.querySelector('#hadithBody .had-head').textContent));
      const marks = await page.$$eval('#hadithBody .hcard', (cs) => cs.map((c) => [...c.querySelectorAll('.hlq')].map((b) => b.textContent)));
      assert.ok(marks.length > 0 && marks.every((m) => m.length >= 1 && m.every((t) => t.toLowerCase() === 'prayer')), JSON.stringify(marks));

      await page.evaluate(() => searchHadithView('<img src=x onerror="self.__hit=1">'));
      await until(page, () => /No authentic/.test(document.getElementById('hadithBody').textContent));
      assert.equal(await page.textContent('#hadithBody'), 'No authentic hadith matched “<img src=x onerror="self.__hit=1">”');
      await page.waitForTimeout(200);
      assert.equal(await page.evaluate(() => [window.__pwned, window.__hit].join()), ',');
      assert.equal(await page.$$eval('#hadithBody img, #hadithBody script, #hadithBody i', (x) => x.length), 0);
      // The collection's tab stays marked while results show; back returns to the chapters.
      assert.deepEqual(await page.$$eval('#hadithTabs button.active', (bs) => bs.map((b) => b.dataset.coll)), ['bukhari']);
      await page.click('#hadithReader .back');
      assert.equal(await page.$$eval('#chapterList .row', (x) => x.length), 4);
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });

  it('searches a query of short words, or in Arabic script, as one phrase', async () => {
    const hadith = dataset();
    const { page, errors, close } = await h.open({ services: { hadith } });
    try {
      assert.deepEqual(await page.evaluate(() => [hadithTerms('is it'), hadithTerms('patience in prayer'), hadithTerms('الصبر'),
        hadithTerms("Allah's mercy"), hadithTerms('a-b c')]),
      [['is it'], ['patience', 'prayer'], ['الصبر'], ["Allah's", 'mercy'], ['a-b c']]);
      await goTo(page, 'hadith');
      await page.evaluate(() => searchHadithView('is it'));
      await until(page, () => document.querySelectorAll('#hadithBody .hcard').length > 0);
      assert.equal(await page.textContent('#hadithBody .had-head'), '1 authentic hadith · “is it”');
      assert.deepEqual(await page.$$eval('#hadithBody .hlq', (x) => x.map((b) => b.textContent)), ['is it']);
      assert.deepEqual(realErrors(errors), []);
    } finally { await close(); }
  });
});
