// What the screens say when an outside service cannot be reached or stalls: every request of the page
// ends by its deadline in the screen's failure text (the page's clock is moved past it, no real
// waiting), the verse player stops and says that the recitation could not load, and setting a
// location offline says that it needs a connection.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, until as until_, at } from './today/support.mjs';
import { mushafLayout, hostRows } from './quran/support.mjs';

// Room for a machine that runs many browsers at once.
const until = (page, fn, arg) => until_(page, fn, arg, 30000);

const T0 = at('2026-03-02T09:00:00Z');
const LONDON = JSON.stringify({ name: 'London', lat: 51.5074, lon: -0.1278, tz: 'Europe/London', manual: true });
// A service that takes the request and never answers.
const stall = () => new Promise(() => {});
const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

describe('a stalled service ends in its failure text at the deadline', () => {
  // [what, services and storage, the action, where the text shows, the waiting text, deadline in ms, failure text]
  const cases = [
    ['a surah of the online text service', { quranText: stall }, () => openSurah(1, 'ٱلْفَاتِحَة', 'Al-Fātiḥah', 7),
      'readerBody', 'Loading Al-Fātiḥah…', 20000, "Couldn't load this surah — check your connection."],
    ['the reader search', { quranText: stall }, () => { document.getElementById('qSearch').value = 'patience'; searchQuran(); },
      'readerBody', 'Searching for “patience”…', 20000, 'Search failed — check your connection.'],
    ['a mushaf page whose font stalls', { quranFont: stall, quranData: () => mushafLayout(3) }, () => openMushafPage(3),
      'readerBody', 'Loading page 3…', 20000, "Couldn't load the Mushaf page — it needs a connection."],
    ['the hadith chapter list', { hadith: stall }, () => showView('hadith'),
      'chapterList', 'Loading chapters…', 60000, "Couldn't load hadith."],
    ['the hadith search', { hadith: stall }, () => searchHadithView('patience'),
      'hadithBody', 'Searching authentic hadith for “patience”… (first search loads the collections)', 60000,
      "Couldn't load hadith — check your connection and search again."],
    ['the map interpreter', { overpass: stall, storage: { lumara_city: LONDON } }, () => showView('nearby'),
      'nearbyBody', 'Finding masājid and halal food near London…', 40000,
      'Couldn’t reach the map service — check your connection and try Refresh.'],
    ['the place search', { search: stall, storage: { lumara_city: LONDON } }, () => searchCity('Leeds'),
      'cityNote', '', 20000, 'Finding a place needs a connection — check it and try again.'],
  ];
  for (const [what, opts, action, id, waiting, deadline, failure] of cases) {
    it(what, async () => {
      const h = await openPage(browser, { time: T0, ...opts });
      try {
        await h.page.evaluate(action);
        await until(h.page, ([i, w]) => document.getElementById(i).textContent === w, [id, waiting]);
        // A second before the deadline the screen still waits; at the deadline it gives up.
        await h.run(deadline - 1000);
        await h.settle();
        assert.equal(await text(h.page, id), waiting);
        await h.run(1000);
        await until(h.page, ([i, f]) => document.getElementById(i).textContent === f, [id, failure]);
        assert.deepEqual(h.errors.map(String), []);
      } finally {
        await h.close();
      }
    });
  }
});

