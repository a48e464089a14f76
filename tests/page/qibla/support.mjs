// Test support for the Qibla and Nearby screens: the page's own service addresses, the Overpass
// interpreter answered from a test's fixtures, and a page-side openExternal while the References
// screen's helper is still an empty stand-in.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const NEARBY_JS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'page', 'qibla', 'nearby.js');

function pageConstant(name) {
  const m = fs.readFileSync(NEARBY_JS, 'utf8').match(new RegExp(`^var ${name} = '([^']+)';$`, 'm'));
  if (!m) throw new Error(`${name} not found in ${NEARBY_JS}`);
  return m[1];
}

export const OVERPASS_URL = pageConstant('OVERPASS_URL');
export const MAP_SITE = pageConstant('MAP_SITE');

// Routes the page's Overpass requests (registered after the harness's own routes, so it answers
// first). `reply(kind, query)` gives, for kind 'mosque' or 'food', a reply object (sent as JSON),
// 'fail' (the request fails), {__status, body} (another status and a raw body) or a promise of one.
// Returns the list of requests seen: {method, contentType, body, query}.
export async function routeOverpass(context, reply) {
  const seen = [];
  await context.route(`${OVERPASS_URL}*`, async (route) => {
    const req = route.request();
    const body = req.postData() ?? '';
    const query = body.startsWith('data=') ? decodeURIComponent(body.slice(5)) : null;
    seen.push({ method: req.method(), contentType: req.headers()['content-type'], body, query });
    const kind = query && query.includes('"place_of_worship"') ? 'mosque' : 'food';
    const v = await reply(kind, query);
    if (v === 'fail') return route.abort('failed');
    const headers = { 'access-control-allow-origin': '*' };
    if (v && v.__status) return route.fulfill({ status: v.__status, headers, contentType: 'text/html', body: v.body });
    return route.fulfill({ status: 200, headers, contentType: 'application/json', body: JSON.stringify(v) });
  });
  return seen;
}

// Page code run before start-up: openExternal as the References screen defines it (the host's
// open_url, else a new browsing context), installed only while that screen's helper is a stand-in.
export const OPEN_EXTERNAL = `
if (/^function openExternal\\(\\) \\{\\s*\\}$/.test(String(openExternal))) {
  openExternal = function (url) {
    if (!bridgeHas('core')) { window.open(url, '_blank', 'noopener'); return; }
    hostCall('open_url', { url: url }).catch(function () { window.open(url, '_blank', 'noopener'); });
  };
}`;

export function cityJson(name, lat, lon, extra = {}) {
  return JSON.stringify({ name, lat, lon, tz: 'Europe/London', ...extra });
}

// A reply element: a node at a point, or a way/relation carrying its centre.
export function node(id, lat, lon, tags) {
  return { type: 'node', id, lat, lon, tags };
}
export function way(id, lat, lon, tags, type = 'way') {
  return { type, id, center: { lat, lon }, tags };
}
