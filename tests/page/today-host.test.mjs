// The Today screen against the real host: today's times from the host's own prayer_times, the
// adhan schedule handed to reschedule_adhans, and the host's timer firing back "adhan-fire" with its
// notification while the page sounds one alert; the Today settings restored from searches.db after
// the web view's storage was lost. Skipped until a build folder with lumara-invoke is given
// (LUMARA_BUILD_DIR, or LUMARA_INVOKE for the tool itself).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { HostProcess, findInvoke } from './lib/host.mjs';
import { launch, openPage, cityJson, until } from './today/support.mjs';
import { LAHORE } from './lib/services.mjs';

const BIN = findInvoke();
const skip = BIN ? false : 'lumara-invoke not built (set LUMARA_BUILD_DIR)';

function pad2(n) { return String(n).padStart(2, '0'); }

describe('Today with the real host', { skip }, () => {
  let browser;
  let host;
  before(async () => {
    // The host computes for the machine's zone; host and page share UTC here.
    process.env.TZ = 'UTC';
    const data = fs.mkdtempSync(path.join(os.tmpdir(), 'lumara-today-data-'));
    const resources = fs.mkdtempSync(path.join(os.tmpdir(), 'lumara-today-res-'));
    host = await HostProcess.start({ bin: BIN, resources, data });
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await host?.stop();
  });

  it('shows the host\'s times, schedules them, and one alert sounds when the host fires', { timeout: 150000 }, async () => {
    const expected = (await host.invoke('prayer_times', { lat: 30.04, lon: 31.24, method: '5', madhab: '0' })).ok;
    assert.ok(expected && expected.Fajr, JSON.stringify(expected));

    const h = await openPage(browser, {
      host, timezoneId: 'UTC',
      storage: { lumara_city: cityJson({ name: 'Cairo', lat: 30.04, lon: 31.24 }), lumara_method: '5', lumara_bismillah: '0', lumara_azan_mode: 'adhan' },
    });
    try {
      await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5 && window.__calls.some((c) => c.cmd === 'reschedule_adhans'), null, 10000);
      const shown = await h.page.$$eval('#timeline .p-time', (els) => els.map((e) => e.textContent));
      const want = await h.page.evaluate((t) => ['Fajr', 'Dhuhr', 'Asr', 'Maghrib', 'Isha'].map((p) => to12(t[p])), expected);
      assert.deepEqual(shown, want);
      const sent = (await h.calls('reschedule_adhans'))[0].args.slots;
      const now = Date.now();
      assert.ok(sent.length >= 5 && sent.length <= 10, JSON.stringify(sent));
      for (const s of sent) {
        assert.ok(s.at_ms > now - 5000, 'only coming adhans');
        const d = new Date(s.at_ms);
        assert.equal(`${pad2(d.getUTCHours())}:${pad2(d.getUTCMinutes())}`, expected[s.label], s.label);
      }

      // Typed times with Dhuhr at the coming minute: the page hands it over, the host's timer fires.
      const fire = new Date(Math.ceil((Date.now() + 5000) / 60000) * 60000);
      const hm = `${pad2(fire.getUTCHours())}:${pad2(fire.getUTCMinutes())}`;
      await h.page.evaluate((v) => { setManualTime('Dhuhr', v); setManual(true); }, hm);
      await until(h.page, (ms) => window.__calls.some((c) => c.cmd === 'reschedule_adhans' && c.args.slots.some((s) => s.at_ms === ms)), fire.getTime(), 5000);
      const eventsBefore = host.events.length;

      await until(h.page, () => window.__plays.some((p) => /azan/.test(p.src)), null, 75000);
      await new Promise((r) => setTimeout(r, 3000));
      const fired = host.events.slice(eventsBefore);
      assert.deepEqual(fired.map((e) => [e.event, e.payload]), [['adhan-fire', 'Dhuhr']]);
      assert.ok(host.notifications.some((n) => n.title === 'Lumara · Adhān' && n.body === 'It is time for Dhuhr — اللّٰهُ أَكْبَر'),
        JSON.stringify(host.notifications));
      assert.equal((await h.plays()).filter((p) => /azan/.test(p.src)).length, 1, 'one alert for the host event and the page\'s own tick');
      assert.equal(await h.page.evaluate(() => localStorage.getItem('lumara_firedFor')), String(fire.getTime()));
    } finally {
      await h.close();
    }
  });
});

