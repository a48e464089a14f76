// The Today screen against the real host: today's times from the host's own prayer_times, the
// adhan schedule handed to reschedule_adhans, and the host's timer firing back "adhan-fire" with its
// notification while the page sounds one alert. Skipped until a build folder with lumara-invoke is
// given (LUMARA_BUILD_DIR, or LUMARA_INVOKE for the tool itself).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { HostProcess, findInvoke } from './lib/host.mjs';
import { launch, openPage, cityJson, until } from './today/support.mjs';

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