describe('the verse player without its recording', () => {
  const state = (page) => page.evaluate(() => ({
    paused: audio.paused,
    icon: document.getElementById('pPlay').classList.contains('playing') ? 'pause' : 'play',
    sub: document.getElementById('pSub').textContent,
    fault: document.getElementById('pSub').classList.contains('p-fault'),
    bar: document.getElementById('player').classList.contains('show'),
  }));
  const FAULT = "Couldn't load the recitation — check your connection.";

  for (const [what, opts, wait] of [
    ['a recording that fails to load', { failAudio: ['/data/'] }, null],
    ['a recording that never answers', { hangAudio: ['/data/'] }, 20000],
  ]) {
    it(`${what}: back to the play icon, saying so, until the next play`, async () => {
      const h = await openPage(browser, { time: T0, ...opts });
      try {
        // From another screen (the Bookmarks list plays one verse): the bar stays with its message.
        await h.page.evaluate(() => { showView('bookmarks'); playOne(2, 255, 'Al-Baqara 2:255'); });
        if (wait) {
          await until(h.page, () => !audio.paused);
          await h.run(wait);
        }
        await until(h.page, () => document.getElementById('pSub').classList.contains('p-fault'));
        assert.deepEqual(await state(h.page), { paused: true, icon: 'play', sub: FAULT, fault: true, bar: true });
        // Another screen: the bar follows its usual rule again (no playback there, so it hides).
        await h.page.evaluate(() => { showView('home'); showView('bookmarks'); });
        assert.equal((await state(h.page)).bar, false);
        // Pressing play asks for the recording again; the caption comes back while it loads.
        const plays = (await h.plays()).length;
        await h.page.evaluate(() => togglePlay());
        assert.equal((await h.plays()).length, plays + 1);
        if (!wait) await until(h.page, () => document.getElementById('pSub').classList.contains('p-fault'));
        else assert.equal((await state(h.page)).sub, 'Al-Baqara 2:255');
        assert.deepEqual(h.errors.map(String), []);
      } finally {
        await h.close();
      }
    });
  }

  // The web view may load a cued verse by itself once anything has played; that load failing is no
  // play that failed.
  it('a surah opened after a failed play shows its own caption', async () => {
    const h = await openPage(browser, {
      time: T0, failAudio: ['/data/'], shell: true,
      answers: { quran_ready: { ok: true }, quran_surah: { ok: hostRows(1, 7) } },
    });
    try {
      await until(h.page, () => QURAN_LOCAL === true);
      await h.page.evaluate(() => showView('quran'));
      await until(h.page, () => curSurah && curSurah.n === 1);
      await h.page.evaluate(() => playOne(2, 255, 'Al-Baqara 2:255'));
      await until(h.page, () => document.getElementById('pSub').classList.contains('p-fault'));
      await h.page.evaluate((rows) => { window.__answers.quran_surah = { ok: rows }; openSurah(67, 'ٱلْمُلْك', 'Al-Mulk', 30); }, hostRows(67, 30));
      await until(h.page, () => curSurah && curSurah.n === 67);
      // As WebKitGTK does once anything has played: the cued verse loads by itself, and fails.
      await h.page.evaluate(() => audio.dispatchEvent(new Event('error')));
      await h.settle(300);
      assert.deepEqual(await state(h.page), { paused: true, icon: 'play', sub: 'Al-Mulk', fault: false, bar: true });
      // A play asked for still says when it cannot load.
      await h.page.evaluate(() => togglePlay());
      await until(h.page, () => document.getElementById('pSub').classList.contains('p-fault'));
      assert.equal((await state(h.page)).sub, FAULT);
    } finally {
      await h.close();
    }
  });

  it('a recording that loads plays as before, with no message', async () => {
    const h = await openPage(browser, { time: T0 });
    try {
      await h.page.evaluate(() => { showView('quran'); playOne(1, 1, 'Al-Fātiḥah 1:1'); });
      await until(h.page, () => audio.readyState >= 3);
      await h.run(20000);
      const s = await state(h.page);
      assert.equal(s.fault, false);
      assert.equal(s.sub, 'Al-Fātiḥah 1:1');
    } finally {
      await h.close();
    }
  });
});

describe('setting a location with no connection', () => {
  const NEEDS = 'Finding a place needs a connection — check it and try again.';

  it('a typed city says that finding a place needs a connection, under both city boxes; a found one clears it', async () => {
    const h = await openPage(browser, { time: T0, storage: { lumara_city: LONDON } });
    try {
      await h.page.evaluate(() => updatePanel('home'));
      await h.page.fill('#cityInput', 'Leeds');
      await h.page.press('#cityInput', 'Enter');
      await until(h.page, () => !document.getElementById('cityNote').hidden);
      assert.deepEqual(await h.page.evaluate(() => ['cityNote', 'cityNoteP'].map((i) => [document.getElementById(i).textContent, document.getElementById(i).hidden])),
        [[NEEDS, false], [NEEDS, false]]);
      assert.equal(await h.page.evaluate(() => CITY.name), 'London', 'the location stays');
    } finally {
      await h.close();
    }
    const found = await openPage(browser, {
      time: T0, storage: { lumara_city: LONDON },
      search: (url) => (url.searchParams.get('q') === 'Leeds' ? [{ display_name: 'Leeds, West Yorkshire', lat: '53.8', lon: '-1.55' }] : 'fail'),
    });
    try {
      await found.page.evaluate(() => searchCity('Nowhere'));
      await until(found.page, () => !document.getElementById('cityNote').hidden);
      await found.page.evaluate(() => searchCity('Leeds'));
      await until(found.page, () => CITY.name === 'Leeds');
      assert.equal(await found.page.evaluate(() => document.getElementById('cityNote').hidden), true);
    } finally {
      await found.close();
    }
  });

  it('switching to manual times clears the note once the typed times show', async () => {
    const typed = JSON.stringify({ Fajr: '05:01', Dhuhr: '12:02', Asr: '15:03', Maghrib: '18:04', Isha: '19:35' });
    const h = await openPage(browser, { time: T0, storage: { lumara_city: LONDON, lumara_times: typed } });
    try {
      await h.page.evaluate(() => updatePanel('home'));
      await h.page.evaluate(() => searchCity('Leeds'));
      await until(h.page, () => !document.getElementById('cityNote').hidden);
      await h.page.evaluate(() => setManual(true));
      await until(h.page, () => document.getElementById('timeline').textContent.includes('7:35 PM'));
      assert.deepEqual(await h.page.evaluate(() => ['cityNote', 'cityNoteP'].map((i) => [document.getElementById(i).textContent, document.getElementById(i).hidden])),
        [['', true], ['', true]]);
    } finally {
      await h.close();
    }
  });
});
