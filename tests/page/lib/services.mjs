// The Today screen's outside services (IP geolocation, geocoding, prayer timings), answered from a
// test's fixtures. Both page harnesses route through here, so a service is recognised and answered in
// one way. The addresses are read from the page's own constants, so the tests follow the page.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const PAGE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'page');
const TABLES = path.join(PAGE_DIR, 'today', 'tables.js');

function pageConstant(name, file = TABLES) {
  const src = fs.readFileSync(file, 'utf8');
  const m = src.match(new RegExp(`^var ${name} = '([^']+)';$`, 'm'));
  if (!m) throw new Error(`${name} not found in ${file}`);
  return m[1];
}

export const GEO_IP_URL = pageConstant('GEO_IP_URL');
export const GEOCODE_BASE = pageConstant('GEOCODE_BASE');
export const TIMINGS_URL = pageConstant('TIMINGS_URL');

// The References screen's services: the online Qur'an text API (search, one verse), the tafsir API,
// the open hadith dataset (its edition files and per-hadith records) and the AI provider's Messages
// endpoint of the browser path.
export const QURAN_API = pageConstant('API', path.join(PAGE_DIR, 'frame', 'bridge.js'));
export const HAD_BASE = pageConstant('HAD_BASE', path.join(PAGE_DIR, 'frame', 'bridge.js'));
export const QURAN_V4 = pageConstant('QURAN_V4', path.join(PAGE_DIR, 'references', 'vocab.js'));
export const AI_MESSAGES_URL = pageConstant('AI_MESSAGES_URL', path.join(PAGE_DIR, 'references', 'vocab.js'));

// Which service a request goes to: 'ip', 'search', 'reverse', 'timings', 'quranSearch', 'quranAyah',
// 'tafsir', 'hadithDataset', 'ai', or null for none of them.
export function serviceOf(url) {
  const u = url instanceof URL ? url : new URL(url);
  const bare = `${u.origin}${u.pathname}`;
  if (bare === GEO_IP_URL) return 'ip';
  if (bare === `${GEOCODE_BASE}/search`) return 'search';
  if (bare === `${GEOCODE_BASE}/reverse`) return 'reverse';
  if (bare === TIMINGS_URL) return 'timings';
  if (bare.startsWith(`${QURAN_API}/search/`)) return 'quranSearch';
  if (bare.startsWith(`${QURAN_API}/ayah/`)) return 'quranAyah';
  if (bare.startsWith(`${QURAN_V4}/api/v4/tafsirs/`)) return 'tafsir';
  if (bare.startsWith(HAD_BASE)) return 'hadithDataset';
  if (bare === AI_MESSAGES_URL) return 'ai';
  return null;
}

// Answers a request to one of the services from fixtures {ip, search, reverse, timings}. A fixture is
// a reply (sent as JSON), a function of the URL (and the request) giving one, {__status, body} for another status, or
// 'fail' (the request fails). Returns false, without answering, when the request is for no service
// or the fixture gives nothing: the caller then treats it like any other outside request.
export async function answerService(route, fixtures = {}) {
  const url = new URL(route.request().url());
  const kind = serviceOf(url);
  if (!kind) return false;
  const fx = fixtures[kind];
  const v = typeof fx === 'function' ? fx(url, route.request()) : fx;
  if (v === undefined) return false;
  if (v === 'fail') {
    await route.abort('failed');
  } else {
    const status = v && v.__status ? v.__status : 200;
    const body = v && v.__status ? v.body : v;
    await route.fulfill({ status, contentType: 'application/json', body: JSON.stringify(body) });
  }
  return true;
}

// A first start somewhere in particular: the IP position of Lahore and a day's timings for it.
export const LAHORE = {
  ip: {
    latitude: 31.52, longitude: 74.36, city: 'Lahore', region: 'Punjab', country_name: 'Pakistan',
    country_code: 'PK', country: 'PK', timezone: 'Asia/Karachi',
  },
  timings: {
    data: {
      timings: { Fajr: '03:25', Sunrise: '05:00', Dhuhr: '12:05', Asr: '16:55', Maghrib: '19:10', Isha: '20:45' },
      date: { readable: '10 Jun 2025', hijri: { day: '13', month: { en: 'Ḏū al-Ḥijjah' }, year: '1446' } },
    },
  },
};
