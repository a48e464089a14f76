// The timetable's marks, the countdown (also across midnight), the 12-hour texts and the slots the
// host is given.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, at, times, cityJson, until } from './today/support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const CITY = cityJson({ name: 'Cairo', lat: 30.04, lon: 31.24, tz: 'Africa/Cairo' });
const T = times('04:10', '12:55', '16:30', '19:57', '21:30');

async function open(time, extra = {}) {
  const h = await openPage(browser, {
    shell: true, timezoneId: extra.timezoneId || 'Africa/Cairo', time,
    storage: { lumara_city: CITY, ...(extra.storage || {}) },
    answers: { prayer_times: { ok: extra.times || T }, ...(extra.answers || {}) },
  });
  await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
  return h;
}

function marks(page) {
  return page.$$eval('#timeline .pcell', (els) => els.map((e) => (e.classList.contains('now') ? 'now' : e.classList.contains('done') ? 'done' : '-')));
}

function centre(page) {
  return page.evaluate(() => [document.querySelector('.ring-center .ar').textContent, document.querySelector('.ring-center .name').textContent]);
}

describe('marks and countdown', () => {
  it('during the day: earlier prayers done, the next one marked now, the count runs to it', async () => {
    // 14:00 in Cairo (UTC+3 in June)
    const h = await open(at('2025-06-10T11:00:00Z'));
    try {
      assert.deepEqual(await marks(h.page), ['done', 'done', 'now', '-', '-']);
      assert.deepEqual(await centre(h.page), ['العصر', 'Asr']);
      await h.run(1000);
      assert.equal(await h.page.textContent('#count'), '02 : 29 : 59');
      // 2.5 h of 6 h left: f = 1 - 2.5/6, offset = round(942 - (942*0.66*f + 320*(1-f)))
      const left = (2 * 3600 + 29 * 60 + 59) / (6 * 3600);
      const f = 1 - left;
      assert.equal(await h.page.getAttribute('#arc', 'stroke-dashoffset'), String(Math.round(942 - (942 * 0.66 * f + 320 * (1 - f)))));
    } finally {
      await h.close();
    }
  });

  it('six hours or more ahead the arc rests at 622', async () => {
    const h = await open(at('2025-06-10T03:00:00Z')); // 06:00, Dhuhr at 12:55
    try {
      assert.deepEqual(await marks(h.page), ['done', 'now', '-', '-', '-']);
      await h.run(1000);
      assert.equal(await h.page.textContent('#count'), '06 : 54 : 59');
      assert.equal(await h.page.getAttribute('#arc', 'stroke-dashoffset'), '622');
    } finally {
      await h.close();
    }
  });

  it('the ring eases to its target once, then steps through its creep without easing', async () => {
    const h = await open(at('2025-06-10T11:00:00Z')); // 14:00, Asr at 16:30
    try {
      const arc = () => h.page.$eval('#arc', (el) => [Number(el.getAttribute('stroke-dashoffset')), el.style.transition]);
      await h.run(1000);
      const [first, firstEasing] = await arc();
      assert.equal(firstEasing, '', 'the jump from the resting ring to the target eases');
      await h.run(80000);
      const [later, laterEasing] = await arc();
      assert.ok(first - later >= 1 && first - later <= 2, `a step of a unit or two, not ${first} -> ${later}`);
      assert.equal(laterEasing, 'none');
    } finally {
      await h.close();
    }
  });

  it('a hidden window leaves the count alone, is brought up to date when shown, and still sounds the adhan', async () => {
    const setShown = (page, shown) => page.evaluate((v) => {
      Object.defineProperty(document, 'visibilityState', { value: v ? 'visible' : 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, shown);
    const h = await open(at('2025-06-10T13:29:50Z')); // 16:29:50, Asr at 16:30
    try {
      await h.run(1000);
      assert.equal(await h.page.textContent('#count'), '00 : 00 : 09');
      await setShown(h.page, false);
      await h.run(3000);
      assert.equal(await h.page.textContent('#count'), '00 : 00 : 09', 'nothing is drawn while hidden');
      await setShown(h.page, true);
      assert.equal(await h.page.textContent('#count'), '00 : 00 : 06', 'the count is right the moment it shows');
      await setShown(h.page, false);
      await h.run(8000);
      const azans = (await h.plays()).filter((p) => /azan/.test(p.src));
      assert.equal(azans.length, 1, 'the adhan sounds at its time with the window hidden');
    } finally {
      await h.close();
    }
  });

  it('after Isha the target is tomorrow\'s Fajr, every other cell done, and midnight redraws without an alert', async () => {
    // 23:59:58 in Cairo
    const h = await open(at('2025-06-10T20:59:58Z'));
    try {
      assert.deepEqual(await marks(h.page), ['now', 'done', 'done', 'done', 'done']);
      assert.deepEqual(await centre(h.page), ['الفجر', 'Fajr']);
      const target = await h.page.evaluate(() => prayerTarget.getTime());
      assert.equal(target, at('2025-06-11T01:10:00Z'));
      await h.run(1000);
      assert.equal(await h.page.textContent('#count'), '04 : 10 : 01');
      await h.clearCalls();
      // The new day's times: its Fajr is a minute earlier.
      await h.page.evaluate(() => { window.__answers.prayer_times = { ok: { Fajr: '04:09', Sunrise: '05:55', Dhuhr: '12:55', Asr: '16:30', Maghrib: '19:58', Isha: '21:31' } }; });
      await h.run(2000); // past midnight
      await until(h.page, () => prayerTarget && prayerTarget.getTime() === Date.UTC(2025, 5, 11, 1, 9));
      assert.equal((await h.calls('prayer_times')).length, 1);
      assert.deepEqual(await marks(h.page), ['now', '-', '-', '-', '-']);
      assert.equal(await h.page.evaluate(() => localStorage.getItem('lumara_firedFor')), null);
      assert.deepEqual((await h.plays()).filter((p) => !/taawwudh|bismillah/.test(p.src)), []);
    } finally {
      await h.close();
    }
  });

  // The host computes with the machine's offset of the moment: when it changes, the day is asked
  // for and drawn again, and the host's schedule replaced, without an alert on that tick.
  const changes = [
    { name: 'summer time ends (Rome)', tz: 'Europe/Rome', before: '2026-10-25T00:59:58Z', city: { name: 'Rome', lat: 41.9, lon: 12.5, tz: 'Europe/Rome' } },
    { name: 'summer time begins (Rome)', tz: 'Europe/Rome', before: '2026-03-29T00:59:58Z', city: { name: 'Rome', lat: 41.9, lon: 12.5, tz: 'Europe/Rome' } },
    { name: 'daylight time ends (Sydney)', tz: 'Australia/Sydney', before: '2026-04-04T15:59:58Z', city: { name: 'Sydney', lat: -33.87, lon: 151.21, tz: 'Australia/Sydney' } },
  ];
  for (const c of changes) {
    it(`a change of the machine's UTC offset redraws the day: ${c.name}`, async () => {
      const first = times('06:15', '12:50', '15:30', '18:10', '19:25');
      const after = times('05:15', '11:50', '14:30', '17:10', '18:25');
      const h = await openPage(browser, {
        shell: true, timezoneId: c.tz, time: at(c.before),
        storage: { lumara_city: cityJson(c.city) }, answers: { prayer_times: { ok: first } },
      });
      try {
        await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
        await h.run(1000);
        assert.equal((await h.calls('prayer_times')).length, 1, 'no redraw while the offset holds');
        const offset = await h.page.evaluate(() => new Date().getTimezoneOffset());
        await h.clearCalls();
        await h.page.evaluate((t) => { window.__answers.prayer_times = { ok: t }; }, after);
        await h.run(2000); // across the change
        assert.notEqual(await h.page.evaluate(() => new Date().getTimezoneOffset()), offset);
        await until(h.page, () => document.querySelector('#timeline .p-time').textContent === '5:15 AM');
        assert.equal((await h.calls('prayer_times')).length, 1);
        const slots = (await h.calls('reschedule_adhans')).at(-1).args.slots;
        const fajr = await h.page.evaluate(() => { const d = new Date(); return new Date(d.getFullYear(), d.getMonth(), d.getDate(), 5, 15).getTime(); });
        assert.deepEqual(slots[0], { at_ms: fajr, label: 'Fajr' });
        await h.run(3000);
        assert.equal((await h.calls('prayer_times')).length, 1, 'one redraw per change');
        assert.deepEqual((await h.plays()).filter((p) => /azan/.test(p.src)), []);
      } finally {
        await h.close();
      }
    });
  }

  it('a manual day with Fajr left empty: after Isha there is no target and the count stops', async () => {
    const h = await openPage(browser, {
      shell: true, timezoneId: 'UTC', time: at('2025-06-10T22:00:00Z'),
      storage: { lumara_city: CITY, lumara_manual: '1', lumara_times: JSON.stringify({ Fajr: '', Dhuhr: '12:00', Asr: '15:00', Maghrib: '18:00', Isha: '20:00' }) },
    });
    try {
      await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
      assert.equal(await h.page.evaluate(() => prayerTarget), null);
      assert.equal(await h.page.textContent('#timeline .pcell .p-time'), '—');
      await h.run(2000);
      assert.equal(await h.page.textContent('#count'), '— : — : —');
    } finally {
      await h.close();
    }
  });
});

describe('to12', () => {
  it('writes a 12-hour clock with the minutes as written', async () => {
    const h = await openPage(browser, { shell: false, time: at('2025-06-10T10:00:00Z') });
    try {
      const cases = [['00:00', '12:00 AM'], ['00:07', '12:07 AM'], ['01:30', '1:30 AM'], ['11:59', '11:59 AM'],
        ['12:00', '12:00 PM'], ['12:30', '12:30 PM'], ['13:05', '1:05 PM'], ['23:59', '11:59 PM'],
        ['7:5', '7:5 AM'], ['', '—'], ['1230', '—'], [null, '—']];
      const got = await h.page.evaluate((cs) => cs.map((c) => to12(c[0])), cases);
      assert.deepEqual(got, cases.map((c) => c[1]));
    } finally {
      await h.close();
    }
  });
});

describe('slots for the host', () => {
  it('the coming adhans of today and tomorrow, prayer by prayer, past ones left out', async () => {
    const h = await open(at('2025-06-10T11:00:00Z')); // 14:00 in Cairo
    try {
      const calls = await h.calls('reschedule_adhans');
      assert.equal(calls.length, 1);
      const day = (d, hm) => at(`2025-06-${d}T${hm}:00+03:00`);
      assert.deepEqual(calls[0].args, {
        slots: [
          { at_ms: day(11, '04:10'), label: 'Fajr' },
          { at_ms: day(11, '12:55'), label: 'Dhuhr' },
          { at_ms: day(10, '16:30'), label: 'Asr' }, { at_ms: day(11, '16:30'), label: 'Asr' },
          { at_ms: day(10, '19:57'), label: 'Maghrib' }, { at_ms: day(11, '19:57'), label: 'Maghrib' },
          { at_ms: day(10, '21:30'), label: 'Isha' }, { at_ms: day(11, '21:30'), label: 'Isha' },
        ],
      });
    } finally {
      await h.close();
    }
  });

  // Every schedule the host is given retires its waiting alarms. The page draws the day again when a
  // prayer's time comes; handing over the same coming adhans then would retire that prayer's alarm in
  // the moment before it fires on a machine where the page's tick comes first.
  it('a prayer time reached leaves the host\'s schedule alone; a changed or refused one is handed over again', async () => {
    const h = await open(at('2025-06-10T13:29:50Z')); // 16:29:50 in Cairo, Asr at 16:30
    const count = async () => (await h.calls('reschedule_adhans')).length;
    const day = (d, hm) => at(`2025-06-${d}T${hm}:00+03:00`);
    const drawnTo = (ms) => until(h.page, (t) => prayerTarget && prayerTarget.getTime() === t, ms);
    try {
      assert.equal(await count(), 1);
      await h.run(15000);
      await drawnTo(day(10, '19:57'));
      assert.equal(await h.page.evaluate(() => localStorage.getItem('lumara_firedFor')), String(day(10, '16:30')), 'the page alerted');
      assert.equal(await count(), 1, 'Asr reached: the host keeps the schedule whose Asr alarm is due');

      // Other times for the place: the coming adhans differ, and the host gets them.
      await h.page.evaluate((t) => { window.__answers.prayer_times = { ok: t }; refreshPrayer(); }, times('04:10', '12:55', '16:30', '20:05', '21:30'));
      await until(h.page, () => window.__calls.filter((c) => c.cmd === 'reschedule_adhans').length === 2);
      const slots = (await h.calls('reschedule_adhans'))[1].args.slots;
      assert.deepEqual(slots.filter((s) => s.label === 'Maghrib').map((s) => s.at_ms), [day(10, '20:05'), day(11, '20:05')]);
      assert.ok(slots.every((s) => s.at_ms > at('2025-06-10T13:30:05Z')), 'Asr of today is not handed over again');
      await h.page.evaluate(() => refreshPrayer());
      await h.settle();
      assert.equal(await count(), 2, 'the same coming adhans again: nothing to hand over');

      // A call the host refused leaves its schedule unknown: the next drawing hands it over again.
      await h.page.evaluate((t) => { window.__answers = { prayer_times: { ok: t }, reschedule_adhans: { reject: 'busy' } }; refreshPrayer(); },
        times('04:10', '12:55', '16:30', '20:10', '21:30'));
      await until(h.page, () => window.__calls.filter((c) => c.cmd === 'reschedule_adhans').length === 3);
      await h.settle();
      await h.page.evaluate(() => { delete window.__answers.reschedule_adhans; refreshPrayer(); });
      await until(h.page, () => window.__calls.filter((c) => c.cmd === 'reschedule_adhans').length === 4);
      const [refused, again] = (await h.calls('reschedule_adhans')).slice(2);
      assert.deepEqual(again.args, refused.args);
      assert.ok(again.args.slots.some((s) => s.label === 'Maghrib' && s.at_ms === day(10, '20:10')));
      await h.settle();
      await h.page.evaluate(() => refreshPrayer());
      await h.settle();
      assert.equal(await count(), 4);
    } finally {
      await h.close();
    }
  });

  it('tomorrow\'s slots keep the wall-clock time across a daylight-saving change', async () => {
    // London, 29 March 2025, 20:00 GMT; the clocks go forward at 01:00 on the 30th.
    const h = await openPage(browser, {
      shell: true, timezoneId: 'Europe/London', time: at('2025-03-29T20:00:00Z'),
      storage: { lumara_city: CITY, lumara_manual: '1', lumara_times: JSON.stringify({ Fajr: '04:40', Dhuhr: '12:15', Asr: '15:30', Maghrib: '18:35', Isha: '20:10' }) },
    });
    try {
      await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
      const slots = (await h.calls('reschedule_adhans'))[0].args.slots;
      const fajr = slots.find((s) => s.label === 'Fajr');
      const isha = slots.filter((s) => s.label === 'Isha');
      assert.equal(fajr.at_ms, at('2025-03-30T04:40:00+01:00')); // BST on the 30th
      assert.deepEqual(isha.map((s) => s.at_ms), [at('2025-03-29T20:10:00Z'), at('2025-03-30T20:10:00+01:00')]);
      // The evening's target after Isha would be tomorrow's Fajr, also at 04:40 local.
      await h.page.clock.setSystemTime(at('2025-03-29T20:30:00Z'));
      await h.page.evaluate(() => refreshPrayer());
      assert.equal(await h.page.evaluate(() => prayerTarget.getTime()), at('2025-03-30T04:40:00+01:00'));
    } finally {
      await h.close();
    }
  });

  it('alerts off send an empty list, and switching them on takes effect at the next drawing', async () => {
    const h = await open(at('2025-06-10T11:00:00Z'), { storage: { lumara_azan_enable: '0' } });
    try {
      assert.deepEqual((await h.calls('reschedule_adhans')).map((c) => c.args), [{ slots: [] }]);
      await h.page.evaluate(() => setAzanEnable(true));
      assert.equal((await h.calls('reschedule_adhans')).length, 1);
      await h.page.evaluate(() => refreshPrayer());
      await until(h.page, () => window.__calls.filter((c) => c.cmd === 'reschedule_adhans').length === 2);
      assert.equal((await h.calls('reschedule_adhans'))[1].args.slots.length, 8);
    } finally {
      await h.close();
    }
  });

  it('the unconfirmed fallback location gives the host no adhan to sound', async () => {
    const h = await openPage(browser, {
      shell: true, timezoneId: 'Asia/Riyadh', time: at('2025-06-10T08:00:00Z'),
      answers: { prayer_times: { ok: T } }, // no stored city, IP and device both unavailable
    });
    try {
      await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
      assert.equal(await h.page.inputValue('#cityInput'), 'Set your location');
      assert.deepEqual((await h.calls('reschedule_adhans')).map((c) => c.args), [{ slots: [] }]);
    } finally {
      await h.close();
    }
  });

  it('outside the host nothing is scheduled', async () => {
    const h = await openPage(browser, {
      shell: false, timezoneId: 'UTC', time: at('2025-06-10T08:00:00Z'),
      storage: { lumara_city: CITY, lumara_manual: '1', lumara_times: JSON.stringify({ Fajr: '04:00', Dhuhr: '12:00', Asr: '15:00', Maghrib: '18:00', Isha: '20:00' }) },
    });
    try {
      await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
      assert.equal(await h.page.evaluate(() => typeof window.__SHELL__), 'undefined');
      assert.deepEqual(await h.calls(), []);
    } finally {
      await h.close();
    }
  });
});
