// The bridge guard, the persisted keys with their mirror and restore, the theme and the Qur'an font.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, until } from './lib/harness.mjs';

const PERSIST = [
  'lumara_bm', 'lumara_hadith_bm', 'lumara_dua_bm', 'lumara_qsched', 'lumara_reciter', 'lumara_adhan',
  'lumara_autoplay', 'lumara_postadhan', 'lumara_method', 'lumara_method_set', 'lumara_school',
  'lumara_school_set', 'lumara_tafsir', 'lumara_qfont', 'lumara_script', 'lumara_readmode',
  'lumara_translation', 'lumara_ai_model', 'lumara_azan_mode', 'lumara_azan_enable', 'lumara_manual',
  'lumara_times', 'lumara_bismillah', 'lumara_theme',
];
const LOCAL_ONLY = [
  'lumara_city', 'lumara_firedFor', 'lumara_autostart', 'lumara_closetray', 'lumara_today_collapsed',
  'lumara_ai_key', 'lumara_ref_cache', 'lumara_ref_migrated', 'lumara_qsched_last',
];

const kvSets = (page) => page.evaluate(() => __calls.filter((c) => c.cmd === 'kv_set').map((c) => c.args));
// After kv_all was sent, a page timer queued behind the stub's answer runs once the restore is done.
const settled = (page) => until(page, () => window.__calls && __calls.some((c) => c.cmd === 'kv_all'))
  .then(() => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 20))));

