// The page frame: state at load, the screen table, navigation on wide and narrow windows, the
// breakpoints and the player bar rule.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, until } from './lib/harness.mjs';

const SCREENS = ['home', 'refer', 'quran', 'schedule', 'hadith', 'duas', 'tasbih', 'names', 'qibla', 'bookmarks', 'give', 'nearby', 'about'];

// id -> rail group, rail label, panel title, note in the panel (null: the panel holds something else)
const TABLE = {
  refer: ['Guidance', 'References', 'References', ''],
  home: ['Worship', 'Today', 'Today', null],
  quran: ['Worship', "Qur'an", "Qur'an", null],
  schedule: ['Worship', 'Schedule', 'Schedule', 'Set surahs to play on chosen days and times. Lumara keeps them running from the tray; recitation audio streams online.'],
  hadith: ['Worship', 'Hadith', 'Hadith', null],
  duas: ['Worship', 'Duas', 'Duas', 'Everyday supplications from the Sunnah.'],
  tasbih: ['Worship', 'Tasbih', 'Tasbih', null],
  names: ['Worship', '99 Names', 'Panel', ''],
  qibla: ['Direction', 'Qibla', 'Qibla', 'Bearing is computed from your selected city on the Today page.'],
  nearby: ['Direction', 'Nearby', 'Nearby', 'Community-sourced (OpenStreetMap); halal is community-reported, not certified.'],
  bookmarks: ['Personal', 'Bookmarks', 'Bookmarks', 'Verses and hadith are kept in separate collections.'],
  give: ['Personal', 'Zakāt · Charity', 'Zakāt · Charity', 'Hand-vetted organizations; donations open on their own sites.'],
  about: ['Personal', 'Acknowledgements', 'About', 'The people and projects whose work Lumara is built upon. May Allah reward them.'],
};

// Replaces the screens' functions with recorders, so the frame's calls can be read back in order.
const RECORD_SCREEN_CALLS = `
window.__screenCalls = [];
['openSurah', 'syncPlayerToReader', 'setColl', 'renderNames', 'renderNearby', 'renderSchedule', 'updateQibla',
 'autoCompass', 'qiblaSun', 'initKeyState', 'refCacheBadge', 'setBmTab', 'stopNamesRecite', 'setBrowse'].forEach(function (n) {
  window[n] = function () { window.__screenCalls.push([n].concat(Array.prototype.slice.call(arguments))); };
});`;

function frameState(page) {
  return page.evaluate(() => ({
    sections: [...document.querySelectorAll('main > section.view')].map((s) => s.id),
    activeSections: [...document.querySelectorAll('main > section.view.active')].map((s) => s.id),
    activeRail: [...document.querySelectorAll('.rail .nav-item.active')].map((e) => e.dataset.view),
    activeTabs: [...document.querySelectorAll('#mnav .mtab.active')].map((e) => e.dataset.view ?? 'more'),
    title: document.getElementById('panelTitle').textContent,
    doc: document.getElementById('panelDoc').textContent,
    sheetOpen: document.getElementById('msheet').classList.contains('open'),
    playerShown: document.getElementById('player').classList.contains('show'),
  }));
}

