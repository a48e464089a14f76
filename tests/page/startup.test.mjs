// Start-up: the steps of init in order, what waits for what, the host requests at start, the
// one-second tick, the "adhan-fire" subscription and the credential-store naming.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, until } from './lib/harness.mjs';

// Wraps the functions that start-up calls so that every call is recorded in order, with the bridge
// commands interleaved.
const TRACE = `
window.__trace = [];
['reciterName', 'updateBmBadge', 'renderDuas', 'initDhikr', 'updatePanel', 'initKeyState', 'setAutoIcon',
 'loadTheme', 'renderHeroDates', 'initCity', 'updateQibla', 'syncAppPrefs', 'ensureNotifPermission',
 'initQuranFont', 'initScript', 'migrateRefCache', 'initQuranLocal', 'initHadithLocal', 'hydratePersisted',
 'initEdition', 'loadDailyVerse', 'tick', 'playBismillahOnce', 'fireAzan'].forEach(function (n) {
  var f = window[n];
  window[n] = function () {
    __trace.push(arguments.length ? n + '(' + Array.prototype.map.call(arguments, String).join(',') + ')' : n);
    return f.apply(this, arguments);
  };
});
if (window.__SHELL__ && __SHELL__.core) {
  var inv = __SHELL__.core.invoke;
  __SHELL__.core.invoke = function (c, a) { __trace.push('> ' + c); return inv.call(this, c, a); };
}
if (window.__SHELL__ && __SHELL__.event) {
  var lis = __SHELL__.event.listen;
  __SHELL__.event.listen = function (n, h) { __trace.push('> listen ' + n); return lis.call(this, n, h); };
}`;

// A first start: without a saved location step 8 only starts the location lookup (an outside request).
const STRAIGHT_THROUGH = [
  'reciterName', 'updateBmBadge', 'renderDuas', 'initDhikr', 'updatePanel(home)', 'initKeyState', '> has_api_key', 'setAutoIcon',
  'loadTheme', 'renderHeroDates', 'initCity', 'updateQibla',
  'syncAppPrefs', '> set_autostart', '> set_close_to_tray', 'ensureNotifPermission',
  'initQuranFont', 'initScript', 'migrateRefCache',
  'initQuranLocal', '> quran_ready', 'initHadithLocal', '> hadith_ready', 'hydratePersisted', '> kv_all',
  'tick', '> listen adhan-fire', 'playBismillahOnce',
];
// With a saved location step 8 asks the host for the day's times at once.
const SAVED_CITY = JSON.stringify({ name: 'Cairo', lat: 30.04, lon: 31.24 });
const STRAIGHT_THROUGH_SAVED = STRAIGHT_THROUGH.flatMap((x) => (x === 'initCity' ? [x, '> prayer_times'] : [x]));
// Restored values are applied again (theme, Qur'an font, pickers); the verse of the day then asks the
// host for its surah.
const AFTER_RESTORE = ['updateBmBadge', 'setAutoIcon', 'renderDuas', 'loadTheme', 'initQuranFont', 'initScript',
  'initEdition', 'reciterName', 'loadDailyVerse', '> quran_surah'];


