// Where the day's times come from: the host's prayer_times, the online timings service, or the
// user's own entries; and how replies are checked and shown.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, at, times, cityJson, until } from './today/support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const HOST_TIMES = times('05:01', '12:02', '15:03', '18:04', '19:05');
const API_REPLY = {
  code: 200,
  data: {
    timings: { Fajr: '04:11 (CEST)', Sunrise: '05:40', Dhuhr: '13:12', Asr: '17:13', Maghrib: '20:14', Isha: '21:15' },
    date: { readable: '10 Jun 2025', hijri: { day: '14', month: { en: 'Dhū al-Ḥijjah' }, year: '1446' } },
  },
};

function timingsRequests(h) {
  return h.requests.filter((u) => u.startsWith('https://api.aladhan.com/v1/timings'));
}

async function cellTimes(page) {
  return page.$$eval('#timeline .pcell .p-time', (els) => els.map((e) => e.textContent));
}

describe('choice between the host and the online service', () => {
  const cases = [
    {
      name: 'in the host, zone of the machine, low latitude, method 1-5: prayer_times',
      tz: 'Africa/Cairo', city: { name: 'Cairo', lat: 30.04, lon: 31.24, tz: 'Africa/Cairo' }, method: '5', school: '1',
      host: true,
    },
    { name: 'a location without zone counts as the machine\'s', tz: 'Asia/Karachi', city: { name: 'Lahore', lat: 31.5, lon: 74.3 }, host: true },
    { name: 'a zone name the platform rejects counts as matching', tz: 'UTC', city: { name: 'X', lat: 10, lon: 10, tz: 'Mars/Olympus' }, host: true },
    {
      name: 'another zone than the machine\'s: online, with that zone',
      tz: 'Europe/London', city: { name: 'Tokyo', lat: 35.68, lon: 139.69, tz: 'Asia/Tokyo' }, host: false,
      query: { timezonestring: 'Asia/Tokyo' },
    },
    {
      name: 'latitude 48.5 or more: online with the high-latitude adjustment',
      tz: 'Europe/Paris', city: { name: 'Paris', lat: 48.5, lon: 2.35, tz: 'Europe/Paris' }, host: false,
      query: { latitudeAdjustmentMethod: '3' },
    },
    {
      name: 'southern high latitude counts too',
      tz: 'UTC', city: { name: 'South', lat: -50, lon: 0, tz: 'UTC' }, host: false, query: { latitudeAdjustmentMethod: '3' },
    },
    {
      name: 'a method the host does not compute: online',
      tz: 'Europe/Istanbul', city: { name: 'Istanbul', lat: 41, lon: 29, tz: 'Europe/Istanbul' }, method: '13', host: false,
      query: { method: '13', school: '0', timezonestring: 'Europe/Istanbul' }, noAdjust: true,
    },
    {
      name: 'outside the host: online, with the platform zone when the location has none',
      tz: 'Asia/Dubai', city: { name: 'Dubai', lat: 25.2, lon: 55.27 }, shell: false, host: false,
      query: { timezonestring: 'Asia/Dubai', latitude: '25.2', longitude: '55.27' },
    },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const storage = { lumara_city: cityJson(c.city) };
      if (c.method) storage.lumara_method = c.method;
      if (c.school) storage.lumara_school = c.school;
      const h = await openPage(browser, {
        shell: c.shell !== false, timezoneId: c.tz, time: at('2025-06-10T03:00:00Z'), storage,
        answers: { prayer_times: { ok: HOST_TIMES } }, timings: API_REPLY,
      });
      try {
        await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
        const pt = await h.calls('prayer_times');
        if (c.host) {
          assert.equal(pt.length, 1);
          assert.deepEqual(pt[0].args, { lat: c.city.lat, lon: c.city.lon, method: c.method || '3', madhab: c.school || '0' });
          assert.equal(timingsRequests(h).length, 0);
          assert.deepEqual(await cellTimes(h.page), ['5:01 AM', '12:02 PM', '3:03 PM', '6:04 PM', '7:05 PM']);
        } else {
          assert.equal(pt.length, 0);
          const reqs = timingsRequests(h);
          assert.equal(reqs.length, 1);
          const q = new URL(reqs[0]).searchParams;
          for (const [k, v] of Object.entries(c.query || {})) assert.equal(q.get(k), v, k);
          if (c.noAdjust) assert.equal(q.get('latitudeAdjustmentMethod'), null);
          assert.deepEqual(await cellTimes(h.page), ['4:11 AM', '1:12 PM', '5:13 PM', '8:14 PM', '9:15 PM']);
          assert.equal(await h.page.textContent('.hero-dates'), '10 Jun 2025 ◆ 14 Dhū al-Ḥijjah 1446 AH');
        }
        assert.deepEqual(h.errors, []);
      } finally {
        await h.close();
      }
    });
  }

  it('a rejected prayer_times falls to the online service', async () => {
    const h = await openPage(browser, {
      shell: true, timezoneId: 'UTC', time: at('2025-06-10T03:00:00Z'),
      storage: { lumara_city: cityJson({ name: 'A', lat: 10, lon: 10, tz: 'UTC' }) },
      answers: { prayer_times: { reject: "The system's UTC offset could not be determined" } }, timings: API_REPLY,
    });
    try {
      await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
      assert.equal((await h.calls('prayer_times')).length, 1);
      assert.equal(timingsRequests(h).length, 1);
      assert.equal((await cellTimes(h.page))[0], '4:11 AM');
    } finally {
      await h.close();
    }
  });

  it('manual times are rendered from storage and nothing is asked of any service', async () => {
    const h = await openPage(browser, {
      shell: true, timezoneId: 'UTC', time: at('2025-06-10T03:00:00Z'),
      storage: {
        lumara_city: cityJson({ name: 'A', lat: 10, lon: 10, tz: 'UTC' }),
        lumara_manual: '1', lumara_times: JSON.stringify({ Fajr: '04:30', Dhuhr: '13:15', Asr: '', Maghrib: '19:40', Isha: '21:00' }),
      },
      answers: { prayer_times: { ok: HOST_TIMES } }, timings: API_REPLY,
    });
    try {
      await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
      assert.deepEqual(await cellTimes(h.page), ['4:30 AM', '1:15 PM', '—', '7:40 PM', '9:00 PM']);
      assert.equal((await h.calls('prayer_times')).length, 0);
      assert.equal(timingsRequests(h).length, 0);
    } finally {
      await h.close();
    }
  });
});

