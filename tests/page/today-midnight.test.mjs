// A prayer after midnight: Isha (at the polar edges Maghrib too) written as a clock time of its
// date but falling in the night after it. The ring names it and counts to it before and after
// midnight, its cell is not done until it passes, and its adhan is one slot at the right moment that
// sounds once; a place without such a prayer is drawn and scheduled as before.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, at, times, cityJson, until, spyOn } from './today/support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const TIMINGS = 'https://api.aladhan.com/v1/timings';
const OSLO = cityJson({ name: 'Oslo', lat: 59.9139, lon: 10.7522, tz: 'Europe/Oslo' });
// Oslo in summer time (UTC+2).
const oslo = (t) => at(`${t}+02:00`);

// The online service's days for Oslo with method "3": Isha comes after midnight on both.
const DAYS = {
  '21-06-2025': {
    timings: { Fajr: '02:21', Sunrise: '03:53', Dhuhr: '13:21', Asr: '18:09', Maghrib: '22:44', Isha: '00:12' },
    date: { readable: '21 Jun 2025', hijri: { day: '25', month: { en: 'Ḏū al-Ḥijjah' }, year: '1446' } },
  },
  '22-06-2025': {
    timings: { Fajr: '02:22 (CEST)', Sunrise: '03:54 (CEST)', Dhuhr: '13:22 (CEST)', Asr: '18:09 (CEST)', Maghrib: '22:45 (CEST)', Isha: '00:13 (CEST)' },
    date: { readable: '22 Jun 2025', hijri: { day: '26', month: { en: 'Ḏū al-Ḥijjah' }, year: '1446' } },
  },
};

// The service answers a dated request for that day and an undated one for the day it counts as
// today (the test moves it on at midnight).
function osloService(state) {
  return (url) => {
    const m = url.pathname.match(/\/(\d{2}-\d{2}-\d{4})$/);
    return { code: 200, data: DAYS[m ? m[1] : state.today] };
  };
}

function timingsRequests(h) {
  return h.requests.filter((u) => u.startsWith(TIMINGS)).map((u) => new URL(u));
}

function marks(page) {
  return page.$$eval('#timeline .pcell', (els) => els.map((e) => (e.classList.contains('now') ? 'now' : e.classList.contains('done') ? 'done' : '-')));
}

function centre(page) {
  return page.evaluate(() => [document.querySelector('.ring-center .ar').textContent, document.querySelector('.ring-center .name').textContent]);
}

function cellTimes(page) {
  return page.$$eval('#timeline .pcell .p-time', (els) => els.map((e) => e.textContent));
}

function target(page) {
  return page.evaluate(() => (prayerTarget ? prayerTarget.getTime() : null));
}

// The slots of the host's latest schedule.
async function lastSlots(h) {
  return (await h.calls('reschedule_adhans')).at(-1).args.slots;
}

function rescheduled(page, n) {
  return until(page, (k) => window.__calls.filter((c) => c.cmd === 'reschedule_adhans').length >= k, n);
}

async function openOslo(time, state, extra = {}) {
  const h = await openPage(browser, {
    shell: true, timezoneId: 'Europe/Oslo', time,
    storage: { lumara_city: OSLO, lumara_azan_mode: 'beep', lumara_bismillah: '0' },
    timings: osloService(state), ...extra,
  });
  await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
  await rescheduled(h.page, 1);
  h.spied = await spyOn(h.page, ['beep', 'showPostAdhanDua']);
  h.beeps = async () => (await h.spied()).beep.length;
  return h;
}

const ISHA = ['العشاء', 'Isha'];
const FAJR = ['الفجر', 'Fajr'];