describe('start-up', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('runs its steps in order, and the restore continuation after the restore and the Qur\'an probe', async () => {
    // The day's times are held back, so that drawing them and the schedule they hand over stay out of
    // the trace.
    const { page, errors, close } = await h.open({
      bridge: 'stub', instrument: TRACE, storage: { lumara_city: SAVED_CITY },
      answers: {
        quran_ready: { ok: true, hold: true }, hadith_ready: { ok: true, hold: true }, kv_all: { ok: [], hold: true },
        prayer_times: { err: 'held', hold: true },
      },
    });
    try {
      // Straight through: every step, every request sent, nothing waited for.
      const first = await page.evaluate(() => __trace.filter((x, i) => x !== 'tick' || __trace.indexOf('tick') === i));
      assert.deepEqual(first, STRAIGHT_THROUGH_SAVED);
      // The restore alone is not enough ...
      await page.evaluate(() => __release('kv_all'));
      await page.waitForTimeout(100);
      assert.equal(await page.evaluate(() => __trace.includes('loadDailyVerse')), false);
      // ... the Qur'an probe completes the pair; the hadith probe is still out.
      await page.evaluate(() => __release('quran_ready'));
      await until(page, () => __trace.includes('loadDailyVerse'));
      const r = await page.evaluate(() => ({ q: QURAN_LOCAL, hd: HADITH_LOCAL, t: __trace.filter((x) => x !== 'tick') }));
      assert.equal(r.q, true, 'the Qur\'an probe answered before the continuation');
      assert.equal(r.hd, false, 'nothing waits for the hadith probe');
      assert.deepEqual(r.t.slice(STRAIGHT_THROUGH_SAVED.length - 1), AFTER_RESTORE);
      await page.evaluate(() => __release('hadith_ready'));
      await until(page, () => HADITH_LOCAL === true);
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });

  it('waits for a slow restore as for a slow probe', async () => {
    const { page, close } = await h.open({
      bridge: 'stub', instrument: TRACE,
      answers: { kv_all: { ok: [{ key: 'lumara_bm', value: '[{"s":1,"a":2}]' }], hold: true } },
    });
    try {
      await page.waitForTimeout(200);
      assert.equal(await page.evaluate(() => __trace.includes('loadDailyVerse')), false);
      assert.equal(await page.textContent('#bmBadge'), '0');
      await page.evaluate(() => __release('kv_all'));
      await until(page, () => __trace.includes('loadDailyVerse'));
      assert.equal(await page.textContent('#bmBadge'), '1');
    } finally { await close(); }
  });

  it('ticks at once and then every second', async () => {
    const { page, close } = await h.open({
      clock: '2025-06-10T09:00:00Z',
      instrument: 'window.__tickTimes = []; var __tick0 = window.tick; window.tick = function () { __tickTimes.push(Date.now()); return __tick0(); };',
    });
    try {
      const ticks = () => page.evaluate(() => __tickTimes.slice());
      const t0 = Date.parse('2025-06-10T09:00:00Z');
      assert.deepEqual(await ticks(), [t0], 'the first tick runs during start-up');
      await page.clock.runFor(999);
      assert.deepEqual(await ticks(), [t0], 'no second tick before a second has passed');
      await page.clock.runFor(3001);
      assert.deepEqual(await ticks(), [t0, t0 + 1000, t0 + 2000, t0 + 3000, t0 + 4000]);
    } finally { await close(); }
  });

  it('runs the alert routine on each "adhan-fire" event', async () => {
    const { page, close } = await h.open({ bridge: 'stub', instrument: TRACE });
    try {
      await page.evaluate(() => { __fireEvent('adhan-fire', 'Dhuhr'); __fireEvent('adhan-fire', 'Asr'); });
      const fired = await page.evaluate(() => __trace.filter((x) => x.startsWith('fireAzan')));
      assert.deepEqual(fired, ['fireAzan(false)', 'fireAzan(false)']);
    } finally { await close(); }
  });

  it('goes on when the subscription is refused or a step throws', async () => {
    const { page, errors, close } = await h.open({
      bridge: 'stub', listenFails: true,
      instrument: `${TRACE}\nwindow.initCity = function () { __trace.push('initCity'); throw new Error('no location today'); };`,
    });
    try {
      await until(page, () => __trace.includes('loadDailyVerse'));
      const t = await page.evaluate(() => __trace);
      for (const step of ['updateQibla', 'syncAppPrefs', 'tick', 'playBismillahOnce']) assert.ok(t.includes(step), step);
      assert.ok(errors.some((e) => e.includes('no location today')));
      assert.ok(!errors.some((e) => e.includes('listen refused')), 'a refused subscription is ignored silently');
    } finally { await close(); }
  });

  it('sends nothing outside the host and runs the continuation at once', async () => {
    const { page, close } = await h.open({ instrument: TRACE });
    try {
      await until(page, () => __trace.includes('loadDailyVerse'));
      const t = await page.evaluate(() => __trace.filter((x) => x !== 'tick'));
      assert.deepEqual(t, STRAIGHT_THROUGH.filter((x) => !x.startsWith('> ') && x !== 'tick').concat(AFTER_RESTORE.filter((x) => !x.startsWith('> '))));
    } finally { await close(); }
  });

  it('fills the rail\'s reciter picker and shows the reciter, again after the restore', async () => {
    const reciters = `RECITERS = [{ id: 'r1_128', name: 'First Reciter' }, { id: 'r2_64', name: 'Second <Reciter>' }];`;
    const { page, close } = await h.open({
      bridge: 'stub', instrument: reciters,
      answers: { kv_all: { ok: [{ key: 'lumara_reciter', value: 'r2_64' }], hold: true } },
    });
    try {
      const before = await page.evaluate(() => ({
        options: [...document.querySelectorAll('#reciterSel option')].map((o) => [o.value, o.textContent]),
        value: document.getElementById('reciterSel').value, label: document.getElementById('pReciter').textContent,
      }));
      assert.deepEqual(before, {
        options: [['r1_128', 'First Reciter'], ['r2_64', 'Second <Reciter>']], value: 'r1_128', label: 'First Reciter',
      });
      await page.evaluate(() => __release('kv_all'));
      await until(page, () => document.getElementById('pReciter').textContent === 'Second <Reciter>');
      assert.equal(await page.evaluate(() => document.getElementById('reciterSel').value), 'r2_64');
    } finally { await close(); }
  });
});