describe('when the online service cannot be reached', () => {
  const LONDON = { name: 'London', lat: 51.51, lon: -0.13, tz: 'Europe/London' };
  const NOW = at('2025-06-10T09:00:00Z'); // 10:00 in London
  const calcLabel = (h) => h.page.textContent('#calcLabel');
  const lastSlots = async (h) => (await h.calls('reschedule_adhans')).at(-1).args.slots;

  it('a place at 48.5° or beyond in the machine\'s zone takes the host\'s times, labelled, and schedules from them', async () => {
    const h = await openPage(browser, {
      shell: true, timezoneId: 'Europe/London', time: NOW, storage: { lumara_city: cityJson(LONDON) },
      answers: { prayer_times: { ok: HOST_TIMES } }, timings: 'fail',
    });
    try {
      await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
      assert.equal(timingsRequests(h).length, 1, 'the online service is asked first');
      assert.deepEqual((await h.calls('prayer_times')).map((c) => c.args), [{ lat: 51.51, lon: -0.13, method: '3', madhab: '0' }]);
      assert.deepEqual(await cellTimes(h.page), ['5:01 AM', '12:02 PM', '3:03 PM', '6:04 PM', '7:05 PM']);
      assert.equal(await calcLabel(h), 'MWL · Standard · computed on this computer');
      assert.equal(await h.page.evaluate(() => prayerTarget.getTime()), at('2025-06-10T11:02:00Z'));
      const slots = await lastSlots(h);
      assert.deepEqual(slots.slice(0, 3), [
        { at_ms: at('2025-06-11T04:01:00Z'), label: 'Fajr' },
        { at_ms: at('2025-06-10T11:02:00Z'), label: 'Dhuhr' },
        { at_ms: at('2025-06-11T11:02:00Z'), label: 'Dhuhr' },
      ]);
      // Once the service answers again, its times replace the computed ones and the label is plain.
      await h.page.route('https://api.aladhan.com/**', (route) => route.fulfill({ contentType: 'application/json', body: JSON.stringify(API_REPLY) }));
      await h.page.evaluate(() => refreshPrayer());
      await until(h.page, () => document.querySelector('#timeline .p-time').textContent === '4:11 AM');
      assert.equal(await calcLabel(h), 'MWL · Standard');
      assert.deepEqual(h.errors, []);
    } finally {
      await h.close();
    }
  });

  // Drawn first from typed times; then typed times are switched off and no times can be had: the
  // message shows, nothing is counted down to and the host's schedule is emptied.
  const none = [
    { name: 'another zone than the machine\'s', tz: 'Asia/Karachi', city: LONDON, hostCalls: 0 },
    { name: 'a method the host does not compute', tz: 'Europe/London', city: LONDON, method: '13', hostCalls: 0 },
    { name: 'the host refusing too', tz: 'Europe/London', city: LONDON, answer: { reject: 'no offset' }, hostCalls: 1 },
    { name: 'below 48.5° the host refused first and is not asked again', tz: 'Africa/Cairo', city: { name: 'Cairo', lat: 30.04, lon: 31.24, tz: 'Africa/Cairo' }, answer: { reject: 'no offset' }, hostCalls: 1 },
  ];
  for (const c of none) {
    it(`no times with ${c.name}: said so, no countdown, no adhan from the old times`, async () => {
      const storage = {
        lumara_city: cityJson(c.city), lumara_manual: '1',
        lumara_times: JSON.stringify({ Fajr: '03:00', Dhuhr: '13:00', Asr: '17:00', Maghrib: '21:00', Isha: '22:30' }),
      };
      if (c.method) storage.lumara_method = c.method;
      const h = await openPage(browser, {
        shell: true, timezoneId: c.tz, time: NOW, storage, answers: { prayer_times: c.answer || { ok: HOST_TIMES } }, timings: 'fail',
      });
      try {
        await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
        await h.run(1000);
        assert.notEqual(await h.page.textContent('#count'), '— : — : —');
        await h.clearCalls();
        await h.page.evaluate(() => setManual(false));
        await until(h.page, () => document.getElementById('timeline').textContent.includes('Couldn'));
        await h.settle(200);
        assert.equal(await h.page.textContent('#timeline'), "Couldn't load prayer times — check your connection.");
        assert.equal((await h.calls('prayer_times')).length, c.hostCalls);
        assert.equal(await h.page.evaluate(() => prayerTarget), null);
        assert.deepEqual(await lastSlots(h), []);
        await h.run(3000);
        assert.equal(await h.page.textContent('#count'), '— : — : —');
        assert.equal(await h.page.textContent('.ring-center .name'), 'Next prayer');
      } finally {
        await h.close();
      }
    });
  }

  it('a passing failure for the same place keeps its drawn times and their schedule', async () => {
    let reply = API_REPLY;
    const h = await openPage(browser, {
      shell: true, timezoneId: 'Europe/London', time: NOW, storage: { lumara_city: cityJson({ ...LONDON, lat: 51.51 }), lumara_method: '13' },
      timings: () => reply,
    });
    try {
      await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
      const target = await h.page.evaluate(() => prayerTarget.getTime());
      await h.clearCalls();
      reply = 'fail';
      await h.page.evaluate(() => refreshPrayer());
      await until(h.page, () => document.getElementById('timeline').textContent.includes('Couldn'));
      await h.settle(200);
      assert.equal(await h.page.evaluate(() => prayerTarget.getTime()), target);
      assert.deepEqual(await h.calls('reschedule_adhans'), []);
    } finally {
      await h.close();
    }
  });
});