describe('page frame', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('loads with Today shown and marked, the sheet closed and the Today panel', async () => {
    const { page, errors, close } = await h.open();
    try {
      await until(page, () => document.getElementById('panelDoc').textContent.startsWith('Location'));
      const s = await frameState(page);
      assert.deepEqual(s.sections, SCREENS);
      assert.deepEqual(s.activeSections, ['home']);
      assert.deepEqual(s.activeRail, ['home']);
      assert.deepEqual(s.activeTabs, ['home']);
      assert.equal(s.title, 'Today');
      assert.equal(s.doc, 'Location · calculation · adhan');
      assert.equal(s.sheetOpen, false);
      assert.equal(s.playerShown, false);
      const doc = await page.evaluate(() => ({
        lang: document.documentElement.lang,
        title: document.title,
        icon: document.querySelector('link[rel=icon]').getAttribute('href'),
        touch: document.querySelector('link[rel=apple-touch-icon]').getAttribute('href'),
        viewport: document.querySelector('meta[name=viewport]').content,
        charset: document.characterSet,
        appChildren: [...document.querySelector('.app').children].map((e) => `${e.tagName.toLowerCase()}.${e.className}`),
        afterApp: [...document.body.children].filter((e) => e.tagName !== 'SCRIPT').map((e) => e.id || e.className),
        scripts: [...document.scripts].map((s) => s.getAttribute('src')),
      }));
      assert.equal(doc.lang, 'en');
      assert.equal(doc.title, 'Lumara — a first visual direction');
      assert.equal(doc.icon, 'lumara-mark.png');
      assert.equal(doc.touch, 'lumara-mark.png');
      assert.equal(doc.viewport, 'width=device-width, initial-scale=1.0');
      assert.equal(doc.charset, 'UTF-8');
      assert.deepEqual(doc.appChildren, ['aside.rail', 'main.', 'aside.panel']);
      assert.deepEqual(doc.afterApp, ['app', 'player', 'mnav', 'msheet']);
      assert.deepEqual(doc.scripts, ['surah-meta.js', null], 'the surah table loads just before the one inline script');
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });

  it('keeps every function and variable of its script global', async () => {
    const { page, close } = await h.open();
    try {
      const missing = await page.evaluate(() => [
        'IN_SHELL', 'QURAN_LOCAL', 'HADITH_LOCAL', 'API', 'HAD_BASE', 'PERSIST_KEYS', 'MNAV_PRIMARY', 'SURAH_META',
        'quranLoaded', 'hadithLoaded', 'namesLoaded', 'nearbyLoaded', 'selKey', 'browseMode', 'dIdx', 'audio',
        'playlist', 'pIdx', 'pLabel', 'adhanAudio', 'CITY',
        'showView', 'mgo', 'toggleMore', 'closeMore', 'mSettings', 'syncMnav', 'updatePanel', 'saveToday', 'editToday',
        'panelQuran', 'panelTasbih', 'updatePlayerVisibility', 'applyTheme', 'toggleTheme', 'setThemeMode',
        'loadTheme', 'qInvoke', 'initQuranLocal', 'initHadithLocal', 'mirror', 'hydratePersisted', 'surahMeta',
        'pad2', 'pad3', 'setQuranFont', 'initQuranFont', 'esc', 'jsSafe', 'hl', 'stopAdhan',
      ].filter((n) => !Object.prototype.hasOwnProperty.call(window, n)));
      assert.deepEqual(missing, []);
      assert.equal(await page.evaluate(() => typeof window.init), 'undefined', 'start-up runs as an immediately invoked function');
      assert.equal(await page.evaluate(() => API.startsWith('https://') && API.endsWith('/v1') && HAD_BASE.endsWith('/editions/')), true);
    } finally { await close(); }
  });

  it('shows every screen from the rail with its panel, and changes no address', async () => {
    const { page, errors, close } = await h.open({ instrument: RECORD_SCREEN_CALLS });
    try {
      const groups = await page.evaluate(() => {
        const out = {};
        let group = null;
        for (const el of document.querySelector('.rail .nav').children) {
          if (el.classList.contains('nav-group')) group = el.textContent;
          else if (el.classList.contains('nav-item')) out[el.dataset.view] = [group, el.querySelector('span').textContent];
        }
        return out;
      });
      assert.deepEqual(Object.keys(groups), Object.keys(TABLE), 'rail entries in the order of the screen table');
      const before = await page.evaluate(() => [location.href, history.length]);
      for (const [id, [group, label, title, note]] of Object.entries(TABLE)) {
        assert.deepEqual(groups[id], [group, label], `rail entry of ${id}`);
        await page.click(`.rail .nav-item[data-view="${id}"]`);
        const s = await frameState(page);
        assert.deepEqual(s.activeSections, [id]);
        assert.deepEqual(s.activeRail, [id]);
        assert.equal(s.title, title, `panel title of ${id}`);
        assert.equal(s.doc, id === 'home' ? 'Location · calculation · adhan' : 'Contextual controls');
        if (note !== null) {
          const notes = await page.$$eval('#panelBody .pnote', (els) => els.map((e) => e.textContent));
          assert.deepEqual(notes, [note], `panel note of ${id}`);
        }
      }
      assert.deepEqual(await page.evaluate(() => [location.href, history.length]), before);
      const hadithNote = await page.evaluate(() => { showView('hadith'); return document.querySelector('#panelBody .pnote').textContent; });
      for (const name of ['Sahih al-Bukhari', 'Sahih Muslim', 'Sunan Abi Dawud', "Sunan an-Nasa'i", 'grade', 'chapter']) {
        assert.ok(hadithNote.includes(name), `hadith note mentions ${name}: ${hadithNote}`);
      }
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });

  it('fills the Qur\'an and Tasbih panels', async () => {
    const { page, close } = await h.open({ instrument: RECORD_SCREEN_CALLS });
    try {
      await page.evaluate(() => {
        RECITERS = [{ id: 'a_128', name: 'Reciter A' }, { id: 'b_64', name: 'Reciter <B>' }];
        localStorage.setItem('lumara_reciter', 'b_64');
        browseMode = 'juz';
        showView('quran');
      });
      const q = await page.evaluate(() => ({
        modes: [...document.querySelectorAll('#panelBody .seg-panel button')].map((b) => [b.dataset.mode, b.textContent]),
        list: document.getElementById('browseList').textContent,
        reciters: [...document.querySelectorAll('#reciterSelP option')].map((o) => [o.value, o.textContent, o.selected]),
        heads: [...document.querySelectorAll('#panelBody .ph')].map((e) => e.textContent),
        setBrowse: __screenCalls.filter((c) => c[0] === 'setBrowse'),
      }));
      assert.deepEqual(q.modes, [['surah', 'Surahs · 114'], ['juz', 'Juz · 30']]);
      assert.equal(q.list, 'Loading…');
      assert.deepEqual(q.reciters, [['a_128', 'Reciter A', false], ['b_64', 'Reciter <B>', true]]);
      assert.deepEqual(q.heads, ['Read', 'Reciter']);
      assert.deepEqual(q.setBrowse, [['setBrowse', 'juz']], 'the list is filled in its current mode');

      await page.evaluate(() => { dIdx = 2; showView('tasbih'); });
      const t = await page.evaluate(() => [...document.querySelectorAll('#panelBody .dhikr-opt')].map((b) => [b.textContent, b.classList.contains('on')]));
      assert.equal(t.length, 14);
      assert.deepEqual(t[0], ['SubḥānAllāh×33', false]);
      assert.deepEqual(t[2], ['Allāhu Akbar×34', true]);
      assert.equal(t.filter((r) => r[1]).length, 1);
      await page.evaluate(() => { window.__picked = []; window.dhikrPick = (i) => __picked.push(i); });
      await page.click('#panelBody .dhikr-opt >> nth=5');
      assert.deepEqual(await page.evaluate(() => __picked), [5]);
    } finally { await close(); }
  });

  it('runs each screen\'s own step at its first showing or at every showing', async () => {
    const { page, close } = await h.open({ instrument: RECORD_SCREEN_CALLS });
    try {
      const show = (id, setup = '') => page.evaluate(([i, s]) => {
        if (s) eval(s);
        __screenCalls.length = 0;
        showView(i);
        return __screenCalls.filter((c) => c[0] !== 'setBrowse');
      }, [id, setup]);
      // Qur'an: surah 1 at the first showing; afterwards the player follows the reader.
      assert.deepEqual(await show('quran'), [['stopNamesRecite'], ['openSurah', 1, 'ٱلْفَاتِحَة', 'Al-Fātiḥah', 7]]);
      assert.equal(await page.evaluate(() => selKey), 's1');
      assert.deepEqual(await show('quran', 'quranLoaded = true; selKey = "s9";'), [['stopNamesRecite'], ['syncPlayerToReader']]);
      assert.equal(await page.evaluate(() => selKey), 's9');
      // Hadith: the first collection until the screen has loaded one.
      assert.deepEqual(await show('hadith'), [['stopNamesRecite'], ['setColl', 'bukhari']]);
      assert.deepEqual(await show('hadith', 'hadithLoaded = true;'), [['stopNamesRecite']]);
      // 99 Names: built once; its recitation is not stopped on its own screen.
      assert.deepEqual(await show('names'), [['renderNames']]);
      assert.deepEqual(await show('names', 'namesLoaded = true;'), []);
      // Nearby: the flag is set here, before the load; cleared, the next showing reloads.
      assert.deepEqual(await show('nearby'), [['stopNamesRecite'], ['renderNearby']]);
      assert.equal(await page.evaluate(() => nearbyLoaded), true);
      assert.deepEqual(await show('nearby'), [['stopNamesRecite']]);
      assert.deepEqual(await show('nearby', 'nearbyLoaded = false;'), [['stopNamesRecite'], ['renderNearby']]);
      // Every showing.
      for (let i = 0; i < 2; i++) {
        assert.deepEqual(await show('schedule'), [['stopNamesRecite'], ['renderSchedule']]);
        assert.deepEqual(await show('qibla'), [['stopNamesRecite'], ['updateQibla'], ['autoCompass'], ['qiblaSun']]);
        assert.deepEqual(await show('refer'), [['stopNamesRecite'], ['initKeyState'], ['refCacheBadge']]);
        assert.deepEqual(await show('bookmarks'), [['stopNamesRecite'], ['setBmTab', 'verses']]);
        for (const id of ['home', 'duas', 'tasbih', 'give', 'about']) assert.deepEqual(await show(id), [['stopNamesRecite']]);
      }
    } finally { await close(); }
  });

  it('completes a switch even when the screen\'s own step throws', async () => {
    const { page, errors, close } = await h.open();
    try {
      await page.evaluate(() => {
        window.renderSchedule = () => { throw new Error('schedule broke'); };
        showView('schedule');
      });
      const s = await frameState(page);
      assert.deepEqual(s.activeSections, ['schedule']);
      assert.equal(s.title, 'Schedule');
      assert.deepEqual(s.activeTabs, ['more']);
      assert.ok(errors.some((e) => e.includes('schedule broke')), 'the fault is reported on the console');
    } finally { await close(); }
  });
});

describe('narrow window', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });
  const narrow = { width: 600, height: 700 };

  it('shows the tab bar instead of the rail, with the panel below the screen', async () => {
    const { page, close } = await h.open({ viewport: narrow });
    try {
      const geo = await page.evaluate(() => {
        const vis = (sel) => getComputedStyle(document.querySelector(sel)).display !== 'none';
        return {
          rail: vis('.rail'), mnav: vis('#mnav'), panel: vis('.panel'),
          mainBottom: document.querySelector('main').getBoundingClientRect().bottom,
          panelTop: document.querySelector('.panel').getBoundingClientRect().top,
          panelPos: getComputedStyle(document.querySelector('.panel')).position,
        };
      });
      assert.equal(geo.rail, false);
      assert.equal(geo.mnav, true);
      assert.equal(geo.panel, true);
      assert.equal(geo.panelPos, 'static');
      assert.ok(Math.abs(geo.panelTop - geo.mainBottom - 22) < 1, `panel 22 px below the screen (${geo.mainBottom} -> ${geo.panelTop})`);
    } finally { await close(); }
  });

  it('marks the tabs, opens and closes the More sheet and reaches every screen', async () => {
    const { page, close } = await h.open({ viewport: narrow });
    try {
      const tabs = await page.$$eval('#mnav .mtab', (els) => els.map((e) => [e.dataset.view ?? e.id, e.querySelector('span').textContent]));
      assert.deepEqual(tabs, [['home', 'Home'], ['quran', "Qur'an"], ['duas', 'Duas'], ['qibla', 'Qibla'], ['mtabMore', 'More']]);
      const sheet = await page.$$eval('#msheet .msheet-btn span', (els) => els.map((e) => e.textContent));
      assert.deepEqual(sheet, ['Hadith', 'References', 'Schedule', 'Tasbih', '99 Names', 'Nearby', 'Bookmarks', 'Zakāt · Charity', 'Thanks', 'Settings']);
      assert.equal(await page.textContent('#msheet .msheet-head'), 'More');

      const reached = new Set();
      for (const id of ['home', 'quran', 'duas', 'qibla']) {
        await page.click(`#mnav .mtab[data-view="${id}"]`);
        const s = await frameState(page);
        assert.deepEqual(s.activeSections, [id]);
        assert.deepEqual(s.activeTabs, [id], 'a screen of the tabs marks its tab, not More');
        reached.add(id);
      }
      const SHEET = { Hadith: 'hadith', References: 'refer', Schedule: 'schedule', Tasbih: 'tasbih', '99 Names': 'names', Nearby: 'nearby', Bookmarks: 'bookmarks', 'Zakāt · Charity': 'give', Thanks: 'about' };
      for (const [label, id] of Object.entries(SHEET)) {
        await page.click('#mtabMore');
        assert.equal((await frameState(page)).sheetOpen, true);
        await page.click(`#msheet .msheet-btn:has-text("${label}")`);
        const s = await frameState(page);
        assert.equal(s.sheetOpen, false, 'a screen button closes the sheet');
        assert.deepEqual(s.activeSections, [id]);
        assert.deepEqual(s.activeTabs, ['more'], `More is marked on ${id}`);
        reached.add(id);
      }
      assert.equal(reached.size, 13);

      // The backdrop closes the sheet; its card does not.
      await page.click('#mtabMore');
      await page.click('#msheet .msheet-head');
      assert.equal((await frameState(page)).sheetOpen, true);
      await page.mouse.click(300, 20);
      assert.equal((await frameState(page)).sheetOpen, false);
      // The More tab toggles.
      await page.click('#mtabMore');
      await page.evaluate(() => toggleMore());
      assert.equal((await frameState(page)).sheetOpen, false);
    } finally { await close(); }
  });

  it('opens another screen at its top after a long screen was scrolled; the same screen keeps its place', async () => {
    const { page, close } = await h.open();
    try {
      await page.evaluate(() => {
        const pad = document.createElement('div');
        pad.style.height = '2400px';
        document.getElementById('home').appendChild(pad);
      });
      await page.evaluate(() => window.scrollTo(0, 900));
      await page.click('.rail .nav-item[data-view="home"]');
      assert.equal(await page.evaluate(() => window.scrollY), 900);
      await page.click('.rail .nav-item[data-view="quran"]');
      assert.equal(await page.evaluate(() => window.scrollY), 0);
      assert.ok(await page.evaluate(() => document.querySelector('#quran .head h1').getBoundingClientRect().top >= 0), 'the title is in view');
    } finally { await close(); }
  });

  it('scrolls to the top on a tab, and to the panel for Settings', async () => {
    const { page, close } = await h.open({ viewport: narrow });
    try {
      // Screens and Today settings as tall as the real ones, so that there is something to scroll.
      await page.evaluate(() => {
        document.querySelectorAll('main > section.view').forEach((s) => {
          const pad = document.createElement('div');
          pad.style.height = '2400px';
          s.appendChild(pad);
        });
        window.panelHome = () => '<div style="height:1500px"></div>';
      });
      await page.evaluate(() => window.scrollTo(0, 900));
      await page.click('#mnav .mtab[data-view="quran"]');
      assert.equal(await page.evaluate(() => window.scrollY), 0);
      await page.click('#mtabMore');
      await page.click('#msheet .msheet-btn:has-text("Settings")');
      const s = await frameState(page);
      assert.deepEqual(s.activeSections, ['home']);
      assert.equal(s.sheetOpen, false);
      assert.equal(s.title, 'Today');
      await until(page, () => Math.abs(document.querySelector('.panel').getBoundingClientRect().top) < 2, undefined, 4000);
    } finally { await close(); }
  });
});

