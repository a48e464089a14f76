// The Today settings in the right panel (full and summary forms), their setters, and the app
// preferences sent to the host.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, at, times, cityJson, until } from './today/support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const T = times('04:10', '12:55', '16:30', '19:57', '21:30');
const NOON = at('2025-06-10T09:00:00Z');
const CITY = cityJson({ name: 'Cairo', lat: 30.04, lon: 31.24, tz: 'Africa/Cairo' });

function open(opts = {}) {
  return openPage(browser, {
    shell: opts.shell !== false, timezoneId: 'Africa/Cairo', time: NOON, viewport: opts.viewport,
    storage: { lumara_city: CITY, ...(opts.storage || {}) }, answers: { prayer_times: { ok: T }, ...(opts.answers || {}) },
  });
}

describe('full form', () => {
  it('holds its groups and controls in order, with the current values chosen', async () => {
    const h = await open({ storage: { lumara_method: '4', lumara_school: '1', lumara_azan_mode: 'notify', lumara_adhan: 'azan3' } });
    try {
      const groups = await h.page.$$eval('#panelBody .ph', (els) => els.map((e) => e.textContent));
      assert.deepEqual(groups, ['Location', 'Calculation', 'Adhan', 'Appearance', 'App']);
      const methods = await h.page.$$eval('#methodSel option', (els) => els.map((e) => e.value));
      assert.deepEqual(methods, ['3', '2', '1', '4', '5', '13', '8', '9', '10', '16', '23', '7', '0', '12', '14', '22', '15', '11', '17', '20', '18', '19', '21']);
      assert.equal(await h.page.inputValue('#methodSel'), '4');
      assert.equal(await h.page.inputValue('#schoolSel'), '1');
      assert.deepEqual(await h.page.$$eval('#azanModeSel option', (els) => els.map((e) => [e.value, e.textContent])),
        [['adhan', 'Full adhan (recite)'], ['beep', 'Beep reminder'], ['notify', 'Notification'], ['silent', 'Silent (visual only)']]);
      assert.equal(await h.page.inputValue('#azanModeSel'), 'notify');
      assert.equal(await h.page.$$eval('#adhanSel option', (els) => els.length), 18);
      assert.equal(await h.page.inputValue('#adhanSel'), 'azan3');
      assert.equal(await h.page.inputValue('#cityInputP'), 'Cairo');
      const text = await h.page.textContent('#panelBody');
      for (const t of ['Use my location', 'Alert at prayer time', '▶ Test alert', '■ Stop', 'Duʿāʾ after adhān',
        'Taʿawwudh + Bismillāh on startup', 'Set times manually', 'Light mode', 'Launch at startup',
        'Keep running in tray when closed', '✓ Save & close settings']) assert.ok(text.includes(t), t);
      assert.equal(await h.page.$$eval('#panelBody input[data-prayer]', (els) => els.length), 0);
    } finally {
      await h.close();
    }
  });

  it('the App group shows only in the host and in a window wider than 900 px', async () => {
    for (const [opts, shows] of [[{ shell: false }, false], [{ viewport: { width: 880, height: 900 } }, false]]) {
      const h = await open(opts);
      try {
        const groups = await h.page.$$eval('#panelBody .ph', (els) => els.map((e) => e.textContent));
        assert.equal(groups.includes('App'), shows, JSON.stringify(opts));
      } finally {
        await h.close();
      }
    }
  });

  it('manual times: the switch shows one box per prayer and a typed time redraws the timetable', async () => {
    const h = await open({ storage: { lumara_times: JSON.stringify({ Fajr: '04:00', Isha: 'junk' }) } });
    try {
      await h.page.click('text=Set times manually >> xpath=.. >> .sl');
      await until(h.page, () => document.querySelectorAll('#panelBody input[data-prayer]').length === 5);
      assert.deepEqual(await h.page.$$eval('#panelBody input[data-prayer]', (els) => els.map((e) => [e.dataset.prayer, e.value, e.placeholder])),
        [['Fajr', '04:00', '--:--'], ['Dhuhr', '', '--:--'], ['Asr', '', '--:--'], ['Maghrib', '', '--:--'], ['Isha', '', '--:--']]);
      assert.equal(await h.page.evaluate(() => localStorage.getItem('lumara_manual')), '1');
      await h.page.fill('#panelBody input[data-prayer=Dhuhr]', '1320');
      await h.page.press('#panelBody input[data-prayer=Dhuhr]', 'Tab');
      await until(h.page, () => document.querySelectorAll('#timeline .p-time')[1].textContent === '1:20 PM');
      assert.equal(JSON.parse(await h.page.evaluate(() => localStorage.getItem('lumara_times'))).Dhuhr, '13:20');
      const sets = (await h.calls('kv_set')).map((c) => c.args.key);
      assert.deepEqual(sets, ['lumara_manual', 'lumara_times']);
    } finally {
      await h.close();
    }
  });
});