describe('online replies', () => {
  async function withReply(reply, fn, locale) {
    const h = await openPage(browser, {
      shell: false, timezoneId: 'UTC', time: at('2025-06-10T03:00:00Z'), locale,
      storage: { lumara_city: cityJson({ name: 'A', lat: 10, lon: 10, tz: 'UTC' }) }, timings: reply,
    });
    try {
      await fn(h);
    } finally {
      await h.close();
    }
  }

  it('a failure shows the connection message', async () => {
    await withReply('fail', async (h) => {
      await until(h.page, () => document.getElementById('timeline').textContent.includes('Couldn'));
      assert.equal(await h.page.textContent('#timeline'), "Couldn't load prayer times — check your connection.");
    });
  });

  it('a reply without data changes nothing', async () => {
    await withReply({ code: 400, data: 'Invalid method' }, async (h) => {
      await h.settle(300);
      assert.equal(await h.page.textContent('#timeline'), 'Loading prayer times…');
    });
  });

  it('texts of the reply are checked and shown escaped', async () => {
    const reply = {
      data: {
        timings: { Fajr: '<img src=x onerror=window.__pwned=1>', Dhuhr: '12:61', Asr: 15, Maghrib: '18:04 (+03)', Isha: '19:05' },
        date: { readable: '<b>10 Jun</b>', hijri: { day: '<i>1</i>', month: { en: 'Muḥarram' }, year: '1447' } },
      },
    };
    await withReply(reply, async (h) => {
      await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
      assert.deepEqual(await cellTimes(h.page), ['—', '—', '—', '6:04 PM', '7:05 PM']);
      assert.equal(await h.page.textContent('.hero-dates'), '<b>10 Jun</b> ◆ <i>1</i> Muḥarram 1447 AH');
      assert.equal(await h.page.evaluate(() => document.querySelectorAll('.hero-dates b, .hero-dates i, #timeline img').length), 0);
      assert.equal(await h.page.evaluate(() => window.__pwned), undefined);
    });
  });

  it('without a service date the platform\'s Gregorian and Umm al-Qura dates show', async () => {
    await withReply({ data: { timings: { Fajr: '04:00' } } }, async (h) => {
      await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
      const line = await h.page.textContent('.hero-dates');
      assert.match(line, /^Tuesday,? 10 June 2025 ◆ \d{1,2} \S.* 1446 AH$/);
    });
  });

  // The first half is Gregorian whatever the locale's own calendar (Umm al-Qura under Arabic (Saudi
  // Arabia), the Solar Hijri under Persian (Iran)); each half is isolated, so that an Arabic date and a
  // Hijri one ending in "AH" keep their own order: the Gregorian its locale's, the Hijri as written. Tuesday 10 June 2025 is 14 Dhū al-Ḥijjah 1446 and
  // 20 Khordād 1404.
  // Chromium's own calendar data gives Arabic (Saudi Arabia) the Gregorian calendar, where the
  // desktop's gives it Umm al-Qura: the calendar is named there, as that desktop has it.
  for (const locale of ['en-GB', 'en-US', 'ar-EG', 'ar-SA', 'ar-SA-u-ca-islamic-umalqura', 'fa-IR']) {
    it(`under ${locale} the platform's line is the Gregorian date, then the Hijri date, each on its own`, async () => {
      await withReply({ data: { timings: { Fajr: '04:00' } } }, async (h) => {
        await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
        const line = await h.page.evaluate(() => {
          const latin = (s) => s.replace(/[\u2066-\u2069]/g, '').replace(/[\u0660-\u0669]/g, (d) => d.charCodeAt(0) - 0x660).replace(/[\u06F0-\u06F9]/g, (d) => d.charCodeAt(0) - 0x6F0);
          const el = document.querySelector('.hero-dates');
          const halves = [...el.children].filter((c) => !c.classList.contains('hero-sep'));
          return {
            calendar: Intl.DateTimeFormat().resolvedOptions().calendar,
            halves: halves.map((c) => latin(c.textContent)),
            isolated: halves.map((c) => getComputedStyle(c).unicodeBidi),
            directions: halves.map((c) => getComputedStyle(c).direction),
            whole: el.textContent === halves[0].textContent + ' ◆ ' + halves[1].textContent,
            // The left edges of the Hijri half's day, year and "AH", as drawn.
            hijriEdges: (() => {
              const node = halves[1].firstChild;
              const runs = [...node.data.matchAll(/[0-9\u0660-\u0669\u06F0-\u06F9]+|AH/g)];
              return runs.map((m) => {
                const r = document.createRange();
                r.setStart(node, m.index);
                r.setEnd(node, m.index + m[0].length);
                return r.getBoundingClientRect().left;
              });
            })(),
          };
        });
        const [gregorian, hijri] = line.halves;
        assert.ok(gregorian.includes('2025') && gregorian.includes('10'), `the first half is Gregorian: ${gregorian}`);
        assert.ok(!/1446|1404/.test(gregorian), `no Hijri year in the first half: ${gregorian}`);
        assert.match(hijri, /^14 \S.* 1446 AH$/);
        assert.deepEqual(line.isolated, ['isolate', 'isolate']);
        assert.deepEqual(line.directions, [locale.startsWith('en') ? 'ltr' : 'rtl', 'ltr'], 'the Gregorian half in its locale\'s direction, the Hijri half as written');
        assert.ok(line.whole, 'the line is the two halves about the separator');
        assert.equal(line.hijriEdges.length, 3);
        assert.deepEqual([...line.hijriEdges].sort((a, b) => a - b), line.hijriEdges, 'the Hijri day, year and "AH" stand left to right');
        if (locale.endsWith('umalqura')) assert.equal(line.calendar, 'islamic-umalqura', 'the locale\'s own calendar is not Gregorian');
        if (locale === 'fa-IR') assert.equal(line.calendar, 'persian', 'the locale\'s own calendar is not Gregorian');
      }, locale);
    });
  }
});

