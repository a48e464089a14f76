// Where the user is: the first detection with its regional defaults, the device and fallback paths,
// typing a city, the background check against the IP position, and "Use my location".
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, at, times, cityJson, until } from './today/support.mjs';
import { LAHORE } from './lib/services.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const T = times('04:10', '12:55', '16:30', '19:57', '21:30');
const NOON = at('2025-06-10T09:00:00Z');

function ip(over = {}) {
  return { ...LAHORE.ip, ...over };
}

async function kvSets(h) {
  return (await h.calls('kv_set')).map((c) => [c.args.key, c.args.value]);
}

describe('regional defaults', () => {
  it('defaultMethodFor follows the country table, in any case, and "3" elsewhere', async () => {
    const h = await openPage(browser, { shell: false, time: NOON });
    try {
      const table = {
        US: '2', CA: '2', PK: '1', IN: '1', BD: '1', AF: '1', SA: '4', AE: '16', KW: '9', QA: '10', BH: '8', OM: '8',
        EG: '5', SD: '5', LY: '5', SY: '5', LB: '5', IQ: '5', PS: '5', YE: '5', JO: '23', TR: '13', IR: '7', FR: '12',
        RU: '14', PT: '22', SG: '11', MY: '17', ID: '20', TN: '18', DZ: '19', MA: '21', GB: '3', DE: '3', '': '3',
        us: '2', tr: '13',
      };
      const got = await h.page.evaluate((t) => Object.fromEntries(Object.keys(t).map((k) => [k, defaultMethodFor(k)])), table);
      assert.deepEqual(got, table);
      assert.equal(await h.page.evaluate(() => defaultMethodFor(null)), '3');
    } finally {
      await h.close();
    }
  });

  const first = [
    { name: 'Pakistan: Karachi and Hanafi', reply: ip(), method: '1', school: '1', city: 'Lahore' },
    { name: 'the US: ISNA and Standard', reply: ip({ city: 'Dearborn', country_code: 'US', latitude: 42.3, longitude: -83.2, timezone: 'America/Detroit' }), method: '2', school: '0', city: 'Dearborn' },
    { name: 'no country_code: the country field; no city: the region', reply: ip({ city: '', country_code: undefined, country: 'TR' }), method: '13', school: '1', city: 'Punjab' },
    { name: 'a chosen method and madhab stay', reply: ip(), storage: { lumara_method: '15', lumara_method_set: '1', lumara_school: '0', lumara_school_set: '1' }, method: '15', school: '0', city: 'Lahore', noMirror: true },
  ];
  for (const c of first) {
    it(`first start from the IP position — ${c.name}`, async () => {
      const h = await openPage(browser, {
        shell: true, timezoneId: 'Asia/Karachi', time: NOON, storage: c.storage, ip: c.reply,
        answers: { prayer_times: { ok: T } }, timings: { data: { timings: T } },
      });
      try {
        await until(h.page, () => !!localStorage.getItem('lumara_city'));
        const stored = JSON.parse(await h.page.evaluate(() => localStorage.getItem('lumara_city')));
        assert.equal(stored.name, c.city);
        assert.equal(stored.lat, c.reply.latitude);
        assert.equal(stored.tz, c.reply.timezone);
        assert.equal(await h.page.evaluate(() => localStorage.getItem('lumara_method')), c.method);
        assert.equal(await h.page.evaluate(() => localStorage.getItem('lumara_school')), c.school);
        assert.equal(await h.page.evaluate(() => locOK), true);
        const sets = await kvSets(h);
        if (c.noMirror) assert.deepEqual(sets, []);
        else assert.deepEqual(sets, [['lumara_method', c.method], ['lumara_school', c.school]]);
      } finally {
        await h.close();
      }
    });
  }
});

describe('device position and fallback', () => {
  it('without an IP answer the device position is named by the reverse lookup, with no zone', async () => {
    const h = await openPage(browser, {
      shell: false, time: NOON, geolocation: { latitude: 53.8, longitude: -1.55 },
      reverse: { address: { town: 'Leeds', county: 'West Yorkshire' } }, timings: { data: { timings: T } },
    });
    try {
      await until(h.page, () => !!localStorage.getItem('lumara_city'));
      assert.deepEqual(JSON.parse(await h.page.evaluate(() => localStorage.getItem('lumara_city'))), { name: 'Leeds', lat: 53.8, lon: -1.55, tz: '' });
      assert.ok(h.requests.some((u) => u.startsWith('https://nominatim.openstreetmap.org/reverse?format=json&lat=53.8&lon=-1.55')));
    } finally {
      await h.close();
    }
  });

  it('a failed reverse lookup names it "Current location"', async () => {
    const h = await openPage(browser, { shell: false, time: NOON, geolocation: { latitude: 53.8, longitude: -1.55 }, reverse: 'fail' });
    try {
      await until(h.page, () => !!localStorage.getItem('lumara_city'));
      assert.equal(JSON.parse(await h.page.evaluate(() => localStorage.getItem('lumara_city'))).name, 'Current location');
    } finally {
      await h.close();
    }
  });

  it('an IP reply at 0,0 and no device position: the unconfirmed fallback, not stored', async () => {
    const h = await openPage(browser, { shell: true, time: NOON, ip: ip({ latitude: 0, longitude: 0 }), answers: { prayer_times: { ok: T } } });
    try {
      await until(h.page, () => document.getElementById('cityInput').value === 'Set your location');
      assert.deepEqual(await h.page.evaluate(() => [locOK, CITY.lat, CITY.lon, localStorage.getItem('lumara_city')]), [false, 21.4225, 39.8262, null]);
    } finally {
      await h.close();
    }
  });
});

