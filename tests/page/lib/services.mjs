// The page's outside services (IP geolocation, geocoding, prayer timings, the open hadith dataset),
// answered from a test's fixtures. Both page harnesses route through here, so a service is recognised and answered in
// one way. The addresses are read from the page's own constants, so the tests follow the page.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const PAGE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'page');
const TABLES = path.join(PAGE, 'today', 'tables.js');

function pageConstant(name, file = TABLES) {
  const src = fs.readFileSync(file, 'utf8');
  const m = src.match(new RegExp(`^var ${name} = '([^']+)';$`, 'm'));
  if (!m) throw new Error(`${name} not found in ${file}`);
  return m[1];
}

export const GEO_IP_URL = pageConstant('GEO_IP_URL');
export const GEOCODE_BASE = pageConstant('GEOCODE_BASE');
export const TIMINGS_URL = pageConstant('TIMINGS_URL');
export const HAD_BASE = pageConstant('HAD_BASE', path.join(PAGE, 'frame', 'bridge.js'));

// The Qur'an reader's services: the text API (v1), the data API (v4) and the mushaf page fonts.
function quranConstant(file, name) {
  const src = fs.readFileSync(path.join(path.dirname(TABLES), '..', file), 'utf8');
  const m = src.match(new RegExp(`^var ${name} = '([^']+)';$`, 'm'));
  if (!m) throw new Error(`${name} not found in ${file}`);
  return m[1];
}
export const QURAN_TEXT_API = quranConstant('frame/bridge.js', 'API');
export const QURAN_DATA_API = quranConstant('quran/tables.js', 'QDATA_BASE');
export const QURAN_FONT_BASE = quranConstant('quran/tables.js', 'QCF_FONT_BASE');
// The References screen's services: the tafsir API and the AI provider's Messages endpoint of the
// browser path (its Qur'an searches go to the text API above).
export const QURAN_API = QURAN_TEXT_API;
export const QURAN_V4 = pageConstant('QURAN_V4', path.join(PAGE, 'references', 'vocab.js'));
export const AI_MESSAGES_URL = pageConstant('AI_MESSAGES_URL', path.join(PAGE, 'references', 'vocab.js'));
// The Nearby screen's map-data interpreter.
export const OVERPASS_URL = pageConstant('OVERPASS_URL', path.join(PAGE, 'qibla', 'nearby.js'));

// The services a request may go to, most particular first: 'ip', 'search', 'reverse', 'timings',
// 'hadith' (any file of the dataset; also answered by a fixture named 'hadithDataset'), 'quranSearch'
// and 'quranAyah' (else 'quranText' for any address of the text API), 'quranData', 'quranFont',
// 'tafsir', 'ai', 'overpass'. A test answers the first of them that it has a fixture for.
export function servicesOf(url) {
  const u = url instanceof URL ? url : new URL(url);
  const bare = `${u.origin}${u.pathname}`;
  if (bare.startsWith(HAD_BASE)) return ['hadith', 'hadithDataset'];
  if (bare === GEO_IP_URL) return ['ip'];
  if (bare === `${GEOCODE_BASE}/search`) return ['search'];
  if (bare === `${GEOCODE_BASE}/reverse`) return ['reverse'];
  // The day's timings, or a given day's ("/DD-MM-YYYY" after the path).
  if (bare === TIMINGS_URL || (bare.startsWith(`${TIMINGS_URL}/`) && /^\d{2}-\d{2}-\d{4}$/.test(bare.slice(TIMINGS_URL.length + 1)))) {
    return ['timings'];
  }
  if (bare === AI_MESSAGES_URL) return ['ai'];
  if (bare === OVERPASS_URL) return ['overpass'];
  if (bare.startsWith(`${QURAN_V4}/api/v4/tafsirs/`)) return ['tafsir', 'quranData'];
  if (bare.startsWith(`${QURAN_API}/search/`)) return ['quranSearch', 'quranText'];
  if (bare.startsWith(`${QURAN_API}/ayah/`)) return ['quranAyah', 'quranText'];
  if (u.href.startsWith(`${QURAN_TEXT_API}/`)) return ['quranText'];
  if (u.href.startsWith(`${QURAN_DATA_API}/`)) return ['quranData'];
  if (u.href.startsWith(QURAN_FONT_BASE)) return ['quranFont'];
  return [];
}

// The first service a request may go to, or null for none of them.
export function serviceOf(url) {
  return servicesOf(url)[0] ?? null;
}

// Answers a request to one of the services from fixtures named as servicesOf names them. A fixture
// is a reply (sent as JSON), a function of the URL and the request giving one (or a promise of one,
// to hold the answer back), {__status, body} for another status, {__file} for a file's bytes, or
// 'fail' (the request fails). Returns false, without answering, when the request is for no service
// or no fixture gives anything: the caller then treats it like any other outside request.
export async function answerService(route, fixtures = {}) {
  const url = new URL(route.request().url());
  for (const kind of servicesOf(url)) {
    const fx = fixtures[kind];
    const v = await (typeof fx === 'function' ? fx(url, route.request()) : fx);
    if (v === undefined) continue;
    if (v === 'fail') {
      await route.abort('failed');
    } else if (v && v.__file) {
      await route.fulfill({ status: 200, path: v.__file });
    } else {
      const status = v && v.__status ? v.__status : 200;
      const body = v && v.__status ? v.body : v;
      await route.fulfill({ status, contentType: 'application/json', body: JSON.stringify(body) });
    }
    return true;
  }
  return false;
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