describe('overlapping refreshes', () => {
  it('a slow reply for an earlier place does not overwrite the current one', async () => {
    let release;
    const gate = new Promise((r) => { release = r; });
    const h = await openPage(browser, {
      shell: true, timezoneId: 'UTC', time: at('2025-06-10T03:00:00Z'),
      storage: { lumara_city: cityJson({ name: 'Far', lat: 60, lon: 10, tz: 'UTC' }) },
      answers: { prayer_times: { ok: HOST_TIMES } },
      timings: undefined,
    });
    try {
      // The high-latitude place waits on the online service; then a low-latitude place is chosen.
      await h.page.route('https://api.aladhan.com/**', async (route) => {
        await gate;
        await route.fulfill({ contentType: 'application/json', body: JSON.stringify(API_REPLY) });
      });
      await h.page.evaluate(() => refreshPrayer());
      await h.page.evaluate(() => setCity({ name: 'Near', lat: 10, lon: 10, tz: 'UTC', manual: true }));
      await until(h.page, () => document.querySelector('#timeline .p-time') && document.querySelector('#timeline .p-time').textContent === '5:01 AM');
      release();
      await h.settle(300);
      assert.equal(await h.page.textContent('#timeline .p-time'), '5:01 AM');
    } finally {
      release();
      await h.close();
    }
  });
});