describe('storage keys and mirroring', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('lists the 24 persisted keys among the 33 local keys and one session flag', async () => {
    const { page, close } = await h.open();
    try {
      const t = await page.evaluate(() => ({ persist: PERSIST_KEYS, keys: STORAGE_KEYS }));
      assert.deepEqual(t.persist, PERSIST);
      const local = Object.keys(t.keys).filter((k) => t.keys[k] === 'local');
      const session = Object.keys(t.keys).filter((k) => t.keys[k] === 'session');
      assert.equal(local.length, 33);
      assert.deepEqual(session, ['lumara_bismillah_played']);
      assert.deepEqual([...local].sort(), [...PERSIST, ...LOCAL_ONLY].sort());
    } finally { await close(); }
  });

  it('mirrors each persisted key with exactly one kv_set of its current text, and no other key', async () => {
    const { page, errors, close } = await h.open({ bridge: 'stub' });
    try {
      await settled(page);
      await page.evaluate(() => { __calls.length = 0; });
      const sent = await page.evaluate(async ([persist, localOnly]) => {
        const out = {};
        for (const k of [...persist, ...localOnly]) {
          __calls.length = 0;
          localStorage.setItem(k, `value of ${k} «ü»`);
          mirror(k);
          await new Promise((r) => setTimeout(r, 0));
          // Only the store's calls count: the page's own start-up calls (the adhan schedule) may still
          // arrive on a loaded machine.
          out[k] = __calls.filter((c) => c.cmd === 'kv_set').map((c) => c.args);
        }
        return out;
      }, [PERSIST, LOCAL_ONLY]);
      for (const k of PERSIST) assert.deepEqual(sent[k], [{ key: k, value: `value of ${k} «ü»` }], k);
      for (const k of LOCAL_ONLY) assert.deepEqual(sent[k], [], `${k} has no host copy`);
      // A key without a local value is sent as the empty text.
      await page.evaluate(() => { __calls.length = 0; localStorage.removeItem('lumara_bm'); mirror('lumara_bm'); });
      assert.deepEqual(await kvSets(page), [{ key: 'lumara_bm', value: '' }]);
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });

  it('drops a failed kv_set without a retry, a message or an unhandled rejection', async () => {
    const { page, errors, close } = await h.open({ bridge: 'stub', answers: { kv_set: { err: 'kv DB unavailable' } } });
    try {
      await settled(page);
      const r = await page.evaluate(async () => {
        __calls.length = 0;
        const ret = setThemeMode(true);
        await new Promise((res) => setTimeout(res, 100));
        // Only the store's calls count: the page's own start-up calls may still arrive on a loaded machine.
        const sets = __calls.filter((c) => c.cmd === 'kv_set').map((c) => c.args);
        return { ret, sets, theme: localStorage.getItem('lumara_theme'), cls: document.documentElement.className };
      });
      assert.deepEqual(r, { ret: undefined, sets: [{ key: 'lumara_theme', value: 'light' }], theme: 'light', cls: 'light' });
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });

  it('mirrors the frame\'s own persisted writes and nothing for the Today panel form', async () => {
    const { page, close } = await h.open({ bridge: 'stub' });
    try {
      await settled(page);
      await page.evaluate(() => { __calls.length = 0; });
      await page.evaluate(() => { saveToday(); editToday(); });
      assert.deepEqual(await kvSets(page), [], 'lumara_today_collapsed has no host copy');
      assert.equal(await page.evaluate(() => localStorage.getItem('lumara_today_collapsed')), '0');
      await page.evaluate(() => setQuranFont("'Lateef',serif"));
      assert.deepEqual(await kvSets(page), [{ key: 'lumara_qfont', value: "'Lateef',serif" }]);
    } finally { await close(); }
  });
});

describe('restore from the host', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('lets a non-empty host value win and ignores empty, foreign and malformed rows', async () => {
    const rows = [
      { key: 'lumara_theme', value: 'light' },
      { key: 'lumara_reciter', value: '' },
      { key: 'lumara_translation', value: null },
      { key: 'lumara_city', value: '{"name":"Elsewhere","lat":1,"lon":2}' },
      { key: 'lumara_ai_key', value: 'sk-from-host' },
      { key: 'other_app_key', value: 'x' },
      { key: 'lumara_bm', value: '[{"s":1,"a":1},{"s":2,"a":255}]' },
      { key: 'lumara_method', value: 5 },
      { key: 7, value: 'x' },
      null,
      'lumara_script',
    ];
    const { page, errors, close } = await h.open({
      bridge: 'stub',
      answers: { kv_all: { ok: rows } },
      storage: { lumara_theme: 'dark', lumara_reciter: 'local_reciter', lumara_translation: 'Brenwick', lumara_method: '2', lumara_school: '1' },
    });
    try {
      await settled(page);
      const ls = await page.evaluate(() => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)])));
      assert.deepEqual(ls, {
        lumara_theme: 'light',
        lumara_reciter: 'local_reciter',
        lumara_translation: 'Brenwick',
        lumara_method: '2',
        lumara_school: '1',
        lumara_bm: '[{"s":1,"a":1},{"s":2,"a":255}]',
        // Start-up's one-time hand-over of saved readings marks itself done (not a persisted key).
        lumara_ref_migrated: '1',
      });
      assert.deepEqual(await kvSets(page), [], 'the restore writes without mirroring');
      // The continuation after the restore shows restored values (the badge counts verse bookmarks).
      await until(page, () => document.getElementById('bmBadge').textContent === '2');
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });

  for (const [name, answer] of [
    ['a rejected kv_all', { err: 'kv DB unavailable' }],
    ['a kv_all answer that is no list', { ok: { lumara_theme: 'light' } }],
    ['a kv_all answer of null', { ok: null }],
  ]) {
    it(`restores nothing after ${name} and start-up goes on`, async () => {
      const { page, errors, close } = await h.open({
        bridge: 'stub', answers: { kv_all: answer }, storage: { lumara_theme: 'dark', lumara_bm: '[{"s":3,"a":4}]' },
        instrument: 'window.__daily = 0; window.loadDailyVerse = function () { __daily++; };',
      });
      try {
        await until(page, () => window.__daily === 1);
        assert.equal(await page.evaluate(() => localStorage.getItem('lumara_theme')), 'dark');
        assert.equal(await page.textContent('#bmBadge'), '1');
        assert.deepEqual(errors, []);
      } finally { await close(); }
    });
  }

  it('brings mirrored settings back after the page\'s storage is lost', async () => {
    const kv = {};
    const first = await h.open({ bridge: 'stub', kv });
    let table;
    try {
      await settled(first.page);
      await first.page.click('#themeBtn');
      await first.page.evaluate(() => {
        localStorage.setItem('lumara_bm', '[{"s":2,"a":255,"label":"Al-Baqara"}]');
        mirror('lumara_bm');
        localStorage.setItem('lumara_city', '{"name":"Here"}');
      });
      table = await first.page.evaluate(() => __kvTable());
    } finally { await first.close(); }
    assert.deepEqual(table, { lumara_theme: 'light', lumara_bm: '[{"s":2,"a":255,"label":"Al-Baqara"}]' });
    // A new web-view profile: empty local storage, the host's table kept.
    const second = await h.open({ bridge: 'stub', kv: table });
    try {
      await until(second.page, () => document.getElementById('bmBadge').textContent === '1');
      const ls = await second.page.evaluate(() => [localStorage.getItem('lumara_theme'), localStorage.getItem('lumara_bm'), localStorage.getItem('lumara_city')]);
      assert.deepEqual(ls, ['light', '[{"s":2,"a":255,"label":"Al-Baqara"}]', null]);
    } finally { await second.close(); }
  });
});