describe('typing a city', () => {
  it('Enter in the city box takes the first hit as a typed place', async () => {
    const h = await openPage(browser, {
      shell: true, timezoneId: 'Europe/London', time: NOON, storage: { lumara_city: cityJson({ name: 'Old', lat: 10, lon: 10 }) },
      answers: { prayer_times: { ok: T } },
      search: (u) => (u.searchParams.get('q') === 'Leicester, UK' && u.searchParams.get('limit') === '1' && u.searchParams.get('format') === 'json'
        ? [{ display_name: 'Leicester, Leicestershire, England', lat: '52.6369', lon: '-1.1398' }] : []),
    });
    try {
      await h.page.fill('#cityInput', 'Leicester, UK');
      await h.page.press('#cityInput', 'Enter');
      await until(h.page, () => CITY.name === 'Leicester');
      assert.deepEqual(await h.page.evaluate(() => CITY), { name: 'Leicester', lat: 52.6369, lon: -1.1398, tz: '', manual: true });
    } finally {
      await h.close();
    }
  });

  it('a blank text asks nothing; no hit, a bad hit or a failure changes nothing', async () => {
    for (const search of [[], [{ display_name: 'Nowhere', lat: 'abc', lon: '1' }], 'fail']) {
      const h = await openPage(browser, { shell: false, time: NOON, storage: { lumara_city: cityJson({ name: 'Old', lat: 10, lon: 10 }) }, search });
      try {
        await h.page.evaluate(() => searchCity('   '));
        await h.page.evaluate(() => searchCity('Nowhere'));
        await h.settle(300);
        assert.equal(h.requests.filter((u) => u.includes('/search?')).length, 1);
        assert.equal(await h.page.evaluate(() => CITY.name), 'Old');
      } finally {
        await h.close();
      }
    }
  });
});

describe('the background check of a stored location', () => {
  const cases = [
    { name: 'more than 100 miles from the IP position: moved there', city: { name: 'Cairo', lat: 30.04, lon: 31.24 }, expect: 'Lahore' },
    { name: 'near, without a zone: the zone is learned', city: { name: 'Near Lahore', lat: 31.6, lon: 74.4 }, expect: 'Near Lahore', tz: 'Asia/Karachi' },
    { name: 'a typed place is never moved, and not even checked', city: { name: 'Cairo', lat: 30.04, lon: 31.24, manual: true }, expect: 'Cairo', noAsk: true },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const h = await openPage(browser, {
        shell: true, timezoneId: 'Asia/Karachi', time: NOON, storage: { lumara_city: cityJson(c.city), lumara_method: '5', lumara_method_set: '1' },
        ip: ip(), answers: { prayer_times: { ok: T } }, timings: { data: { timings: T } },
      });
      try {
        await h.settle(400);
        await until(h.page, (n) => JSON.parse(localStorage.getItem('lumara_city')).name === n, c.expect);
        const stored = JSON.parse(await h.page.evaluate(() => localStorage.getItem('lumara_city')));
        if (c.tz) assert.equal(stored.tz, c.tz);
        assert.equal(h.requests.filter((u) => u.startsWith('https://ipapi.co/')).length, c.noAsk ? 0 : 1);
        assert.equal(await h.page.evaluate(() => localStorage.getItem('lumara_method')), '5');
      } finally {
        await h.close();
      }
    });
  }

  it('a place typed while the check is out stays', async () => {
    let release;
    const gate = new Promise((r) => { release = r; });
    const h = await openPage(browser, {
      shell: false, time: NOON, storage: { lumara_city: cityJson({ name: 'Cairo', lat: 30.04, lon: 31.24 }) },
      ip: undefined, timings: { data: { timings: T } },
    });
    try {
      await h.page.route('https://ipapi.co/**', async (route) => {
        await gate;
        await route.fulfill({ contentType: 'application/json', body: JSON.stringify(ip()) });
      });
      await h.page.evaluate(() => reconcileLocation());
      await h.page.evaluate(() => setCity({ name: 'Typed', lat: 51, lon: 0, tz: '', manual: true }));
      release();
      await h.settle(400);
      assert.equal(await h.page.evaluate(() => CITY.name), 'Typed');
    } finally {
      release();
      await h.close();
    }
  });
});