describe('Oslo, 21 June: Isha at 00:12', () => {
  it('at 23:00 the ring counts to Isha, across midnight it still does, and at 00:12 it sounds once', async () => {
    const state = { today: '21-06-2025' };
    const h = await openOslo(oslo('2025-06-21T23:00:00'), state);
    try {
      assert.deepEqual(await centre(h.page), ISHA);
      assert.deepEqual(await marks(h.page), ['done', 'done', 'done', 'done', 'now']);
      assert.deepEqual(await cellTimes(h.page), ['2:21 AM', '1:21 PM', '6:09 PM', '10:44 PM', '12:12 AM']);
      assert.equal(await target(h.page), oslo('2025-06-22T00:12:00'));
      await h.run(1000);
      assert.equal(await h.page.textContent('#count'), '01 : 11 : 59');
      assert.equal((await h.calls('prayer_times')).length, 0, 'at 59.9° the online service is asked');
      // Isha in the night after the date, once; the next day's prayers at their times a day on.
      assert.deepEqual(await lastSlots(h), [
        { at_ms: oslo('2025-06-22T02:21:00'), label: 'Fajr' },
        { at_ms: oslo('2025-06-22T13:21:00'), label: 'Dhuhr' },
        { at_ms: oslo('2025-06-22T18:09:00'), label: 'Asr' },
        { at_ms: oslo('2025-06-22T22:44:00'), label: 'Maghrib' },
        { at_ms: oslo('2025-06-22T00:12:00'), label: 'Isha' },
        { at_ms: oslo('2025-06-23T00:12:00'), label: 'Isha' },
      ]);

      // Midnight: the new day is asked for and the evening before stays, still counted to.
      state.today = '22-06-2025';
      await h.page.clock.setSystemTime(oslo('2025-06-21T23:59:58'));
      await h.run(3000);
      await rescheduled(h.page, 2);
      assert.deepEqual(await centre(h.page), ISHA);
      assert.deepEqual(await marks(h.page), ['done', 'done', 'done', 'done', 'now']);
      assert.equal(await target(h.page), oslo('2025-06-22T00:12:00'));
      await h.run(1000);
      assert.equal(await h.page.textContent('#count'), '00 : 11 : 58');
      assert.equal(await h.page.textContent('.hero-dates'), '22 Jun 2025 ◆ 26 Ḏū al-Ḥijjah 1446 AH');
      assert.deepEqual(timingsRequests(h).map((u) => u.pathname), ['/v1/timings', '/v1/timings'],
        'the evening drawn before midnight serves: no dated request');
      // Tonight's Isha from the evening's table, the new day's own Isha the night after, one each.
      const isha = (await lastSlots(h)).filter((s) => s.label === 'Isha').map((s) => s.at_ms);
      assert.deepEqual(isha, [oslo('2025-06-22T00:12:00'), oslo('2025-06-23T00:13:00'), oslo('2025-06-24T00:13:00')]);
      assert.equal((await lastSlots(h))[0].at_ms, oslo('2025-06-22T00:12:00'));
      assert.equal(await h.beeps(), 0);

      // 00:12: the tick sounds it, the host's event for it then stays quiet, and Fajr follows; the
      // host keeps its schedule, whose Isha alarm is due.
      const handedOver = (await h.calls('reschedule_adhans')).length;
      await h.page.clock.setSystemTime(oslo('2025-06-22T00:11:58'));
      await h.run(3000);
      assert.equal(await h.beeps(), 1);
      assert.equal(await h.page.evaluate(() => localStorage.getItem('lumara_firedFor')), String(oslo('2025-06-22T00:12:00')));
      await h.emit('adhan-fire', 'Isha');
      await h.run(2000);
      assert.equal(await h.beeps(), 1);
      await until(h.page, () => document.querySelector('.ring-center .name').textContent === 'Fajr');
      assert.deepEqual(await marks(h.page), ['now', '-', '-', '-', '-']);
      assert.equal(await target(h.page), oslo('2025-06-22T02:22:00'));
      assert.equal((await h.calls('reschedule_adhans')).length, handedOver);
      const after = (await lastSlots(h)).filter((s) => s.label === 'Isha' && s.at_ms > oslo('2025-06-22T00:12:00')).map((s) => s.at_ms);
      assert.deepEqual(after, [oslo('2025-06-23T00:13:00'), oslo('2025-06-24T00:13:00')]);
      assert.deepEqual(h.errors, []);
    } finally {
      await h.close();
    }
  });

  it('opened at 00:05 it asks the service for the day before and counts to its Isha; the host\'s event sounds it once', async () => {
    const state = { today: '22-06-2025' };
    const h = await openOslo(oslo('2025-06-22T00:05:00'), state);
    try {
      const reqs = timingsRequests(h);
      assert.deepEqual(reqs.map((u) => u.pathname), ['/v1/timings', '/v1/timings/21-06-2025']);
      assert.equal(reqs[1].search, reqs[0].search, 'the same place and settings');
      assert.equal(reqs[1].searchParams.get('latitudeAdjustmentMethod'), '3');
      assert.deepEqual(await centre(h.page), ISHA);
      assert.deepEqual(await marks(h.page), ['done', 'done', 'done', 'done', 'now']);
      assert.deepEqual(await cellTimes(h.page), ['2:21 AM', '1:21 PM', '6:09 PM', '10:44 PM', '12:12 AM']);
      await h.run(1000);
      assert.equal(await h.page.textContent('#count'), '00 : 06 : 59');
      const slots = await lastSlots(h);
      assert.deepEqual(slots[0], { at_ms: oslo('2025-06-22T00:12:00'), label: 'Isha' });
      assert.equal(slots.filter((s) => s.at_ms === oslo('2025-06-22T00:12:00')).length, 1);
      assert.equal(slots.filter((s) => s.at_ms === oslo('2025-06-22T00:13:00')).length, 0, 'no Isha on the morning of the date');

      // The host's timer comes first this time; the tick then stays quiet.
      await h.page.clock.setSystemTime(oslo('2025-06-22T00:12:00') + 20);
      await h.emit('adhan-fire', 'Isha');
      assert.equal(await h.beeps(), 1);
      await h.run(3000);
      assert.equal(await h.beeps(), 1);
      await until(h.page, () => document.querySelector('.ring-center .name').textContent === 'Fajr');
      assert.equal(await target(h.page), oslo('2025-06-22T02:22:00'));
    } finally {
      await h.close();
    }
  });

  it('when the day before cannot be had, today\'s Isha stands in for it', async () => {
    const state = { today: '22-06-2025' };
    const service = osloService(state);
    const h = await openOslo(oslo('2025-06-22T00:05:00'), state, {
      timings: (url) => (/\d{2}-\d{2}-\d{4}$/.test(url.pathname) ? 'fail' : service(url)),
    });
    try {
      assert.deepEqual(await centre(h.page), ISHA);
      assert.equal(await target(h.page), oslo('2025-06-22T00:13:00'));
      assert.equal((await lastSlots(h)).filter((s) => s.at_ms === oslo('2025-06-22T00:13:00')).length, 1);
    } finally {
      await h.close();
    }
  });
});