describe('restore while the host\'s store is held by another process', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  // The key/value commands fail like a held "searches.db" until the test sets __storeDown false.
  const STORE_DOWN = `window.__storeDown = true;
(function () {
  var invoke = __SHELL__.core.invoke;
  __SHELL__.core.invoke = function (c, a) {
    if (__storeDown && c.indexOf('kv_') === 0) { __calls.push({ cmd: c, args: a, down: true }); return Promise.reject('database is locked'); }
    return invoke.call(this, c, a);
  };
})();`;
  const kvAlls = (page) => page.evaluate(() => __calls.filter((c) => c.cmd === 'kv_all').length);

  it('takes the host\'s settings once the store answers, keeping what was written meanwhile', async () => {
    const { page, errors, close } = await h.open({
      bridge: 'stub', clock: '2025-06-10T09:00:00Z', instrument: STORE_DOWN,
      kv: { lumara_bm: '[{"s":1,"a":2}]', lumara_theme: 'light', lumara_autoplay: '0', lumara_reciter: 'r2' },
    });
    try {
      await page.clock.runFor(100);
      assert.equal(await kvAlls(page), 1);
      assert.equal(await page.textContent('#bmBadge'), '0', 'defaults while the store is held');
      // The user turns autoplay on meanwhile: kept here, its mirror refused.
      await page.evaluate(() => toggleAutoplay());
      // Still held: tried again, less and less often (2, 4, 8, then every 15 s).
      await page.clock.runFor(30000);
      assert.equal(await kvAlls(page), 5);
      assert.equal(await page.textContent('#bmBadge'), '0');
      // The other process lets go.
      await page.evaluate(() => { __storeDown = false; });
      await page.clock.runFor(15000);
      await until(page, () => document.getElementById('bmBadge').textContent === '1');
      const r = await page.evaluate(() => ({
        theme: document.documentElement.className, reciter: localStorage.getItem('lumara_reciter'),
        autoplay: localStorage.getItem('lumara_autoplay'), table: __kvTable(),
      }));
      assert.equal(r.theme, 'light', 'the restored theme is applied at once');
      assert.equal(r.reciter, 'r2');
      assert.equal(r.autoplay, '1', 'a setting written meanwhile keeps its local value');
      assert.equal(r.table.lumara_autoplay, '1', '... and the host gets it again');
      // Restored once: no more tries.
      const tries = await kvAlls(page);
      await page.clock.runFor(60000);
      assert.equal(await kvAlls(page), tries);
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });

  it('does not ask again after a restore that the host answered', async () => {
    const { page, close } = await h.open({ bridge: 'stub', clock: '2025-06-10T09:00:00Z', answers: { kv_all: { ok: [] } } });
    try {
      await page.clock.runFor(60000);
      assert.equal(await kvAlls(page), 1);
    } finally { await close(); }
  });
});