describe('Today settings restored from the real host', { skip }, () => {
  let browser;
  let host;
  let data;
  let resources;
  before(async () => {
    data = fs.mkdtempSync(path.join(os.tmpdir(), 'lumara-today-kv-'));
    resources = fs.mkdtempSync(path.join(os.tmpdir(), 'lumara-today-kv-res-'));
    host = await HostProcess.start({ bin: BIN, resources, data });
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await host?.stop();
    fs.rmSync(data, { recursive: true, force: true });
    fs.rmSync(resources, { recursive: true, force: true });
  });

  // The settings a user had made, kept in searches.db: typed times, a method and madhab chosen, the
  // notification mode, alerts off (so nothing sounds while the test runs).
  const TYPED = { Fajr: '04:31', Dhuhr: '12:02', Asr: '15:33', Maghrib: '18:44', Isha: '20:15' };
  const KEPT = {
    lumara_manual: '1', lumara_times: JSON.stringify(TYPED), lumara_method: '4', lumara_method_set: '1',
    lumara_school: '1', lumara_school_set: '1', lumara_azan_mode: 'notify', lumara_azan_enable: '0', lumara_bismillah: '0',
  };
  const switchOn = (page, label) => page.evaluate((l) => [...document.querySelectorAll('#panelBody .prow')]
    .find((r) => r.textContent === l).querySelector('input').checked, label);

  it('draws them in the Today panel, and the timetable shows the same typed times', { timeout: 60000 }, async () => {
    for (const [key, value] of Object.entries(KEPT)) assert.deepEqual(await host.invoke('kv_set', { key, value }), { ok: null });
    // The place is found over the network after the host's copy has been taken.
    let placeMayCome;
    const place = new Promise((resolve) => { placeMayCome = resolve; });
    const h = await openPage(browser, { host, timezoneId: 'UTC', ip: () => place.then(() => LAHORE.ip) });
    try {
      const typed = Object.values(TYPED);
      await until(h.page, () => document.querySelectorAll('#panelBody input[data-prayer]').length === 5);
      assert.equal(await switchOn(h.page, 'Set times manually'), true);
      assert.deepEqual(await h.page.$$eval('#panelBody input[data-prayer]', (els) => els.map((e) => e.value)), typed);
      assert.deepEqual(await h.page.evaluate(() => ['methodSel', 'schoolSel', 'azanModeSel'].map((id) => document.getElementById(id).value)),
        ['4', '1', 'notify']);
      assert.equal(await switchOn(h.page, 'Alert at prayer time'), false);
      assert.equal(await switchOn(h.page, 'Taʿawwudh + Bismillāh on startup'), false);

      placeMayCome();
      const want = await h.page.evaluate((t) => t.map(to12), typed);
      await until(h.page, (w) => JSON.stringify([...document.querySelectorAll('#timeline .p-time')].map((e) => e.textContent)) === JSON.stringify(w), want);
      assert.equal(await h.page.textContent('#calcLabel'), 'Umm al-Qura · Hanafi');
      const schedules = await h.calls('reschedule_adhans');
      assert.deepEqual(schedules.at(-1).args, { slots: [] }, 'alerts off: the host keeps no adhan');
      // Restored values are not sent back: the host's copy is as it was.
      const { ok: rows } = await host.invoke('kv_all', {});
      assert.deepEqual(Object.fromEntries(rows.map((r) => [r.key, r.value])), KEPT);
      assert.deepEqual(h.errors, []);
    } finally {
      await h.close();
    }
  });
});