describe('manual time boxes', () => {
  it('read typed times as meant, or refuse them and keep the stored time', async () => {
    const h = await open({ storage: { lumara_manual: '1', lumara_times: JSON.stringify({ Fajr: '04:00' }) } });
    try {
      const box = '#panelBody input[data-prayer=Fajr]';
      // typed -> shown and stored ("" clears; null: refused, the stored time stays)
      const cases = [
        ['0510', '05:10'], ['510', '05:10'], ['5:10', '05:10'], [' 05.10 ', '05:10'], ['17:45', '17:45'],
        ['5:10 pm', '17:10'], ['12:05am', '00:05'], ['12 pm', '12:00'], ['7', '07:00'], ['2359', '23:59'],
        ['', ''], ['24:00', null], ['0560', null], ['13 pm', null], ['5:1', null], ['abc', null], ['05:10:00', null],
      ];
      let stored = '04:00';
      for (const [typed, want] of cases) {
        await h.page.fill(box, typed);
        await h.page.dispatchEvent(box, 'change');
        const got = await h.page.evaluate((sel) => {
          const el = document.querySelector(sel);
          return { value: el.value, bad: el.classList.contains('bad'), kept: JSON.parse(localStorage.getItem('lumara_times')).Fajr };
        }, box);
        if (want === null) {
          assert.equal(got.bad, true, typed);
          assert.equal(got.kept, stored, typed);
        } else {
          stored = want;
          assert.deepEqual(got, { value: want, bad: false, kept: want }, typed);
        }
      }
    } finally {
      await h.close();
    }
  });

  it('an empty box shows its placeholder in a muted colour, not the colour of a value', async () => {
    for (const theme of ['dark', 'light']) {
      const h = await open({ storage: { lumara_manual: '1', lumara_theme: theme, lumara_times: JSON.stringify({ Fajr: '04:00' }) } });
      try {
        const [value, placeholder] = await h.page.evaluate(() => {
          const el = document.querySelector('#panelBody input[data-prayer=Dhuhr]');
          return [getComputedStyle(document.querySelector('#panelBody input[data-prayer=Fajr]')).color,
            getComputedStyle(el, '::placeholder').color];
        });
        assert.notEqual(placeholder, value, theme);
      } finally {
        await h.close();
      }
    }
  });
});

describe('appearance', () => {
  it('the "Light mode" switch shows the theme in force, at start and after each change', async () => {
    for (const [stored, on] of [[null, false], ['dark', false], ['light', true]]) {
      const h = await open({ storage: stored ? { lumara_theme: stored } : {} });
      try {
        const state = () => h.page.evaluate(() => [document.getElementById('themeSw').checked, document.documentElement.classList.contains('light')]);
        assert.deepEqual(await state(), [on, on], String(stored));
        await h.page.click('#themeBtn');
        assert.deepEqual(await state(), [!on, !on], String(stored));
        await h.page.click('text=Light mode >> xpath=.. >> .sl');
        assert.deepEqual(await state(), [on, on], String(stored));
      } finally {
        await h.close();
      }
    }
  });
});

describe('summary form', () => {
  it('lists the settings and opens again with "⚙ Edit settings"', async () => {
    for (const [storage, adhan] of [[{}, 'On · Adhān recording 1'], [{ lumara_azan_enable: '0' }, 'Off']]) {
      const h = await open({ storage: { lumara_today_collapsed: '1', lumara_method: '2', ...storage } });
      try {
        await until(h.page, () => document.getElementById('sumCity') && document.getElementById('sumCity').textContent === 'Cairo');
        const rows = await h.page.$$eval('#panelBody .prow', (els) => els.map((e) => [...e.children].map((c) => c.textContent)));
        assert.deepEqual(rows, [['Location', 'Cairo'], ['Method', 'ISNA'], ['Madhab (Asr)', 'Standard'], ['Adhan', adhan]]);
        await h.page.click('text=⚙ Edit settings');
        assert.notEqual(await h.page.$('#methodSel'), null);
      } finally {
        await h.close();
      }
    }
  });
});