describe('outside the host', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('sends nothing, even to a bridge that appears after the script started', async () => {
    const { page, errors, close } = await h.open({ instrument: 'window.__loadDaily = 0; window.loadDailyVerse = function () { __loadDaily++; };' });
    try {
      await until(page, () => window.__loadDaily === 1);
      const r = await page.evaluate(async () => {
        const calls = [];
        window.__SHELL__ = { core: { invoke: (c, a) => { calls.push(c); return Promise.resolve(null); } }, event: { listen: () => calls.push('listen') } };
        toggleTheme();
        toggleTheme();
        setQuranFont("'Lateef',serif");
        mirror('lumara_bm');
        const restored = await hydratePersisted();
        await initQuranLocal();
        await initHadithLocal();
        ['quran', 'refer', 'schedule', 'home'].forEach(showView);
        return { calls, IN_SHELL, QURAN_LOCAL, HADITH_LOCAL, restored, theme: localStorage.getItem('lumara_theme') };
      });
      assert.deepEqual(r, { calls: [], IN_SHELL: false, QURAN_LOCAL: false, HADITH_LOCAL: false, restored: undefined, theme: 'dark' });
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });

  it('skips a bridge whose core member is missing', async () => {
    const { page, errors, close } = await h.open({ bridge: 'stub', members: ['event'] });
    try {
      await page.waitForTimeout(200);
      const r = await page.evaluate(async () => {
        toggleTheme();
        mirror('lumara_theme');
        await hydratePersisted();
        return { IN_SHELL, QURAN_LOCAL, calls: __calls };
      });
      assert.deepEqual(r, { IN_SHELL: true, QURAN_LOCAL: false, calls: [{ listen: 'adhan-fire' }] });
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });
});

describe('readiness probes', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  const cases = [
    ['true', { ok: true }, true],
    ['false', { ok: false }, false],
    ['a rejection', { err: "Qur'an DB unavailable" }, false],
    ['a non-boolean', { ok: 'yes' }, false],
  ];
  for (const [name, answer, expected] of cases) {
    it(`sets the flags from ${name}`, async () => {
      const { page, close } = await h.open({ bridge: 'stub', answers: { quran_ready: answer, hadith_ready: answer } });
      try {
        await settled(page);
        const r = await page.evaluate(() => ({ q: QURAN_LOCAL, hd: HADITH_LOCAL, calls: __calls.filter((c) => c.cmd && c.cmd.endsWith('_ready')) }));
        assert.equal(r.q, expected);
        assert.equal(r.hd, expected);
        assert.deepEqual(r.calls, [{ cmd: 'quran_ready', args: {} }, { cmd: 'hadith_ready', args: {} }]);
      } finally { await close(); }
    });
  }

  it('keeps the flags false until the answer arrives', async () => {
    const { page, close } = await h.open({ bridge: 'stub', answers: { quran_ready: { ok: true, hold: true }, hadith_ready: { ok: true, hold: true } } });
    try {
      await page.waitForTimeout(100);
      assert.deepEqual(await page.evaluate(() => [QURAN_LOCAL, HADITH_LOCAL]), [false, false]);
      await page.evaluate(() => __release('hadith_ready'));
      await until(page, () => HADITH_LOCAL);
      assert.equal(await page.evaluate(() => QURAN_LOCAL), false);
      await page.evaluate(() => __release('quran_ready'));
      await until(page, () => QURAN_LOCAL);
    } finally { await close(); }
  });
});

