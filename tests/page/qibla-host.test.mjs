// The Qibla and Nearby screens against the real host (lumara-invoke): for a chosen city the bearing,
// the sun method and the nearby places nearest first, whose map link the host's open_url accepts.
// Overpass is answered from fixtures; the page's clock is fixed. Skipped until a build folder with
// lumara-invoke is given (LUMARA_BUILD_DIR, or LUMARA_INVOKE for the tool itself).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, until, tempDir } from './lib/harness.mjs';
import { HostProcess, findInvoke } from './lib/host.mjs';
import { routeOverpass, OPEN_EXTERNAL, MAP_SITE, cityJson, node, way } from './qibla/support.mjs';

const BIN = findInvoke();
const skip = BIN ? false : 'lumara-invoke not built (set LUMARA_BUILD_DIR)';

// How each host call settled; a refused link would fall back to a new window, which is noted instead.
const WATCH_HOST = `
window.__settled = [];
window.__windowOpened = [];
window.open = function (u) { window.__windowOpened.push(u); return null; };
var realHostCall = hostCall;
hostCall = function (cmd, args) {
  var p = realHostCall(cmd, args);
  p.then(function () { window.__settled.push([cmd, 'ok']); }, function (e) { window.__settled.push([cmd, String(e)]); });
  return p;
};`;

describe('Qibla and Nearby with the real host', { skip }, () => {
  let h;
  let host;
  before(async () => {
    host = await HostProcess.start({ bin: BIN, resources: tempDir('lumara-qibla-res-'), data: tempDir('lumara-qibla-data-') });
    h = await Harness.start();
  });
  after(async () => {
    await h?.stop();
    await host?.stop();
  });

  it('Leicester: bearing, sun method, places nearest first and a map link opened by the host', { timeout: 120000 }, async () => {
    const { page, context, errors, close } = await h.open({
      bridge: 'host', host, clock: '2024-03-20T12:00:00Z', timezoneId: 'Europe/London',
      storage: { lumara_city: cityJson('Leicester', 52.6369, -1.1398, { manual: true }) },
      instrument: OPEN_EXTERNAL + WATCH_HOST,
    });
    await routeOverpass(context, (kind) => ({
      elements: kind === 'mosque'
        ? [node(1, 52.6500, -1.1398, { name: 'Masjid Umar' }), way(2, 52.6400, -1.1300, { name: 'Jame Masjid', 'addr:street': 'Asfordby Street' })]
        : [node(3, 52.6450, -1.1398, { name: 'Halal Bites', 'addr:city': 'Leicester' })],
    }));
    try {
      await page.click('.rail .nav-item[data-view="qibla"]');
      assert.equal(await page.textContent('#qiblaDeg'), '119° SE');
      assert.equal(await page.textContent('#qiblaLab'), 'from Leicester to Makkah al-Mukarramah');
      assert.match(await page.textContent('#qiblaSun'), /^☀ Find the Qibla by the sun — right now the sun is toward the S \(~17\d°\)\. Face the sun, then turn \d+° to your left \(anticlockwise\)\. That direction is the Qibla\.$/);
      await h.screenshot(page, 'qibla-host');

      await page.click('.rail .nav-item[data-view="nearby"]');
      await until(page, () => document.querySelectorAll('#nearbyBody .near-card').length === 3, null, 15000);
      const cards = await page.$$eval('#nearbyBody .near-card h3', (els) => els.map((e) => e.textContent));
      assert.deepEqual(cards, ['Jame Masjid', 'Masjid Umar', 'Halal Bites']);
      await h.screenshot(page, 'nearby-host');
      await page.click('#nearbyBody .near-card .near-map');
      await until(page, () => window.__settled.some((s) => s[0] === 'open_url'));
      assert.deepEqual(await page.evaluate(() => window.__settled.filter((s) => s[0] === 'open_url')), [['open_url', 'ok']]);
      const opened = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'open_url').map((c) => c.args.url));
      assert.deepEqual(opened, [`${MAP_SITE}/?mlat=52.64&mlon=-1.13#map=17/52.64/-1.13`]);
      assert.deepEqual(await page.evaluate(() => window.__windowOpened), [], 'the host accepted the link');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
