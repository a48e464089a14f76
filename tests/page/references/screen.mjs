// What the References page tests share: the scripted host, the services, and opening the screen.
import { until as untilBase } from '../lib/harness.mjs';
import { AYAHS, HITS, claudeStub, datasetFixture, tafsirFixture } from './fixtures.mjs';

// A whole question runs several steps; a loaded machine gets time for them.
export const until = (page, fn, arg, timeout = 30000) => untilBase(page, fn, arg, timeout);

export const KEY = 'sk-ant-api03-SECRET-test-key-0123456789';

// The host with both databases ready and a key held, unless a test says otherwise.
export const HOST = {
  quran_ready: { ok: true }, hadith_ready: { ok: true }, has_api_key: { ok: true },
  quran_search: { ok: AYAHS }, hadith_search: { ok: HITS },
  search_get: { ok: null }, search_save: { ok: null }, search_list: { ok: [] }, search_delete: { ok: null },
  save_api_key: { ok: null }, clear_api_key: { ok: null }, open_url: { ok: null },
};
export const SERVICES = { hadithDataset: datasetFixture, tafsir: tafsirFixture };

// The expansions' replies; the reading's comes from data.reading.
export const expansions = (kind, body, data) => {
  if (kind === 'en') return { ok: { content: [{ type: 'text', text: '["patience","persevere"]' }] } };
  if (kind === 'ar') return { ok: { content: [{ type: 'text', text: '["صبر"]' }] } };
  return data.reading;
};

export const calls = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);

// Opens the page on the References screen once the readiness answers are in.
export async function openRefs(h, opts = {}) {
  const o = await h.open({
    bridge: 'stub', services: SERVICES, ...opts, answers: { ...HOST, ...(opts.answers || {}) },
  });
  if (opts.bridge !== 'none') await until(o.page, () => QURAN_LOCAL && HADITH_LOCAL);
  await o.page.evaluate(() => showView('refer'));
  return o;
}

export async function ask(page, q) {
  await page.fill('#refQ', q);
  await page.click('#refer .ref-ask button:has-text("Ask")');
}

export const outText = (page) => page.evaluate(() => document.getElementById('referOut').innerText);

// Opens the screen with `claude` answering the expansions and then `reading`, and asks `q`.
export async function askWithReading(h, reading, q = 'How should I face hardship with patience?', extra = {}) {
  const o = await openRefs(h, { instrument: claudeStub(expansions, { reading }), ...extra });
  await ask(o.page, q);
  return o;
}
