// The page against the real host: every command goes to a lumara-invoke process, so the dispatcher,
// the stores and the databases answer. Skipped until a build folder with lumara-invoke is given
// (LUMARA_BUILD_DIR, or LUMARA_INVOKE for the tool itself).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { Harness, until, tempDir } from './lib/harness.mjs';
import { HostProcess, findInvoke } from './lib/host.mjs';

const BIN = findInvoke();
const skip = BIN ? false : 'lumara-invoke not built (set LUMARA_BUILD_DIR)';

function resourcesDir() {
  const build = process.env.LUMARA_BUILD_DIR;
  const dir = build ? path.join(build, 'resources') : null;
  return dir && fs.existsSync(dir) ? dir : tempDir('lumara-res-');
}

describe('page with the real host', { skip }, () => {
  let h;
  let host;
  let data;
  before(async () => {
    h = await Harness.start();
    data = tempDir('lumara-data-');
    host = await HostProcess.start({ bin: BIN, resources: resourcesDir(), data });
  });
  after(async () => {
    await host?.stop();
    await h?.stop();
  });

  it('sets the readiness flags from the host\'s own answers', async () => {
    const q = await host.invoke('quran_ready', {});
    const hd = await host.invoke('hadith_ready', {});
    const { page, close } = await h.open({ bridge: 'host', host });
    try {
      await until(page, () => window.__calls.some((c) => c.cmd === 'kv_all'));
      await page.waitForTimeout(300);
      const flags = await page.evaluate(() => [QURAN_LOCAL, HADITH_LOCAL]);
      assert.deepEqual(flags, [q.ok === true, hd.ok === true]);
    } finally { await close(); }
  });

  it('keeps mirrored settings in searches.db through a loss of the page\'s storage', async () => {
    const first = await h.open({ bridge: 'host', host });
    try {
      await until(first.page, () => window.__calls.some((c) => c.cmd === 'kv_all'));
      await first.page.click('#themeBtn');
      await first.page.evaluate(() => {
        localStorage.setItem('lumara_bm', '[{"s":2,"a":255,"label":"Al-Baqara","text":""}]');
        mirror('lumara_bm');
        localStorage.setItem('lumara_city', '{"name":"Nowhere","lat":0,"lon":0}');
        mirror('lumara_city');
      });
      await first.page.waitForTimeout(300);
    } finally { await first.close(); }
    const rows = (await host.invoke('kv_all', {})).ok;
    const table = Object.fromEntries(rows.map((r) => [r.key, r.value]));
    assert.equal(table.lumara_theme, 'light');
    assert.equal(table.lumara_bm, '[{"s":2,"a":255,"label":"Al-Baqara","text":""}]');
    assert.equal(table.lumara_city, undefined, 'keys outside the list have no host copy');

    // A fresh web-view profile (empty local storage) on the same host data.
    const second = await h.open({ bridge: 'host', host });
    try {
      await until(second.page, () => document.getElementById('bmBadge').textContent === '1');
      const ls = await second.page.evaluate(() => [localStorage.getItem('lumara_theme'), localStorage.getItem('lumara_city')]);
      assert.deepEqual(ls, ['light', null]);
    } finally { await second.close(); }
  });

  // The page's own schedule is kept out: with no place found it hands the host an empty one, which
  // replaces the test's whenever its drawing comes after the test's call (late on a loaded machine).
  it('passes the host\'s "adhan-fire" to the page\'s alert routine', async () => {
    const { page, close } = await h.open({
      bridge: 'host', host,
      instrument: 'window.__fired = []; window.fireAzan = function (isTest) { __fired.push(isTest); };' +
        ' window.handHostSlots = function () {};',
    });
    try {
      await until(page, () => window.__calls.some((c) => c.listen === 'adhan-fire'));
      const answer = await page.evaluate(() => qInvoke('reschedule_adhans', { slots: [{ label: 'Asr', at_ms: Date.now() + 1200 }] }));
      assert.equal(answer, null);
      await until(page, () => window.__fired.length === 1, undefined, 8000);
      assert.deepEqual(await page.evaluate(() => window.__fired), [false]);
      assert.ok(host.events.some((e) => e.event === 'adhan-fire' && e.payload === 'Asr'));
      assert.ok(host.notifications.some((n) => n.title === 'Lumara · Adhān'));
    } finally { await close(); }
  });

  it('restores nothing and starts when the host has no kv store', async () => {
    const broken = await HostProcess.start({ bin: BIN, resources: resourcesDir(), data: '/proc/lumara-no-such-dir' });
    try {
      const answer = await broken.invoke('kv_all', {});
      assert.ok('err' in answer, `kv_all without searches.db: ${JSON.stringify(answer)}`);
      const { page, errors, close } = await h.open({ bridge: 'host', host: broken, storage: { lumara_theme: 'dark' } });
      try {
        await until(page, () => window.__calls.some((c) => c.cmd === 'kv_all'));
        await page.click('#themeBtn');
        await page.waitForTimeout(200);
        assert.equal(await page.evaluate(() => localStorage.getItem('lumara_theme')), 'light');
        assert.deepEqual(errors, []);
      } finally { await close(); }
    } finally { await broken.stop(); }
  });
});
