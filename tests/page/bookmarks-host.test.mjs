// The Hadith screen and the bookmarks against the real host (lumara-invoke): a chapter browsed and a
// search with only passing grades (the dataset answered from fixtures), and bookmarks that come back
// from searches.db at the next start after the web view's storage was lost. Skipped until a build
// folder with lumara-invoke is given (LUMARA_BUILD_DIR, or LUMARA_INVOKE for the tool itself).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Harness } from './lib/harness.mjs';
import { HostProcess, findInvoke } from './lib/host.mjs';
import { dataset, realErrors, goTo, until } from './hadith/support.mjs';

const BIN = findInvoke();
const skip = BIN ? false : 'lumara-invoke not built (set LUMARA_BUILD_DIR)';
const KEYS = ['lumara_bm', 'lumara_hadith_bm', 'lumara_dua_bm'];

async function hostCopy(host) {
  const { ok } = await host.invoke('kv_all', {});
  return Object.fromEntries(ok.filter((r) => KEYS.includes(r.key)).map((r) => [r.key, r.value]));
}

describe('hadith and bookmarks with the real host', { skip }, () => {
  let h;
  let host;
  let data;
  let resources;
  before(async () => {
    data = fs.mkdtempSync(path.join(os.tmpdir(), 'lumara-bm-data-'));
    resources = fs.mkdtempSync(path.join(os.tmpdir(), 'lumara-bm-res-'));
    h = await Harness.start();
  });
  after(async () => {
    await h?.stop();
    await host?.stop();
    fs.rmSync(data, { recursive: true, force: true });
    fs.rmSync(resources, { recursive: true, force: true });
  });

  it('browses, searches graded hadith, and restores the bookmarks from searches.db after storage is lost', { timeout: 240000 }, async () => {
    host = await HostProcess.start({ bin: BIN, resources, data });
    const hadith = dataset();
    const first = await h.open({ bridge: 'host', host, services: { hadith } });
    let saved;
    try {
      const { page } = first;
      await until(page, () => window.__calls.some((c) => c.cmd === 'kv_all'));
      await goTo(page, 'hadith');
      await until(page, () => document.querySelectorAll('#chapterList .row').length === 4);
      await page.click('#chapterList .row >> nth=0');
      await until(page, () => document.querySelector('#had-bukhari-1 .h-ar').textContent === 'إنما الأعمال بالنيات');
      await page.click('#had-bukhari-1 .h-bm');

      await page.fill('#hadSearch', 'prayer');
      await page.press('#hadSearch', 'Enter');
      await until(page, () => document.querySelectorAll('#hadithBody .had-hit').length > 0);
      const grades = await page.$$eval('#hadithBody .had-hit', (cs) => cs.map((c) => [c.querySelector('.h-ref').textContent, c.querySelector('.h-grade').textContent]));
      assert.deepEqual(grades.filter(([ref]) => ref.startsWith('Sunan Abi Dawud')), [
        ['Sunan Abi Dawud 302', '✓ Hasan — Shuaib Al Arnaut'], ['Sunan Abi Dawud 303', '✓ Hasan Sahih — Al-Albani']]);
      assert.ok(await page.evaluate((g) => g.every(([, t]) => gradeOK(t.slice(2).split(' — ')[0])), grades));

      // The verse reader and the du'a cards are other screens: their toggles are called as they call them.
      await page.evaluate(() => {
        toggleBm(2, 255, 'Al-Baqarah', 'Allah — there is no deity except Him', null);
        toggleDuaBmEl('sayyid-al-istighf-r', null);
      });
      assert.equal(await page.textContent('#bmBadge'), '1');
      saved = await page.evaluate((keys) => Object.fromEntries(keys.map((k) => [k, localStorage.getItem(k)])), KEYS);
      for (let i = 0; i < 100 && JSON.stringify(await hostCopy(host)) !== JSON.stringify(saved); i++) await page.waitForTimeout(100);
      assert.deepEqual(await hostCopy(host), saved);
      assert.deepEqual(realErrors(first.errors), []);
    } finally { await first.close(); }

    // A new start of the host on the same searches.db, and a web view whose storage is gone.
    await host.stop();
    host = await HostProcess.start({ bin: BIN, resources, data });
    const second = await h.open({ bridge: 'host', host, services: { hadith: dataset() } });
    try {
      const { page } = second;
      await until(page, () => document.getElementById('bmBadge').textContent === '1');
      assert.deepEqual(await page.evaluate((keys) => Object.fromEntries(keys.map((k) => [k, localStorage.getItem(k)])), KEYS), saved);
      await goTo(page, 'bookmarks');
      assert.deepEqual(await page.$$eval('#bmList .row .t', (ts) => ts.map((t) => t.textContent)), ['Al-Baqarah · 2:255']);
      await page.click('#bmTabs button[data-tab="hadith"]');
      assert.deepEqual(await page.$$eval('#bmHadithList .row', (rs) => rs.map((r) => [r.querySelector('.had-ix').textContent, r.querySelector('.t').textContent])),
        [['B', 'Sahih al-Bukhari 1']]);
      await h.screenshot(page, 'bookmarks-restored');
      assert.deepEqual(realErrors(second.errors), []);
    } finally { await second.close(); }
  });
});
