// Test support for the Qur'an screens: the Today harness (stub bridge, paused clock, mp3 requests
// answered with a short clip) with the reader's online services answered from fixtures/quran.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { openPage } from '../today/support.mjs';
import { QURAN_TEXT_API, QURAN_DATA_API } from '../lib/services.mjs';

export { launch, until, at } from '../today/support.mjs';

const DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'quran');
export const FONT_FILE = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';

export function fixture(name) {
  return JSON.parse(fs.readFileSync(path.join(DIR, `${name}.json`), 'utf8'));
}

// The text API's path under /v1 and the data API's path under /api/v4, without the query.
export function textPath(url) {
  return decodeURIComponent(url.href.slice(QURAN_TEXT_API.length));
}
export function dataPath(url) {
  return url.href.slice(QURAN_DATA_API.length);
}

// Default answers: surah 1 in every text edition, its translation, IndoPak, the verse of the day 1:6
// and its words, and a mushaf page whose words follow the page's verses.
export function defaultServices() {
  return {
    quranText: (url) => {
      const p = textPath(url);
      if (p === '/surah/1/quran-uthmani' || p === '/surah/1/quran-simple-clean') return fixture('surah-1-uthmani');
      if (p === '/surah/1/quran-tajweed') return fixture('surah-1-tajweed');
      if (/^\/surah\/1\/[a-z]{2}\.[a-z]+$/.test(p)) return fixture('surah-1-translation');
      if (/^\/juz\/30\//.test(p)) return fixture('juz-30-uthmani');
      if (/^\/ayah\/1:6\/editions\//.test(p)) return fixture('ayah-1-6-editions');
      return { __status: 404, body: { code: 404, status: 'Not Found' } };
    },
    quranData: (url) => {
      const p = dataPath(url);
      if (p.startsWith('/quran/verses/indopak?')) return fixture('indopak-1');
      if (p.startsWith('/verses/by_key/1:6?')) return fixture('by-key-1-6');
      const m = p.match(/^\/verses\/by_page\/(\d+)\?/);
      if (m) return mushafLayout(Number(m[1]));
      return { __status: 404, body: {} };
    },
    quranFont: { __file: FONT_FILE },
  };
}

// A page's word layout: two verses, each of two words on its own line; page 1 holds 1:1 and 1:2,
// page 187 ends surah 8 and starts surah 9, any other page holds 2:1 and 2:2 (not a surah start).
export function mushafLayout(p) {
  const keys = p === 1 ? ['1:1', '1:2'] : p === 187 ? ['8:75', '9:1'] : p === 2 ? ['2:1', '2:2'] : ['2:10', '2:11'];
  return {
    verses: keys.map((k, i) => ({
      verse_key: k,
      words: [
        { code_v2: 'ﱁ', line_number: i + 2, char_type_name: 'word' },
        { code_v2: 'ﱂ', line_number: i + 2, char_type_name: 'end' },
      ],
    })),
  };
}

export async function openQuran(browser, opts = {}) {
  const services = { ...defaultServices(), ...(opts.services || {}) };
  const h = await openPage(browser, {
    shell: !opts.host, host: opts.host, timezoneId: opts.timezoneId || 'UTC', time: opts.time,
    storage: { lumara_bismillah: '0', ...(opts.storage || {}) },
    answers: opts.host ? {} : { quran_ready: { ok: opts.local !== false }, ...(opts.answers || {}) },
    // Verse audio is refused unless a test asks for it: a clip that really plays would end on its own
    // and move the player on in real time.
    refusePlay: opts.refusePlay || ['/data/[^/]+/\\d{6}\\.mp3'],
    failAudio: opts.failAudio, hangAudio: opts.hangAudio,
    ...services,
  });
  h.textRequests = () => h.requests.filter((u) => u.startsWith(`${QURAN_TEXT_API}/`));
  h.dataRequests = () => h.requests.filter((u) => u.startsWith(`${QURAN_DATA_API}/`));
  h.answer = (cmd, a) => h.page.evaluate(([c, v]) => { window.__answers[c] = v; }, [cmd, a]);
  return h;
}

// A host answer of surah 1: Ayah rows whose texts say where they came from.
export function hostRows(surah = 1, count = 7, tag = 'HOST') {
  return Array.from({ length: count }, (_, i) => ({ surah, ayah: i + 1, ar: `${tag} ${surah}:${i + 1}`, en: `${tag} EN ${surah}:${i + 1}` }));
}
