// The Nearby screen: the two Overpass queries, what is kept of their replies and in which order,
// the cards with their map links reaching the host's open_url, hostile names shown as text, a failed
// service, Refresh, and a location change while the screen is open. Overpass is answered from fixtures.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, until } from './lib/harness.mjs';
import { routeOverpass, OPEN_EXTERNAL, MAP_SITE, cityJson, node, way } from './qibla/support.mjs';

const LONDON = cityJson('London', 51.5074, -0.1278);
const NO_MOSQUES = 'No masājid mapped within ~9 mi on OpenStreetMap yet.';
const NO_FOOD = 'No fully-halal restaurants mapped nearby on OpenStreetMap yet. Only places listed as halal are shown — a general restaurant or store is never assumed halal.';

function mosqueQuery(lat, lon) {
  const a = `(around:15000,${lat},${lon})`;
  return '[out:json][timeout:25];(' +
    `nwr["amenity"="place_of_worship"]["religion"="muslim"]${a};` +
    `nwr["building"="mosque"]${a};` +
    `nwr["amenity"="prayer_room"]["religion"="muslim"]${a};` +
    `nwr["name"~"masjid|masjed|musalla|mussalla|islamic cent|jamia|jame masjid",i]${a};` +
    ');out center 80;';
}

function foodQuery(lat, lon) {
  const a = `(around:15000,${lat},${lon})`;
  const f = '["amenity"~"^(restaurant|fast_food|cafe|food_court|ice_cream|bakery)$"]';
  return '[out:json][timeout:25];(' +
    `nwr${f}["diet:halal"="only"]${a};` +
    `nwr${f}["cuisine"~"halal",i]${a};` +
    `nwr${f}["name"~"halal",i]${a};` +
    ');out center 80;';
}

// What the screen shows: the section labels and, per card, its lines.
function shown(page) {
  return page.evaluate(() => {
    const body = document.getElementById('nearbyBody');
    return {
      heads: [...body.querySelectorAll('.near-head')].map((e) => e.textContent),
      none: [...body.querySelectorAll('.near-none')].map((e) => e.textContent),
      grids: [...body.querySelectorAll('.grid')].map((g) => [...g.querySelectorAll('.near-card')].map((c) => ({
        kind: c.querySelector('.eyebrow').textContent,
        name: c.querySelector('h3').textContent,
        addr: c.querySelector('p') ? c.querySelector('p').textContent : null,
        tags: [...c.querySelectorAll('.near-tag')].map((t) => t.textContent),
      }))),
      text: body.textContent,
    };
  });
}

// A page on London with the Nearby screen not yet shown, Overpass answered by `reply`.
async function openLondon(h, reply, opts = {}) {
  const opened = await h.open({
    bridge: 'stub', answers: { open_url: { ok: null } }, storage: { lumara_city: LONDON }, instrument: OPEN_EXTERNAL, ...opts,
  });
  const requests = await routeOverpass(opened.context, reply);
  return { ...opened, requests };
}

