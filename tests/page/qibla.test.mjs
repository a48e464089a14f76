// The Qibla screen: the great-circle bearing and its words, the fallback location, the sun method
// (against an independent solar-position implementation), and the live compass's orientation events.
// The page's clock is fixed wherever the sun or a timer matters.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as SunCalc from 'suncalc';
import { Harness, until } from './lib/harness.mjs';
import { cityJson } from './qibla/support.mjs';

const LONDON = cityJson('London', 51.5074, -0.1278);
const NOON_EQUINOX = '2024-03-20T12:00:00Z';

function qiblaTexts(page) {
  return page.evaluate(() => ({
    deg: document.getElementById('qiblaDeg').textContent,
    lab: document.getElementById('qiblaLab').textContent,
    sun: document.getElementById('qiblaSun').textContent,
    needle: document.getElementById('needle').style.transform,
    transition: document.getElementById('needle').style.transition,
    sunHidden: document.getElementById('sunMark').hidden,
    sunTurn: document.getElementById('sunMark').style.transform,
  }));
}

function rotation(transform) {
  const m = /^rotate\((-?[\d.e-]+)deg\)$/.exec(transform);
  assert.ok(m, `a rotation: ${transform}`);
  return Number(m[1]);
}

describe('qibla bearing', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('shows whole degrees and the eight-point word for each place, turns the needle and names the place', async () => {
    const { page, errors, close } = await h.open({ storage: { lumara_city: LONDON }, clock: NOON_EQUINOX });
    try {
      await page.click('.rail .nav-item[data-view="qibla"]');
      const places = [
        ['London', 51.5074, -0.1278, '119° SE', 118.987],
        ['New York', 40.7128, -74.006, '58° NE', 58.482],
        ['Jakarta', -6.2088, 106.8456, '295° NW', 295.152],
        ['Karachi', 24.8607, 67.0011, '268° W', 267.741],
        ['Cape Town', -33.9249, 18.4241, '23° NE', 23.353],
        // Just west of due north: 359.56° rounds to 360 and reads north; 359.30° stays 359.
        ['Equator east', 0, 40.0, '360° N', 359.557],
        ['Equator further east', 0, 40.1, '359° N', 359.302],
      ];
      for (const [name, lat, lon, shown, b] of places) {
        await page.evaluate((c) => setCity(c), { name, lat, lon, tz: '' });
        const t = await qiblaTexts(page);
        assert.equal(t.deg, shown, name);
        assert.equal(t.lab, `from ${name} to Makkah al-Mukarramah`);
        assert.ok(Math.abs(rotation(t.needle) - b) < 0.001, `${name}: ${t.needle}`);
        assert.equal(t.transition, 'transform 0.8s');
        const state = await page.evaluate(() => qiblaBearing);
        assert.ok(state >= 0 && state < 360 && Math.abs(state - b) < 0.001, `${name}: ${state}`);
      }
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('words: sixteen points by b / 22.5 and eight by b / 45, halves going up, 360 back to north', async () => {
    const { page, close } = await h.open();
    try {
      const cases = [
        [0, 'N', 'N'], [11.24, 'N', 'N'], [11.25, 'NNE', 'N'], [22.5, 'NNE', 'NE'], [45, 'NE', 'NE'], [67.5, 'ENE', 'E'],
        [90, 'E', 'E'], [157.5, 'SSE', 'S'], [177.5, 'S', 'S'], [202.5, 'SSW', 'SW'], [247.5, 'WSW', 'W'],
        [292.5, 'WNW', 'NW'], [337.5, 'NNW', 'N'], [348.74, 'NNW', 'N'], [348.75, 'N', 'N'], [359.5, 'N', 'N'],
        [22.49, 'NNE', 'N'], [157.49, 'SSE', 'SE'],
      ];
      const got = await page.evaluate((cs) => cs.map(([b]) => [b, bearingName(b), pointName8(b)]), cases);
      assert.deepEqual(got, cases);
    } finally {
      await close();
    }
  });

  it('before any location: the dash and the plain label; on the fallback location: no bearing, a request for one', async () => {
    // The IP lookup never answers: no location yet.
    const waiting = await h.open({ offline: 'hang' });
    try {
      await waiting.page.click('.rail .nav-item[data-view="qibla"]');
      const t = await qiblaTexts(waiting.page);
      assert.equal(t.deg, '—');
      assert.equal(t.lab, 'bearing to Makkah al-Mukarramah');
      assert.equal(t.sun, '');
      assert.equal(await waiting.page.evaluate(() => qiblaBearing), null);
    } finally {
      await waiting.close();
    }
    // Offline: no IP answer and no device position give the fallback at the Kaaba itself, where a
    // bearing means nothing: the screen asks for a location and shows no bearing and no sun turn.
    const { page, errors, close } = await h.open();
    try {
      // The device position is asked for first and gives up after its own time-out.
      await until(page, () => !!CITY && CITY.name === 'Set your location', null, 30000);
      await page.click('.rail .nav-item[data-view="qibla"]');
      const t = await qiblaTexts(page);
      assert.equal(t.deg, '—');
      assert.equal(t.lab, 'Set your location on the Today page to find the direction of the Qibla.');
      assert.equal(t.sun, '');
      assert.equal(t.sunHidden, true);
      assert.equal(rotation(t.needle), 0);
      assert.equal(await page.evaluate(() => qiblaBearing), null);
      // A live heading turns no needle without a bearing to show.
      await page.evaluate(() => { startCompass(); onOrient({ webkitCompassHeading: 90 }); });
      assert.equal(rotation((await qiblaTexts(page)).needle), 0);
      // A real place brings the bearing back.
      await page.evaluate(() => setCity({ name: 'London', lat: 51.5074, lon: -0.1278, tz: '', manual: true }));
      assert.equal((await qiblaTexts(page)).deg, '119° SE');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

});

describe('sun method', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('London at noon UTC on 20 March 2024: the sun toward the S, turn 59° to the left', async () => {
    const { page, errors, close } = await h.open({ storage: { lumara_city: LONDON }, clock: NOON_EQUINOX });
    try {
      const s = await page.evaluate(() => sunPosition(new Date(), 51.5074, -0.1278));
      assert.ok(Math.abs(s.az - 177.5) < 0.1 && Math.abs(s.el - 38.6) < 0.1, JSON.stringify(s));
      await page.click('.rail .nav-item[data-view="qibla"]');
      const t = await qiblaTexts(page);
      assert.equal(t.sun, '☀ Find the Qibla by the sun — right now the sun is toward the S (~177°). Face the sun, then turn 59° to your left (anticlockwise). That direction is the Qibla.');
      const bold = await page.$$eval('#qiblaSun b', (els) => els.map((e) => e.textContent));
      assert.deepEqual(bold, ['Find the Qibla by the sun', 'S', '59° to your left (anticlockwise)']);
      assert.equal(t.sunHidden, false);
      assert.ok(Math.abs(rotation(t.sunTurn) - s.az) < 0.001, t.sunTurn);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('a morning sun east of the bearing turns to the right; at midnight the night text and no sun mark', async () => {
    const morning = await h.open({ storage: { lumara_city: LONDON }, clock: '2024-06-21T04:30:00Z' });
    try {
      await morning.page.click('.rail .nav-item[data-view="qibla"]');
      const s = await morning.page.evaluate(() => sunPosition(new Date(), 51.5074, -0.1278));
      const turn = Math.round(118.98721949633443 - s.az);
      assert.ok(s.el > 0 && turn > 0 && turn < 180, JSON.stringify(s));
      const t = await qiblaTexts(morning.page);
      assert.match(t.sun, new RegExp(`Face the sun, then turn ${turn}° to your right \\(clockwise\\)\\. That direction is the Qibla\\.$`));
    } finally {
      await morning.close();
    }
    const { page, close } = await h.open({ storage: { lumara_city: LONDON }, clock: '2024-03-20T00:00:00Z' });
    try {
      await page.click('.rail .nav-item[data-view="qibla"]');
      const t = await qiblaTexts(page);
      assert.equal(t.sun, '☀ The sun is below the horizon now — use this by day. Otherwise hold the device flat, point its top to true North, and read the needle.');
      assert.equal(t.sunHidden, true);
      assert.equal(await page.locator('#sunMark').isVisible(), false);
    } finally {
      await close();
    }
  });

  it('agrees with an independent solar-position library within 0.5° wherever the sun is 5° to 80° high', async () => {
    const { page, close } = await h.open();
    try {
      const places = [
        ['London', 51.5074, -0.1278], ['Makkah', 21.4225, 39.8262], ['Jakarta', -6.2088, 106.8456],
        ['Cape Town', -33.9249, 18.4241], ['New York', 40.7128, -74.006], ['Tromsø', 69.65, 18.96],
        ['Auckland', -36.85, 174.76], ['Honolulu', 21.31, -157.86], ['Quito', -0.18, -78.47],
      ];
      const times = [];
      for (const day of ['2024-03-20', '2024-06-21', '2024-09-22', '2024-12-21', '2031-02-14', '2019-11-03']) {
        for (let hour = 0; hour < 24; hour += 1.5) times.push(new Date(`${day}T00:00:00Z`).getTime() + hour * 3600000);
      }
      const cases = places.flatMap(([name, lat, lon]) => times.map((t) => ({ name, lat, lon, t })));
      const ours = await page.evaluate((cs) => cs.map((c) => sunPosition(new Date(c.t), c.lat, c.lon)), cases);
      let compared = 0;
      cases.forEach((c, i) => {
        const ref = SunCalc.getPosition(new Date(c.t), c.lat, c.lon);
        const at = `${c.name} ${new Date(c.t).toISOString()}`;
        assert.ok(ours[i].az >= 0 && ours[i].az < 360, `${at}: azimuth ${ours[i].az}`);
        if (ref.altitude >= 5 && ref.altitude <= 80) {
          compared++;
          const daz = Math.abs(((ours[i].az - ref.azimuth + 540) % 360) - 180);
          assert.ok(Math.abs(ours[i].el - ref.altitude) <= 0.5, `${at}: elevation ${ours[i].el} against ${ref.altitude}`);
          assert.ok(daz <= 0.5, `${at}: azimuth ${ours[i].az} against ${ref.azimuth}`);
        } else if (ref.altitude < -2) {
          assert.ok(ours[i].el < 0, `${at}: below the horizon, got ${ours[i].el}`);
        }
      });
      assert.ok(compared >= 150, `compared ${compared} positions`);
    } finally {
      await close();
    }
  });
});

// Orientation events are synthesised in the page; addEventListener is watched to count the listeners.
// Chromium asks for a permission before orientation events; most platforms do not, which
// NO_PERMISSION_STEP plays.
const NO_PERMISSION_STEP = 'delete DeviceOrientationEvent.requestPermission;';
const WATCH_LISTENERS = `
window.__orientListeners = [];
(function () {
  var add = window.addEventListener;
  window.addEventListener = function (type, fn, opts) {
    if (/^deviceorientation/.test(type)) window.__orientListeners.push([type, opts]);
    return add.apply(this, arguments);
  };
})();`;

function orient(page, type, init, compassHeading) {
  return page.evaluate(([ty, i, ch]) => {
    const e = new DeviceOrientationEvent(ty, i);
    if (ch !== undefined) Object.defineProperty(e, 'webkitCompassHeading', { value: ch });
    window.dispatchEvent(e);
  }, [type, init, compassHeading]);
}

describe('live compass', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  const LIVE = 'Live · turn your device until the needle points straight up — that direction is the Qibla';
  const NONE = 'No live compass on this device — use the sun method below (or point the device’s top to true North).';

  it('an absolute orientation turns the needle relative to the device; the label stays live after a location change', async () => {
    const { page, errors, close } = await h.open({ storage: { lumara_city: LONDON }, clock: NOON_EQUINOX, instrument: NO_PERMISSION_STEP + WATCH_LISTENERS });
    try {
      await page.click('.rail .nav-item[data-view="qibla"]');
      await page.click('.rail .nav-item[data-view="home"]');
      await page.click('.rail .nav-item[data-view="qibla"]');
      // Installed once, capturing, for both event types, however often the screen is shown.
      assert.deepEqual(await page.evaluate(() => window.__orientListeners),
        [['deviceorientationabsolute', true], ['deviceorientation', true]]);
      await orient(page, 'deviceorientationabsolute', { alpha: 90, absolute: true });
      let t = await qiblaTexts(page);
      assert.equal(t.lab, LIVE);
      assert.ok(Math.abs(rotation(t.needle) - (118.98721949633443 - 270 + 360)) < 0.001, t.needle);
      assert.equal(t.transition, 'transform 0.12s linear');
      await page.clock.runFor(2600);
      assert.equal((await qiblaTexts(page)).lab, LIVE);

      await page.evaluate(() => setCity({ name: 'Karachi', lat: 24.8607, lon: 67.0011, tz: '' }));
      t = await qiblaTexts(page);
      assert.equal(t.deg, '268° W');
      assert.equal(t.lab, LIVE);
      assert.ok(Math.abs(rotation(t.needle) - (118.98721949633443 - 270 + 360)) < 0.001, 'the needle stays with the device');
      // The next event uses the new bearing.
      await orient(page, 'deviceorientationabsolute', { alpha: 0, absolute: true });
      assert.ok(Math.abs(rotation((await qiblaTexts(page)).needle) - (267.7409955017553 - 360 + 360)) < 0.001);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('a compass heading wins over alpha; relative and empty events are ignored and the hint comes after 2600 ms', async () => {
    const { page, close } = await h.open({ storage: { lumara_city: LONDON }, clock: NOON_EQUINOX, instrument: NO_PERMISSION_STEP });
    try {
      await page.click('.rail .nav-item[data-view="qibla"]');
      const from = 'from London to Makkah al-Mukarramah';
      await orient(page, 'deviceorientation', { alpha: 50, absolute: false });
      await orient(page, 'deviceorientation', { alpha: null, absolute: true });
      await orient(page, 'deviceorientation', { absolute: false }, Number.NaN);
      let t = await qiblaTexts(page);
      assert.equal(t.lab, from);
      assert.ok(Math.abs(rotation(t.needle) - 118.98721949633443) < 0.001);
      assert.equal(await page.evaluate(() => qiblaLive), false);
      await page.clock.runFor(2599);
      assert.equal((await qiblaTexts(page)).lab, from);
      await page.clock.runFor(1);
      t = await qiblaTexts(page);
      assert.equal(t.lab, NONE);
      assert.ok(Math.abs(rotation(t.needle) - 118.98721949633443) < 0.001, 'the fixed bearing stays on the needle');

      // A vendor compass heading (even on a relative event) makes the compass live.
      await orient(page, 'deviceorientation', { alpha: 200, absolute: false }, 30);
      t = await qiblaTexts(page);
      assert.equal(t.lab, LIVE);
      assert.ok(Math.abs(rotation(t.needle) - (118.98721949633443 - 30)) < 0.001, t.needle);
    } finally {
      await close();
    }
  });

  // Where the platform asks for permission first, nothing starts until the button is pressed.
  const PERMISSION = (answer) => `
window.__asked = 0;
DeviceOrientationEvent.requestPermission = function () {
  window.__asked++;
  return ${answer === 'throw' ? "Promise.reject(new Error('no gesture'))" : `Promise.resolve('${answer}')`};
};`;

  for (const [answer, label, started, hidden] of [
    ['denied', 'Compass permission denied — showing the fixed bearing.', false, false],
    ['granted', 'from London to Makkah al-Mukarramah', true, true],
    ['throw', 'from London to Makkah al-Mukarramah', true, false],
  ]) {
    it(`a permission answer of "${answer}"`, async () => {
      const { page, close } = await h.open({ storage: { lumara_city: LONDON }, clock: NOON_EQUINOX, instrument: PERMISSION(answer) + WATCH_LISTENERS });
      try {
        await page.click('.rail .nav-item[data-view="qibla"]');
        assert.deepEqual(await page.evaluate(() => [window.__asked, window.__orientListeners.length, compassStarted]), [0, 0, false]);
        await page.click('#compassBtn');
        await until(page, (want) => window.__asked === 1 && compassStarted === want.started &&
          document.getElementById('qiblaLab').textContent === want.label, { started, label });
        const t = await qiblaTexts(page);
        assert.equal(t.lab, label);
        assert.equal(await page.evaluate(() => compassStarted), started);
        assert.equal(await page.locator('#compassBtn').isVisible(), !hidden);
      } finally {
        await close();
      }
    });
  }

  it('without a permission step the button starts the compass (already running) and hides itself', async () => {
    const { page, close } = await h.open({ storage: { lumara_city: LONDON }, clock: NOON_EQUINOX, instrument: NO_PERMISSION_STEP + WATCH_LISTENERS });
    try {
      await page.click('.rail .nav-item[data-view="qibla"]');
      assert.equal(await page.locator('#compassBtn').isVisible(), true);
      await page.click('#compassBtn');
      assert.equal(await page.locator('#compassBtn').isVisible(), false);
      assert.equal(await page.evaluate(() => window.__orientListeners.length), 2);
    } finally {
      await close();
    }
  });
});