describe('"Use my location"', () => {
  it('the device position wins and the panel is redrawn', async () => {
    const h = await openPage(browser, {
      shell: true, time: NOON, storage: { lumara_city: cityJson({ name: 'Old', lat: 10, lon: 10, manual: true }) },
      geolocation: { latitude: 21.42, longitude: 39.82 }, reverse: { address: { city: 'Makkah' } }, answers: { prayer_times: { ok: T } },
    });
    try {
      await h.page.click('.today-locate');
      await until(h.page, () => CITY.name === 'Makkah');
      assert.equal(await h.page.inputValue('#cityInputP'), 'Makkah');
      assert.equal(await h.page.textContent('.today-locate'), 'Use my location');
    } finally {
      await h.close();
    }
  });

  it('without a device position the IP path decides; its failure is said on the button', async () => {
    // A lookup that fails offline says what is missing; one that answers without a position keeps the
    // advice to type the city.
    const ok = await openPage(browser, { shell: false, time: NOON, storage: { lumara_city: cityJson({ name: 'Old', lat: 10, lon: 10, manual: true }) }, ip: ip() });
    try {
      await ok.page.click('.today-locate');
      await until(ok.page, () => CITY.name === 'Lahore');
    } finally {
      await ok.close();
    }
    for (const [reply, want] of [
      ['fail', 'Finding a place needs a connection — check it and try again.'],
      [{ city: 'Nowhere' }, 'Couldn’t detect — type your city above'],
    ]) {
      const bad = await openPage(browser, { shell: false, time: NOON, storage: { lumara_city: cityJson({ name: 'Old', lat: 10, lon: 10, manual: true }) }, ip: reply });
      try {
        await bad.page.click('.today-locate');
        await until(bad.page, (t) => document.querySelector('.today-locate').textContent === t, want);
        assert.equal(await bad.page.evaluate(() => CITY.name), 'Old');
      } finally {
        await bad.close();
      }
    }
  });
  // The lookup answers seconds later; the user has gone to another screen meanwhile.
  const late = [
    { path: 'the device position, named late', geolocation: { latitude: 21.42, longitude: 39.82 }, slow: 'reverse', reply: { address: { city: 'Makkah' } }, city: 'Makkah', screen: 'qibla', title: 'Qibla' },
    { path: 'the IP position, answered late', slow: 'ip', reply: ip(), city: 'Lahore', screen: 'duas', title: 'Duas' },
  ];
  for (const c of late) {
    it(`an answer after the user moved on (${c.path}) leaves that screen's controls; Today shows the new place`, async () => {
      let release;
      const gate = new Promise((r) => { release = r; });
      const h = await openPage(browser, {
        shell: false, time: NOON, storage: { lumara_city: cityJson({ name: 'Old', lat: 10, lon: 10, manual: true }) },
        geolocation: c.geolocation, [c.slow]: () => gate.then(() => c.reply),
      });
      try {
        await h.page.click('.today-locate');
        await h.page.click(`.rail .nav-item[data-view="${c.screen}"]`);
        release();
        await until(h.page, (name) => CITY.name === name, c.city);
        const panel = () => h.page.evaluate(() => ({
          title: document.getElementById('panelTitle').textContent,
          city: (document.getElementById('cityInputP') || {}).value ?? null,
        }));
        assert.deepEqual(await panel(), { title: c.title, city: null });
        await h.page.click('.rail .nav-item[data-view="home"]');
        assert.deepEqual(await panel(), { title: 'Today', city: c.city });
        assert.equal(JSON.parse(await h.page.evaluate(() => localStorage.getItem('lumara_city'))).name, c.city);
        assert.deepEqual(h.errors, []);
      } finally {
        release();
        await h.close();
      }
    });
  }
});

describe('names from services are shown as text', () => {
  it('an IP city with markup stays plain text in the city box and both panel forms', async () => {
    const evil = '<img src=x onerror="window.__pwned=1">"Bad';
    const h = await openPage(browser, { shell: false, time: NOON, ip: ip({ city: evil }), timings: { data: { timings: T } } });
    try {
      await until(h.page, () => !!localStorage.getItem('lumara_city'));
      await h.page.evaluate(() => updatePanel('home'));
      assert.equal(await h.page.inputValue('#cityInput'), evil);
      assert.equal(await h.page.inputValue('#cityInputP'), evil);
      await h.page.evaluate(() => saveToday());
      assert.equal(await h.page.textContent('#sumCity'), evil);
      assert.equal(await h.page.evaluate(() => document.querySelectorAll('.panel img, main img[src="x"]').length), 0);
      assert.equal(await h.page.evaluate(() => window.__pwned), undefined);
    } finally {
      await h.close();
    }
  });
});