describe('breakpoints', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  // The tasbih screen's own picker arrives with that screen; a stand-in carries its id.
  const layout = async (width) => {
    const { page, close } = await h.open({ viewport: { width, height: 800 } });
    try {
      return await page.evaluate(() => {
        const sel = document.createElement('select');
        sel.id = 'dhikrSel';
        document.getElementById('tasbih').appendChild(sel);
        const shown = (el) => getComputedStyle(el).display !== 'none';
        const cols = getComputedStyle(document.querySelector('.app')).gridTemplateColumns.split(' ');
        const panel = document.querySelector('.panel');
        return {
          cols, rail: shown(document.querySelector('.rail')), panel: shown(panel),
          mnav: shown(document.getElementById('mnav')), dhikrSel: shown(sel),
          playerRight: getComputedStyle(document.getElementById('player')).right,
          // Where the panel stands against the screen: beside it, or in the page's flow below it.
          panelPos: getComputedStyle(panel).position,
          panelBelow: Math.round(panel.getBoundingClientRect().top - document.querySelector('main').getBoundingClientRect().bottom),
        };
      });
    } finally { await close(); }
  };

  // Up to 1150 px the panel has no room beside the screen: it flows below it, within reach.
  it('has three columns over 1150 px, two with the panel below the screen up to 1150 and one up to 900', async () => {
    const wide = await layout(1151);
    assert.deepEqual([wide.cols[0], wide.cols[2]], ['210px', '310px']);
    assert.deepEqual([wide.rail, wide.panel, wide.mnav, wide.dhikrSel], [true, true, false, false]);
    assert.equal(wide.panelPos, 'sticky');
    assert.equal(wide.playerRight, '356px');
    for (const width of [1150, 901]) {
      const mid = await layout(width);
      assert.equal(mid.cols.length, 2, `at ${width} px`);
      assert.equal(mid.cols[0], '210px', `at ${width} px`);
      assert.deepEqual([mid.rail, mid.panel, mid.mnav, mid.dhikrSel], [true, true, false, true], `at ${width} px`);
      assert.deepEqual([mid.panelPos, mid.panelBelow], ['static', 22], `at ${width} px`);
      assert.equal(mid.playerRight, '20px', `at ${width} px`);
    }
    const narrow = await layout(900);
    assert.equal(narrow.cols.length, 1);
    assert.deepEqual([narrow.rail, narrow.panel, narrow.mnav, narrow.dhikrSel], [false, true, true, true]);
    assert.deepEqual([narrow.panelPos, narrow.panelBelow], ['static', 22]);
    assert.equal(narrow.playerRight, '12px');
  });
});