describe('nearby places', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('sends the two queries at once as form posts and shows the waiting text meanwhile', async () => {
    let release;
    const gate = new Promise((r) => { release = r; });
    const { page, requests, errors, close } = await openLondon(h, async () => { await gate; return { elements: [] }; });
    try {
      await page.click('.rail .nav-item[data-view="nearby"]');
      await until(page, () => document.getElementById('nearbyBody').textContent === 'Finding masājid and halal food near London…');
      for (let i = 0; i < 100 && requests.length < 2; i++) await new Promise((r) => setTimeout(r, 50));
      assert.equal(requests.length, 2, 'both requests are out before either is answered');
      const byKind = Object.fromEntries(requests.map((r) => [r.query.includes('place_of_worship') ? 'mosque' : 'food', r]));
      assert.equal(byKind.mosque.query, mosqueQuery(51.5074, -0.1278));
      assert.equal(byKind.food.query, foodQuery(51.5074, -0.1278));
      for (const r of requests) {
        assert.equal(r.method, 'POST');
        assert.equal(r.contentType, 'application/x-www-form-urlencoded');
        assert.equal(r.body, `data=${encodeURIComponent(r.query)}`);
      }
      release();
      await until(page, () => document.querySelectorAll('#nearbyBody .near-none').length === 2);
      const s = await shown(page);
      assert.deepEqual(s.heads, ['Mosques near London', 'Halal restaurants']);
      assert.deepEqual(s.none, [NO_MOSQUES, NO_FOOD]);
      // Shown again without a location change: nothing is asked again.
      await page.click('.rail .nav-item[data-view="home"]');
      await page.click('.rail .nav-item[data-view="nearby"]');
      assert.equal(requests.length, 2);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('keeps named places with a position, ways at their centre, nearest first, 15 of each, with their addresses', async () => {
    // Distances from London's centre grow with the latitude offset (about 0.069 mi per 0.001°).
    const at = (dLat) => [51.5074 + dLat, -0.1278];
    const mosques = [
      node(1, ...at(0.050), { name: 'Far Masjid', 'addr:city': 'London' }),
      node(2, ...at(0.002), { amenity: 'place_of_worship' }), // no name: never listed
      way(3, ...at(0.004), { name: 'East London Mosque', 'addr:housenumber': '82-92', 'addr:street': 'Whitechapel Road' }),
      way(4, ...at(0.010), { name: 'Relation Mosque', 'addr:street': 'Brick Lane', 'addr:city': 'London' }, 'relation'),
      { type: 'way', id: 5, tags: { name: 'No position' } },
      node(6, 95, 0, { name: 'Off the Earth' }),
      { type: 'node', id: 7, lat: '51.5', lon: '-0.12', tags: { name: 'Text position' } },
      node(8, ...at(0.020), { name: '   ' }),
      node(9, ...at(0.030), { name: 'Tie A' }),
      node(10, ...at(0.030), { name: 'Tie B' }),
      ...Array.from({ length: 20 }, (_, i) => node(100 + i, ...at(0.100 + i * 0.010), { name: `Masjid ${i + 1}` })),
    ];
    const food = [
      node(20, ...at(0.006), { name: 'Halal Grill', 'addr:street': 'High Street' }),
      way(21, ...at(0.003), { name: 'Kebab House', cuisine: 'kebab;halal' }),
    ];
    const { page, requests, errors, close } = await openLondon(h, (kind) => ({ elements: kind === 'mosque' ? mosques : food }));
    try {
      await page.click('.rail .nav-item[data-view="nearby"]');
      await until(page, () => document.querySelectorAll('#nearbyBody .near-card').length > 0);
      const s = await shown(page);
      assert.equal(requests.length, 2);
      assert.deepEqual(s.heads, ['Mosques near London', 'Halal restaurants']);
      assert.deepEqual(s.none, []);
      const [m, f] = s.grids;
      assert.deepEqual(m.map((c) => c.name), ['East London Mosque', 'Relation Mosque', 'Tie A', 'Tie B', 'Far Masjid',
        ...Array.from({ length: 10 }, (_, i) => `Masjid ${i + 1}`)]);
      assert.deepEqual(m.slice(0, 2), [
        { kind: 'Masjid · 0.3 mi', name: 'East London Mosque', addr: '82-92 Whitechapel Road', tags: ['Open in map'] },
        { kind: 'Masjid · 0.7 mi', name: 'Relation Mosque', addr: 'Brick Lane', tags: ['Open in map'] },
      ]);
      assert.deepEqual(m[2].addr, null);
      assert.deepEqual(m[4], { kind: 'Masjid · 3.5 mi', name: 'Far Masjid', addr: 'London', tags: ['Open in map'] });
      assert.deepEqual(f, [
        { kind: 'Halal · 0.2 mi', name: 'Kebab House', addr: null, tags: ['Open in map', 'Community-reported'] },
        { kind: 'Halal · 0.4 mi', name: 'Halal Grill', addr: 'High Street', tags: ['Open in map', 'Community-reported'] },
      ]);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('"Open in map" sends the map site\'s page for the point to the host\'s open_url', async () => {
    const { page, close } = await openLondon(h, (kind) => ({
      elements: kind === 'mosque' ? [way(3, 51.5194, -0.0651, { name: 'East London Mosque' })] : [],
    }));
    try {
      await page.click('.rail .nav-item[data-view="nearby"]');
      await page.click('#nearbyBody .near-map');
      await until(page, () => window.__calls.some((c) => c.cmd === 'open_url'));
      const calls = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'open_url').map((c) => c.args));
      assert.deepEqual(calls, [{ url: `${MAP_SITE}/?mlat=51.5194&mlon=-0.0651#map=17/51.5194/-0.0651` }]);
    } finally {
      await close();
    }
  });

  it('shows hostile names and addresses as plain text', async () => {
    const hostile = [
      '<img src=x onerror="window.__pwned=1">',
      '"><script>window.__pwned=2</script>',
      "'); window.__pwned=3; ('",
    ];
    const { page, errors, close } = await openLondon(h, (kind) => ({
      elements: kind === 'mosque'
        ? hostile.map((name, i) => node(i + 1, 51.51 + i * 0.01, -0.12, { name, 'addr:street': name }))
        : [node(9, 51.52, -0.12, { name: hostile[0], 'addr:city': hostile[1] })],
    }));
    try {
      await page.click('.rail .nav-item[data-view="nearby"]');
      await until(page, () => document.querySelectorAll('#nearbyBody .near-card').length === 4);
      const s = await shown(page);
      assert.deepEqual(s.grids[0].map((c) => [c.name, c.addr]), hostile.map((n) => [n, n]));
      assert.deepEqual(s.grids[1].map((c) => [c.name, c.addr]), [[hostile[0], hostile[1]]]);
      for (const b of await page.$$('#nearbyBody .near-map')) await b.click();
      assert.equal(await page.evaluate(() => document.querySelectorAll('#nearbyBody img, #nearbyBody script').length), 0);
      assert.equal(await page.evaluate(() => window.__pwned), undefined);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  // A service that was not reached says so; "none mapped" stays for a real empty answer.
  const FAILED = 'Couldn’t reach the map service — check your connection and try Refresh.';
  for (const [what, reply, want] of [
    ['requests that fail', () => 'fail', { text: FAILED }],
    ['an error page from the service', () => ({ __status: 504, body: '<html><body>Gateway Timeout</body></html>' }), { text: FAILED }],
    ['replies that are not JSON or hold no list', (kind) => (kind === 'mosque' ? { __status: 200, body: 'runtime error: out of memory' } : { elements: 'none' }), { text: FAILED }],
    ['one query failing beside a real empty answer', (kind) => (kind === 'mosque' ? 'fail' : { elements: [] }),
      { heads: ['Mosques near London', 'Halal restaurants'], none: [FAILED, NO_FOOD] }],
    ['two real empty answers', () => ({ elements: [] }), { heads: ['Mosques near London', 'Halal restaurants'], none: [NO_MOSQUES, NO_FOOD] }],
  ]) {
    it(`${what}: ${want.text ? 'the service could not be reached' : 'each kind says what it got'}`, async () => {
      const { page, errors, close } = await openLondon(h, reply);
      try {
        await page.click('.rail .nav-item[data-view="nearby"]');
        await until(page, () => !/^Finding/.test(document.getElementById('nearbyBody').textContent));
        const s = await shown(page);
        if (want.text) {
          assert.equal(s.text, want.text);
          assert.deepEqual(s.heads, []);
        } else {
          assert.deepEqual(s.heads, want.heads);
          assert.deepEqual(s.none, want.none);
        }
        assert.deepEqual(errors.filter((e) => !/Failed to load resource/.test(e)), []);
      } finally {
        await close();
      }
    });
  }

  it('a location change while the screen is open reloads it for the new place; while hidden, on the next visit', async () => {
    const { page, requests, close } = await openLondon(h, (kind, q) => {
      const here = /around:15000,([-\d.]+),([-\d.]+)/.exec(q);
      return { elements: kind === 'mosque' ? [node(1, Number(here[1]) + 0.01, Number(here[2]), { name: `Masjid at ${here[1]}` })] : [] };
    });
    try {
      await page.click('.rail .nav-item[data-view="nearby"]');
      await until(page, () => document.querySelector('#nearbyBody h3')?.textContent === 'Masjid at 51.5074');
      await page.evaluate(() => setCity({ name: 'Birmingham', lat: 52.4862, lon: -1.8904, tz: '', manual: true }));
      await until(page, () => document.querySelector('#nearbyBody h3')?.textContent === 'Masjid at 52.4862');
      assert.equal((await shown(page)).heads[0], 'Mosques near Birmingham');
      assert.deepEqual(requests.map((r) => /around:15000,([-\d.]+),/.exec(r.query)[1]).sort(), ['51.5074', '51.5074', '52.4862', '52.4862']);

      await page.click('.rail .nav-item[data-view="qibla"]');
      await page.evaluate(() => setCity({ name: 'Leeds', lat: 53.8008, lon: -1.5491, tz: '', manual: true }));
      assert.equal(requests.length, 4, 'nothing is asked while the screen is hidden');
      await page.click('.rail .nav-item[data-view="nearby"]');
      await until(page, () => document.querySelector('#nearbyBody h3')?.textContent === 'Masjid at 53.8008');
      assert.equal(requests.length, 6);
    } finally {
      await close();
    }
  });

  it('Refresh loads again; an older load answering late does not replace the newer list', async () => {
    const gates = [];
    let n = 0;
    const { page, requests, close } = await openLondon(h, async (kind) => {
      const load = Math.floor(n++ / 2) + 1;
      if (load === 1) await new Promise((r) => gates.push(r));
      return { elements: kind === 'mosque' ? [node(load, 51.51, -0.12, { name: `Load ${load}` })] : [] };
    });
    try {
      await page.click('.rail .nav-item[data-view="nearby"]');
      for (let i = 0; i < 100 && requests.length < 2; i++) await new Promise((r) => setTimeout(r, 50));
      await page.click('#nearby .nearby-refresh button');
      await until(page, () => document.querySelector('#nearbyBody h3')?.textContent === 'Load 2');
      gates.forEach((r) => r());
      await new Promise((r) => setTimeout(r, 300));
      await page.evaluate(() => 0);
      assert.equal(await page.evaluate(() => document.querySelector('#nearbyBody h3').textContent), 'Load 2');
      assert.equal(requests.length, 4);
    } finally {
      await close();
    }
  });

  it('on the fallback location: a request for a location and no search around it', async () => {
    const { page, requests, close } = await openLondon(h, () => ({ elements: [] }), { storage: {} });
    try {
      await until(page, () => !!CITY && CITY.name === 'Set your location', null, 30000);
      await page.click('.rail .nav-item[data-view="nearby"]');
      assert.equal(await page.evaluate(() => document.getElementById('nearbyBody').textContent),
        'Set your location on the Today page to find masājid and halal food near you.');
      await page.click('#nearby .nearby-refresh button');
      assert.equal(requests.length, 0);
      // A place set while the screen is open is searched at once.
      await page.evaluate(() => setCity({ name: 'Leeds', lat: 53.8008, lon: -1.5491, tz: '', manual: true }));
      await until(page, () => document.querySelectorAll('#nearbyBody .near-none').length === 2);
      assert.equal(requests.length, 2);
    } finally {
      await close();
    }
  });

  it('without a location: the waiting text and no request', async () => {
    const { page, requests, close } = await openLondon(h, () => ({ elements: [] }), { storage: {}, offline: 'hang' });
    try {
      await page.click('.rail .nav-item[data-view="nearby"]');
      assert.equal(await page.evaluate(() => document.getElementById('nearbyBody').textContent),
        'Detecting your location… if this doesn’t resolve, set your city on the Today page.');
      await page.click('#nearby .nearby-refresh button');
      assert.equal(requests.length, 0);
    } finally {
      await close();
    }
  });
});