describe('theme and Qur\'an font', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  const palette = (page) => page.evaluate(() => {
    const cs = getComputedStyle(document.documentElement);
    const v = (n) => cs.getPropertyValue(n).trim();
    return {
      cls: document.documentElement.className, abyss: v('--abyss'), surface: v('--surface'), gold: v('--gold'),
      parchment: v('--parchment'), teal: v('--teal'), danger: v('--danger'), qfont: v('--qfont'),
      bodyBg: getComputedStyle(document.body).backgroundColor,
      icon: document.querySelector('#themeBtn svg path').getAttribute('d').slice(0, 12),
      iconShape: document.querySelector('#themeBtn svg circle') ? 'sun' : 'moon',
    };
  });

  it('starts dark, and two presses go light and back, mirrored each time', async () => {
    const { page, close } = await h.open({ bridge: 'stub' });
    try {
      await settled(page);
      await page.evaluate(() => { __calls.length = 0; });
      const dark = await palette(page);
      assert.deepEqual([dark.cls, dark.abyss, dark.surface, dark.gold, dark.parchment, dark.teal, dark.danger, dark.iconShape],
        ['', '#0A1512', '#0F211C', '#C9A24B', '#F0E6C8', '#17B9A6', '#C25B4E', 'sun']);
      assert.equal(dark.qfont, "'Amiri Quran','Scheherazade New','Amiri',serif");
      assert.equal(dark.bodyBg, 'rgb(10, 21, 18)');
      await page.click('#themeBtn');
      const light = await palette(page);
      assert.deepEqual([light.cls, light.abyss, light.surface, light.gold, light.parchment, light.teal, light.danger, light.iconShape],
        ['light', '#EFE7D1', '#F8F2E1', '#9A7B2E', '#17251F', '#0E7D70', '#C25B4E', 'moon']);
      assert.equal(light.qfont, dark.qfont);
      assert.equal(light.bodyBg, 'rgb(239, 231, 209)');
      // The rail entries' colours change by transition: read them once every transition has run.
      await page.waitForFunction(() => !document.getAnimations().some((a) => a instanceof CSSTransition && a.playState === 'running'));
      assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.head h1')).color), 'rgb(22, 36, 30)', 'main text tone');
      assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.nav-item.active')).color), 'rgb(138, 109, 36)', 'accent tone');
      await page.click('#themeBtn');
      assert.equal((await palette(page)).cls, '');
      assert.equal(await page.evaluate(() => localStorage.getItem('lumara_theme')), 'dark');
      assert.deepEqual(await kvSets(page), [{ key: 'lumara_theme', value: 'light' }, { key: 'lumara_theme', value: 'dark' }]);
      assert.deepEqual(await page.evaluate(() => { setThemeMode(true); return [document.documentElement.className, localStorage.getItem('lumara_theme')]; }), ['light', 'light']);
    } finally { await close(); }
  });

  it('applies the stored theme at start, and anything but "light" as dark', async () => {
    for (const [stored, cls] of [['light', 'light'], ['dark', ''], ['<img src=x onerror=alert(1)>', ''], ['LIGHT', '']]) {
      const { page, close } = await h.open({ storage: { lumara_theme: stored } });
      try {
        assert.equal(await page.evaluate(() => document.documentElement.className), cls, `stored ${stored}`);
      } finally { await close(); }
    }
  });

  it('applies a stored font list, also one the picker does not offer, and refuses anything else', async () => {
    // The Qur'an screen's own font picker; a list it does not offer leaves its first option chosen.
    const cases = [
      ["'Lateef',serif", "'Lateef',serif", 4],
      ["'Noto Sans Arabic',sans-serif", "'Noto Sans Arabic',sans-serif", 0],
      ["serif; } body { display: none", "'Amiri Quran','Scheherazade New','Amiri',serif", 0],
      ['url(https://example.com/x)', "'Amiri Quran','Scheherazade New','Amiri',serif", 0],
    ];
    for (const [stored, expected, selected] of cases) {
      const { page, close } = await h.open({ storage: { lumara_qfont: stored } });
      try {
        const r = await page.evaluate(() => [getComputedStyle(document.documentElement).getPropertyValue('--qfont').trim(), document.getElementById('qFontSel').selectedIndex]);
        assert.deepEqual(r, [expected, selected], stored);
      } finally { await close(); }
    }
  });
});