describe('player bar', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('shows with a playlist on the Qur\'an screen, elsewhere only while playing', async () => {
    const { page, close } = await h.open({ instrument: RECORD_SCREEN_CALLS });
    try {
      const shown = () => page.evaluate(() => document.getElementById('player').classList.contains('show'));
      await page.evaluate(() => showView('quran'));
      assert.equal(await shown(), false, 'no playlist, no bar');
      await page.evaluate(() => { playlist = [{ s: 1, a: 1 }, { s: 1, a: 2 }]; updatePlayerVisibility(); });
      assert.equal(await shown(), true, 'paused playlist on the Qur\'an screen');
      await page.evaluate(() => showView('duas'));
      assert.equal(await shown(), false, 'paused playlist elsewhere');
      // Playing (our own clip stands in for a verse) shows the bar on any screen; pausing hides it.
      await page.evaluate(() => { audio.src = 'bismillah.mp3'; audio.volume = 0; return audio.play(); });
      await until(page, () => document.getElementById('player').classList.contains('show'));
      await page.evaluate(() => showView('home'));
      assert.equal(await shown(), true, 'playing: shown on Today');
      await page.evaluate(() => audio.pause());
      await until(page, () => !document.getElementById('player').classList.contains('show'));
      await page.evaluate(() => showView('quran'));
      assert.equal(await shown(), true);
      await page.evaluate(() => { playlist = []; showView('quran'); });
      assert.equal(await shown(), false, 'an emptied playlist hides the bar');
      const bar = await page.evaluate(() => ({
        title: document.getElementById('pTitle').textContent,
        time: document.getElementById('pTime').textContent,
        buttons: [...document.querySelectorAll('#player button')].map((b) => b.title),
      }));
      assert.equal(bar.title, '—');
      assert.match(bar.time, /^\d+:\d\d \/ \d+:\d\d$/, 'the played clip\'s progress');
      assert.deepEqual(bar.buttons, ['Previous', 'Play/Pause', 'Next', 'Autoplay: continue to the next verse (stops at end of Sūrah)']);
    } finally { await close(); }
  });
});