describe('setters', () => {
  it('a method or madhab choice is stored with its chosen flag, mirrored in order, and redraws', async () => {
    const h = await open();
    try {
      await until(h.page, () => window.__calls.some((c) => c.cmd === 'prayer_times'));
      await h.clearCalls();
      await h.page.selectOption('#methodSel', '1');
      await h.page.selectOption('#schoolSel', '1');
      await until(h.page, () => window.__calls.filter((c) => c.cmd === 'prayer_times').length === 2);
      const calls = await h.calls();
      assert.deepEqual(calls.filter((c) => c.cmd === 'kv_set').map((c) => [c.args.key, c.args.value]),
        [['lumara_method', '1'], ['lumara_method_set', '1'], ['lumara_school', '1'], ['lumara_school_set', '1']]);
      assert.deepEqual(calls.filter((c) => c.cmd === 'prayer_times').map((c) => [c.args.method, c.args.madhab]), [['1', '0'], ['1', '1']]);
      assert.equal(await h.page.textContent('#calcLabel'), 'Karachi · Hanafi');
    } finally {
      await h.close();
    }
  });

  it('the alert switches are stored and mirrored without a redraw', async () => {
    const h = await open();
    try {
      await until(h.page, () => window.__calls.some((c) => c.cmd === 'reschedule_adhans'));
      await h.clearCalls();
      await h.page.evaluate(() => { setAzanMode('silent'); setAdhan('azan2'); setPostAdhan(false); setBismillah(false); setAzanEnable(false); });
      const calls = await h.calls();
      assert.deepEqual(calls.map((c) => [c.cmd, c.args.key, c.args.value]), [
        ['kv_set', 'lumara_azan_mode', 'silent'], ['kv_set', 'lumara_adhan', 'azan2'], ['kv_set', 'lumara_postadhan', '0'],
        ['kv_set', 'lumara_bismillah', '0'], ['kv_set', 'lumara_azan_enable', '0'],
      ]);
    } finally {
      await h.close();
    }
  });
});

describe('app preferences', () => {
  it('start-up sends launch at login and close to tray, both on when nothing is stored', async () => {
    const h = await open();
    try {
      await until(h.page, () => window.__calls.some((c) => c.cmd === 'set_close_to_tray'));
      const calls = (await h.calls()).filter((c) => /^set_/.test(c.cmd));
      assert.deepEqual(calls, [{ cmd: 'set_autostart', args: { enabled: true } }, { cmd: 'set_close_to_tray', args: { enabled: true } }]);
    } finally {
      await h.close();
    }
  });

  it('stored choices are sent as they are; the switches store and send; rejections are ignored', async () => {
    const h = await open({
      storage: { lumara_autostart: '0' },
      answers: { set_autostart: { reject: 'autostart failed' }, set_close_to_tray: { reject: 'nope' } },
    });
    try {
      await until(h.page, () => window.__calls.some((c) => c.cmd === 'set_close_to_tray'));
      assert.deepEqual((await h.calls('set_autostart')).map((c) => c.args), [{ enabled: false }]);
      await h.clearCalls();
      await h.page.click('text=Keep running in tray when closed >> xpath=.. >> .sl');
      await h.page.click('text=Launch at startup >> xpath=.. >> .sl');
      const calls = (await h.calls()).filter((c) => /^set_/.test(c.cmd));
      assert.deepEqual(calls, [{ cmd: 'set_close_to_tray', args: { enabled: false } }, { cmd: 'set_autostart', args: { enabled: true } }]);
      assert.deepEqual(await h.page.evaluate(() => [localStorage.getItem('lumara_closetray'), localStorage.getItem('lumara_autostart')]), ['0', '1']);
      await h.settle(200);
      assert.deepEqual(h.errors, []);
    } finally {
      await h.close();
    }
  });
});