describe('start-up after the web view\'s storage was lost', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('shows the settings restored from the host in the pickers and applies the font and theme in this run', async () => {
    const restored = {
      lumara_qfont: "'Lateef',serif", lumara_script: 'indopak', lumara_readmode: 'page',
      lumara_ai_model: 'claude-haiku-4-5', lumara_tafsir: '817', lumara_theme: 'light',
    };
    const { page, errors, close } = await h.open({
      bridge: 'stub', answers: { kv_all: { ok: Object.entries(restored).map(([key, value]) => ({ key, value })), hold: true } },
    });
    const shown = () => page.evaluate(() => ({
      qfont: getComputedStyle(document.documentElement).getPropertyValue('--qfont').trim(),
      font: document.getElementById('qFontSel').value,
      script: document.getElementById('qScriptSel').value,
      view: document.getElementById('qViewSel').value,
      model: document.getElementById('aiModelSel').value,
      tafsir: document.getElementById('aiTafsirSel').value,
      light: document.documentElement.classList.contains('light'),
    }));
    try {
      const defaults = { qfont: "'Amiri Quran','Scheherazade New','Amiri',serif", font: "'Amiri Quran','Scheherazade New','Amiri',serif", script: 'uthmani', view: 'verse', model: 'claude-opus-4-8', tafsir: '169', light: false };
      assert.deepEqual(await shown(), defaults);
      await page.evaluate(() => { __calls.length = 0; __release('kv_all'); });
      await until(page, () => document.getElementById('qScriptSel').value === 'indopak');
      assert.deepEqual(await shown(), { qfont: "'Lateef',serif", font: "'Lateef',serif", script: 'indopak', view: 'page', model: 'claude-haiku-4-5', tafsir: '817', light: true });
      // The reader opened now uses them, and applying them wrote nothing back to the host.
      await page.evaluate(() => showView('quran'));
      assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('#quranReader')).getPropertyValue('--qfont').trim()), "'Lateef',serif");
      assert.deepEqual(await page.evaluate(() => __calls.filter((c) => c.cmd === 'kv_set')), []);
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });
});

describe('a restore that lands after the timetable was drawn', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  const HOST_TIMES = { Fajr: '03:11', Sunrise: '04:50', Dhuhr: '11:12', Asr: '14:13', Maghrib: '17:14', Isha: '18:15' };
  const TYPED = { Fajr: '04:31', Dhuhr: '12:02', Asr: '15:33', Maghrib: '18:44', Isha: '20:15' };
  const shown = (page) => page.evaluate(() => ({
    times: [...document.querySelectorAll('#timeline .p-time')].map((e) => e.textContent),
    manual: [...document.querySelectorAll('#panelBody .prow')].find((r) => r.textContent === 'Set times manually').querySelector('input').checked,
    boxes: [...document.querySelectorAll('#panelBody input[data-prayer]')].map((e) => e.value),
    light: document.getElementById('themeSw').checked,
  }));

  it('draws the timetable and the Today settings again from the restored values, and hands the host their schedule', async () => {
    // No place can be found (offline, no device position): the fallback's times come from the host
    // before the host's copy of the settings does.
    const rows = [
      { key: 'lumara_manual', value: '1' }, { key: 'lumara_times', value: JSON.stringify(TYPED) },
      { key: 'lumara_azan_enable', value: '0' }, { key: 'lumara_theme', value: 'light' },
    ];
    const { page, errors, close } = await h.open({
      bridge: 'stub', answers: { kv_all: { ok: rows, hold: true }, prayer_times: { ok: HOST_TIMES } },
    });
    try {
      const hostShown = await page.evaluate((t) => ['Fajr', 'Dhuhr', 'Asr', 'Maghrib', 'Isha'].map((p) => to12(t[p])), HOST_TIMES);
      await until(page, (w) => JSON.stringify([...document.querySelectorAll('#timeline .p-time')].map((e) => e.textContent)) === JSON.stringify(w), hostShown);
      assert.deepEqual(await shown(page), { times: hostShown, manual: false, boxes: [], light: false });
      await page.evaluate(() => { __calls.length = 0; __release('kv_all'); });
      const typed = Object.values(TYPED);
      const typedShown = await page.evaluate((t) => t.map(to12), typed);
      await until(page, (w) => JSON.stringify([...document.querySelectorAll('#timeline .p-time')].map((e) => e.textContent)) === JSON.stringify(w), typedShown);
      await until(page, () => document.querySelectorAll('#panelBody input[data-prayer]').length === 5);
      assert.deepEqual(await shown(page), { times: typedShown, manual: true, boxes: typed, light: true });
      const sent = await page.evaluate(() => __calls.map((c) => c.cmd));
      assert.deepEqual(sent.filter((c) => c === 'reschedule_adhans' || c === 'kv_set'), ['reschedule_adhans'], 'the schedule follows; nothing is mirrored back');
      assert.deepEqual(await page.evaluate(() => __calls.find((c) => c.cmd === 'reschedule_adhans').args), { slots: [] });
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });
});

describe('credential-store naming', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  // The References key row arrives with that screen; a stand-in carries the element's id and text.
  const store = `(function () { var s = document.createElement('span'); s.id = 'aiKeyStore';
    s.textContent = 'your system credential store'; document.body.appendChild(s); })();`;
  const cases = [
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko)', 'macOS Keychain'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Edg/126.0', 'Windows Credential Manager'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)', 'your system credential store'],
  ];
  for (const [ua, expected] of cases) {
    it(`names "${expected}" for ${ua.slice(13, 40)}…`, async () => {
      const { page, close } = await h.open({ userAgent: ua, instrument: store });
      try {
        assert.equal(await page.textContent('#aiKeyStore'), expected);
      } finally { await close(); }
    });
  }
});