describe('times of the host and typed times', () => {
  // Each case: the source (the host's answer, or typed times), the moment (in Madrid, like Oslo at
  // UTC+2 on these dates), and what the ring names, counts to and marks.
  const cases = [
    {
      name: 'typed: Isha 00:12 at 23:00', manual: times('02:21', '13:21', '18:09', '22:44', '00:12'),
      now: '2025-06-21T23:00:00', ring: ISHA, to: '2025-06-22T00:12:00', marks: ['done', 'done', 'done', 'done', 'now'],
    },
    {
      name: 'typed: Isha 00:12 opened at 00:05 (the same entries serve the evening before)', manual: times('02:21', '13:21', '18:09', '22:44', '00:12'),
      now: '2025-06-22T00:05:00', ring: ISHA, to: '2025-06-22T00:12:00', marks: ['done', 'done', 'done', 'done', 'now'],
    },
    {
      name: 'typed: Isha 00:12 opened at 00:30, after it', manual: times('02:21', '13:21', '18:09', '22:44', '00:12'),
      now: '2025-06-22T00:30:00', ring: FAJR, to: '2025-06-22T02:21:00', marks: ['now', '-', '-', '-', '-'],
    },
    {
      name: 'the polar edge: Maghrib 00:05 and Isha 01:30 at 23:50', manual: times('02:40', '13:10', '19:40', '00:05', '01:30'),
      now: '2025-06-21T23:50:00', ring: ['المغرب', 'Maghrib'], to: '2025-06-22T00:05:00', marks: ['done', 'done', 'done', 'now', '-'],
    },
    {
      name: 'the polar edge: Isha 01:30 after Maghrib 00:05, at 00:20', manual: times('02:40', '13:10', '19:40', '00:05', '01:30'),
      now: '2025-06-22T00:20:00', ring: ISHA, to: '2025-06-22T01:30:00', marks: ['done', 'done', 'done', 'done', 'now'],
    },
    {
      name: 'a Fajr written before the date\'s midnight is the evening before\'s: by day Dhuhr comes next',
      manual: times('23:55', '12:10', '16:20', '21:05', '22:40'),
      now: '2025-04-29T10:00:00', ring: ['الظهر', 'Dhuhr'], to: '2025-04-29T12:10:00', marks: ['done', 'now', '-', '-', '-'],
    },
    {
      name: 'the host (it computes only today): Isha 00:02 opened at 23:50', host: times('05:05', '14:26', '18:32', '22:05', '00:02'),
      now: '2025-06-21T23:50:00', ring: ISHA, to: '2025-06-22T00:02:00', marks: ['done', 'done', 'done', 'done', 'now'],
    },
    {
      name: 'the host opened at 00:01: today\'s Isha stands in for the evening before\'s', host: times('05:05', '14:26', '18:32', '22:05', '00:03'),
      now: '2025-06-22T00:01:00', ring: ISHA, to: '2025-06-22T00:03:00', marks: ['done', 'done', 'done', 'done', 'now'],
    },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const storage = { lumara_city: cityJson({ name: 'A Coruña', lat: 43.36, lon: -8.41, tz: 'Europe/Madrid' }) };
      if (c.manual) Object.assign(storage, { lumara_manual: '1', lumara_times: JSON.stringify(c.manual) });
      const h = await openPage(browser, {
        shell: true, timezoneId: 'Europe/Madrid', time: oslo(c.now), storage,
        answers: { prayer_times: c.host ? { ok: c.host } : { reject: 'not asked' } },
      });
      try {
        await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
        assert.deepEqual(await centre(h.page), c.ring);
        assert.equal(await target(h.page), oslo(c.to));
        assert.deepEqual(await marks(h.page), c.marks);
        const slots = (await h.calls('reschedule_adhans')).at(-1).args.slots;
        assert.equal(slots.filter((s) => s.at_ms === oslo(c.to)).length, 1, 'the target is one slot');
        assert.equal(new Set(slots.map((s) => s.at_ms)).size, slots.length, 'no moment twice');
      } finally {
        await h.close();
      }
    });
  }
});