describe('right panel: where a screen\'s controls open', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });
  // In the host, so that the Today settings carry their App group, as tall as they are in use.
  const CAIRO = JSON.stringify({ name: 'Cairo', lat: 30.04, lon: 31.24 });
  const open = (opts = {}) => h.open({ bridge: 'stub', ...opts, storage: { lumara_city: CAIRO, ...(opts.storage || {}) } });

  const scrollPanel = (page, y) => page.evaluate((to) => {
    const box = document.querySelector('.panel');
    box.scrollTop = to;
    return box.scrollTop;
  }, y);
  // The panel's scroll, the reading list's marked row, and the rows wholly in the panel's view.
  const panelState = (page) => page.evaluate(() => {
    const box = document.querySelector('.panel');
    const b = box.getBoundingClientRect();
    const rows = [...document.querySelectorAll('#browseList .b-row')];
    const seen = rows.filter((r) => { const x = r.getBoundingClientRect(); return x.top >= b.top && x.bottom <= b.bottom; });
    return {
      scrollTop: box.scrollTop,
      marked: rows.filter((r) => r.classList.contains('active')).map((r) => r.dataset.key),
      first: seen.length ? seen[0].dataset.key : null,
      seen: seen.map((r) => r.dataset.key),
    };
  });
  const listFilled = (page, n) => until(page, (count) => document.querySelectorAll('#browseList .b-row').length === count, n);

  it('opens the reading list at surah 1, or juz 1, after the Today settings were scrolled', async () => {
    const { page, errors, close } = await open();
    try {
      assert.ok(await scrollPanel(page, 10000) > 200, 'the Today settings are taller than the panel');
      await page.click('.rail .nav-item[data-view="quran"]');
      await listFilled(page, 114);
      assert.deepEqual(await panelState(page).then((s) => [s.scrollTop, s.first, s.marked]), [0, 's1', ['s1']]);

      await page.click('#panelBody .seg-panel button[data-mode="juz"]');
      await page.click('.rail .nav-item[data-view="home"]');
      assert.ok(await scrollPanel(page, 10000) > 200);
      await page.click('.rail .nav-item[data-view="quran"]');
      await listFilled(page, 30);
      assert.deepEqual(await panelState(page).then((s) => [s.scrollTop, s.first]), [0, 'j1']);
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });

  it('opens every screen\'s controls at the panel\'s top; a redraw for the same screen keeps its place', async () => {
    // Every panel as tall as the Today settings, so that each one could keep a scroll.
    const tall = `var __drawPanel = updatePanel;
      updatePanel = function (v) {
        __drawPanel(v);
        var pad = document.createElement('div');
        pad.style.height = '2000px';
        document.getElementById('panelBody').appendChild(pad);
      };`;
    const { page, close } = await open({ instrument: tall });
    try {
      for (const id of [...SCREENS.slice(1), 'home']) {
        const from = await page.evaluate(() => document.querySelector('main > section.view.active').id);
        assert.equal(await scrollPanel(page, 600), 600, from);
        await page.click(`.rail .nav-item[data-view="${id}"]`);
        assert.equal((await panelState(page)).scrollTop, 0, `${from} -> ${id}`);
      }
      // Switching manual times redraws the Today settings under the user's pointer: nothing moves,
      // and neither does a click on the screen already shown.
      await scrollPanel(page, 600);
      await page.evaluate(() => setManual(true));
      await page.click('.rail .nav-item[data-view="home"]');
      assert.equal((await panelState(page)).scrollTop, 600);
    } finally { await close(); }
  });

  it('brings the surah being opened into the list\'s view (a bookmark, the reading position, a search result, a verse of References); a narrow window does not move', async () => {
    const wide = await open({ storage: { lumara_bm: JSON.stringify([{ s: 50, a: 3, label: 'Qaf' }]) } });
    try {
      const { page, errors } = wide;
      await scrollPanel(page, 10000);
      // A bookmark opened in the reader.
      await page.click('.rail .nav-item[data-view="bookmarks"]');
      await page.click('#bmList .row >> nth=0');
      await listFilled(page, 114);
      let s = await panelState(page);
      assert.deepEqual(s.marked, ['s50']);
      assert.ok(s.seen.includes('s50'), JSON.stringify(s));
      // Back from Today (its settings scrolled), the list shows where the reader is.
      await page.click('.rail .nav-item[data-view="home"]');
      await scrollPanel(page, 10000);
      await page.click('.rail .nav-item[data-view="quran"]');
      await listFilled(page, 114);
      s = await panelState(page);
      assert.deepEqual(s.marked, ['s50']);
      assert.ok(s.seen.includes('s50'), JSON.stringify(s));
      // A search result near the top of the list, then a verse from References far down it.
      await page.evaluate(() => goAyah(2, 255, '', '', 0));
      s = await panelState(page);
      assert.deepEqual([s.marked, s.scrollTop, s.first], [['s2'], 0, 's1']);
      await page.evaluate(() => { showView('refer'); showView('quran'); goAyah(110, 1, '', '', 0); });
      await listFilled(page, 114);
      s = await panelState(page);
      assert.deepEqual(s.marked, ['s110']);
      assert.ok(s.seen.includes('s110'), JSON.stringify(s));
      // A row tapped in view stays where it is.
      const before = s.scrollTop;
      await page.click('#browseList .b-row[data-key="s108"]');
      s = await panelState(page);
      assert.deepEqual([s.marked, s.scrollTop], [['s108'], before]);
      assert.deepEqual(errors, []);
    } finally { await wide.close(); }

    // In a narrow window the panel flows below the screen: a surah opened from elsewhere does not move
    // the page; a row tapped in the list brings the reader, far above it, into view.
    const narrow = await open({ viewport: { width: 600, height: 700 } });
    try {
      const { page } = narrow;
      await page.click('#mnav .mtab[data-view="quran"]');
      await listFilled(page, 114);
      // The list is reached by scrolling the page down to the panel.
      const y = await page.evaluate(() => {
        window.scrollTo(0, document.querySelector('.panel').getBoundingClientRect().top + window.scrollY);
        return window.scrollY;
      });
      assert.ok(y > 0);
      await page.evaluate(() => goAyah(100, 1, '', '', 0));
      assert.deepEqual(await page.evaluate(() => [window.scrollY, document.querySelector('.panel').scrollTop]), [y, 0]);
      await page.click('#browseList .b-row[data-key="s3"]');
      assert.deepEqual((await panelState(page)).marked, ['s3']);
      const readerShown = () => page.evaluate(() => {
        const r = document.getElementById('quranReader').getBoundingClientRect();
        return { top: Math.round(r.top), bottom: Math.round(r.bottom), scrollY: Math.round(window.scrollY), height: innerHeight };
      });
      // Near the window's top and whole (Chromium's scroll anchoring may shift the end of the smooth
      // scroll by a few pixels while the surah is drawn into the reader).
      try {
        await until(page, () => {
          const r = document.getElementById('quranReader').getBoundingClientRect();
          return r.top >= 0 && r.top <= 30 && r.bottom <= innerHeight;
        }, undefined, 10000);
      } catch (e) {
        assert.fail(`the reader is not brought into view: ${JSON.stringify(await readerShown())}`);
      }
      assert.equal(await page.evaluate(() => document.querySelector('.panel').scrollTop), 0);
    } finally { await narrow.close(); }
  });
});