describe('a place without a late prayer', () => {
  it('Isha at 21:40: across midnight the ring goes from tomorrow\'s Fajr to the new day\'s, one request each, slots as always', async () => {
    const IST = cityJson({ name: 'Istanbul', lat: 41.01, lon: 28.98, tz: 'Europe/Istanbul' });
    const reply = { code: 200, data: { timings: { Fajr: '03:21', Sunrise: '05:32', Dhuhr: '13:08', Asr: '17:10', Maghrib: '20:40', Isha: '21:40' } } };
    const h = await openPage(browser, {
      shell: true, timezoneId: 'Europe/Istanbul', time: at('2025-06-21T23:59:58+03:00'),
      storage: { lumara_city: IST, lumara_method: '13' }, timings: reply,
    });
    try {
      await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
      assert.deepEqual(await centre(h.page), FAJR);
      assert.deepEqual(await marks(h.page), ['now', 'done', 'done', 'done', 'done']);
      assert.equal(await target(h.page), at('2025-06-22T03:21:00+03:00'));
      await h.run(3000);
      await rescheduled(h.page, 2);
      assert.deepEqual(await marks(h.page), ['now', '-', '-', '-', '-']);
      assert.equal(await target(h.page), at('2025-06-22T03:21:00+03:00'));
      assert.deepEqual(timingsRequests(h).map((u) => u.pathname), ['/v1/timings', '/v1/timings']);
      const day = (d, hm) => at(`2025-06-${d}T${hm}:00+03:00`);
      const slots = await lastSlots(h);
      assert.deepEqual(slots, [
        { at_ms: day(22, '03:21'), label: 'Fajr' }, { at_ms: day(23, '03:21'), label: 'Fajr' },
        { at_ms: day(22, '13:08'), label: 'Dhuhr' }, { at_ms: day(23, '13:08'), label: 'Dhuhr' },
        { at_ms: day(22, '17:10'), label: 'Asr' }, { at_ms: day(23, '17:10'), label: 'Asr' },
        { at_ms: day(22, '20:40'), label: 'Maghrib' }, { at_ms: day(23, '20:40'), label: 'Maghrib' },
        { at_ms: day(22, '21:40'), label: 'Isha' }, { at_ms: day(23, '21:40'), label: 'Isha' },
      ]);
    } finally {
      await h.close();
    }
  });
});
