// The References screen against the real host (lumara-invoke): the Qur'an and hadith databases, the
// key in a real Secret Service, the "claude" relay pointed at a loopback stand-in of the AI provider,
// and the readings in the real searches.db. Skipped until a build folder with lumara-invoke is given.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { Harness, until as untilBase, tempDir } from './lib/harness.mjs';
import { HostProcess, findInvoke } from './lib/host.mjs';
import { REPO } from './lib/assets.mjs';

const BIN = findInvoke();
const RESOURCES = process.env.LUMARA_BUILD_DIR ? path.join(process.env.LUMARA_BUILD_DIR, 'resources') : null;
const skip = !BIN ? 'lumara-invoke not built (set LUMARA_BUILD_DIR)'
  : !RESOURCES || !fs.existsSync(path.join(RESOURCES, 'lumara-quran.db')) ? 'resource databases not built' : false;
const WITH_KEYRING = path.join(REPO, 'tests', 'unit', 'online', 'run_with_keyring.sh');
const KEY = 'sk-ant-api03-loopback-test-key';

const until = (page, fn, arg, timeout = 60000) => untilBase(page, fn, arg, timeout);
// Loopback requests never go through a proxy the machine may have configured.
process.env.NO_PROXY = '127.0.0.1,localhost';
process.env.no_proxy = '127.0.0.1,localhost';

// The AI provider's stand-in: answers the two expansions and the reading. The reading cites the
// first verse the sources hold, and one verse that was never retrieved.
function startProvider() {
  const requests = [];
  const server = http.createServer((req, res) => {
    let data = '';
    req.on('data', (c) => { data += c; });
    req.on('end', () => {
      const body = JSON.parse(data);
      requests.push({ path: req.url, key: req.headers['x-api-key'], version: req.headers['anthropic-version'], body });
      let text;
      if (body.max_tokens === 400 && body.system.includes('ENGLISH')) text = '["grave","punishment"]';
      else if (body.max_tokens === 400) text = '["القبر"]';
      else {
        const first = body.messages[0].content.match(/- \[(Qur'an \d+:\d+)\]/);
        text = JSON.stringify({
          answer: `The texts warn of the grave (${first ? first[1] : 'none'}).`,
          citations: [{ kind: 'ayah', reference: first ? first[1] : '' }, { kind: 'ayah', reference: "Qur'an 200:1" }],
          scope_note: null, requires_scholar: false,
        });
      }
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(JSON.stringify({ id: 'msg_1', type: 'message', role: 'assistant', content: [{ type: 'text', text }] }));
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ requests, base: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) });
  }));
}

async function ask(page, q) {
  await page.evaluate(() => showView('refer'));
  await page.fill('#refQ', q);
  await page.click('#refer .ref-ask button:has-text("Ask")');
}

describe('References with the real host', { skip }, () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('with a key in the credential store: a checked reading, saved in searches.db and reopened without the AI', async () => {
    const provider = await startProvider();
    const host = await HostProcess.start({
      bin: BIN, resources: RESOURCES, data: tempDir('lumara-data-'), wrap: ['bash', WITH_KEYRING], extraArgs: ['--ai-base', provider.base],
    });
    try {
      const first = await h.open({ bridge: 'host', host });
      try {
        const { page } = first;
        await until(page, () => QURAN_LOCAL === true);
        await page.evaluate(() => showView('refer'));
        await page.fill('#aiKeyInput', KEY);
        await page.click('#aiKeyRow button:has-text("Save")');
        await until(page, () => appHasKey === true);
        assert.equal((await host.invoke('has_api_key', {})).ok, true, 'the host holds the key');

        await ask(page, 'What is the Punishment of the grave?');
        await until(page, () => window.__calls.some((c) => c.cmd === 'search_save'));
        await until(page, () => document.querySelector('#referOut .ai-body'));
        assert.equal(provider.requests.length, 3);
        assert.deepEqual(provider.requests.map((r) => [r.path, r.key, r.version]), Array(3).fill(['/v1/messages', KEY, '2023-06-01']));
        const reading = provider.requests.find((r) => r.body.max_tokens === 4000).body;
        assert.match(reading.messages[0].content, /QURAN \(Arabic is the original revelation/);
        const cited = reading.messages[0].content.match(/- \[(Qur'an \d+:\d+)\]/)[1];
        const out = await page.evaluate(() => document.getElementById('referOut').innerText);
        assert.ok(out.includes(`The texts warn of the grave (${cited}).`));
        assert.ok(out.includes("The AI cited items not in the retrieved references (Qur'an 200:1) — treat those with caution."));
        assert.match(out, /Searched: grave · punishment · hadith: Bukhari & Muslim · offline, grade-gated/);
        assert.match(out, /Sahih al-Bukhari \d+ — Sahih \(Al-Bukhari\)/, 'hadith from the local database');
        assert.match(reading.messages[0].content, /- \[Sahih al-Bukhari \d+\] grade: Sahih — Al-Bukhari\n/);
        const ls = await page.evaluate(() => Object.keys(localStorage).map((k) => localStorage.getItem(k)).join('\n'));
        assert.ok(!ls.includes(KEY), 'the key is not in the page\'s storage');
        await h.screenshot(page, 'references-host-reading');
      } finally { await first.close(); }

      const list = (await host.invoke('search_list', {})).ok;
      assert.deepEqual(list.map((r) => [r.key, r.query]), [['what is the punishment of the grave?', 'What is the Punishment of the grave?']]);
      const entry = (await host.invoke('search_get', { key: list[0].key })).ok;
      assert.match(entry.html, /^<div class="ai-answer">/);
      assert.ok(!entry.html.includes(KEY));

      // A fresh page on the same host: the reading is listed under "Saved" and opens with no AI request.
      const second = await h.open({ bridge: 'host', host });
      try {
        const { page } = second;
        await page.evaluate(() => showView('refer'));
        await until(page, () => document.getElementById('savedCount').textContent === '· 1');
        await page.click('#refer .ref-ask button:has-text("Saved")');
        await until(page, () => document.querySelectorAll('.saved-row').length === 1);
        await page.click('.saved-row .saved-q');
        await until(page, () => document.querySelector('#referOut .saved-banner'));
        assert.match(await page.evaluate(() => document.getElementById('referOut').innerText), /The texts warn of the grave/);
        // Asking again in other case and spacing also opens it from the device.
        await ask(page, '  what is the   punishment of the GRAVE? ');
        await until(page, () => window.__calls.filter((c) => c.cmd === 'search_get').length === 2);
        await until(page, () => document.querySelector('#referOut .saved-banner'));
        assert.equal(provider.requests.length, 3, 'no second AI request');
      } finally { await second.close(); }
    } finally {
      await host.stop();
      await provider.close();
    }
  });

  it('without a key: verses and hadith from the local databases with the note, nothing saved', async () => {
    const host = await HostProcess.start({ bin: BIN, resources: RESOURCES, data: tempDir('lumara-data-'), wrap: ['bash', WITH_KEYRING] });
    try {
      const { page, errors, close } = await h.open({ bridge: 'host', host });
      try {
        await until(page, () => QURAN_LOCAL === true && window.__calls.some((c) => c.cmd === 'hadith_ready'));
        const hadithReady = await page.evaluate(() => HADITH_LOCAL);
        await ask(page, 'What do the texts say about the punishment of the grave?');
        await until(page, () => document.querySelector('#referOut .refgrid'));
        const out = await page.evaluate(() => document.getElementById('referOut').innerText);
        assert.match(out, /^Add your AI key above to generate the reading\. The retrieved references are shown below\./);
        const verses = await page.evaluate(() => [...document.querySelectorAll('#referOut .refcard:first-child .ri-ref')].map((e) => e.textContent));
        assert.ok(verses.length > 0 && verses.every((v) => /^Qur'an \d+:\d+$/.test(v)), verses.join());
        assert.ok(await page.evaluate(() => [...document.querySelectorAll('#referOut .refcard:first-child .ri-ar')].every((e) => /[\u0621-\u064A]/.test(e.textContent))));
        const searches = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'hadith_search').map((c) => c.args));
        if (hadithReady) {
          assert.deepEqual(searches, [{ query: 'قبر', limit: 20 }]);
          // The sahih du'as of the database seek refuge from the punishment of the grave.
          assert.match(out, /Sahih (al-Bukhari|Muslim) \d+ — Sahih/);
        }
        assert.deepEqual(await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'claude' || c.cmd === 'search_save')), []);
        assert.deepEqual((await host.invoke('search_list', {})).ok, []);
        assert.deepEqual(errors, []);
        await h.screenshot(page, 'references-host-no-key');
      } finally { await close(); }
    } finally { await host.stop(); }
  });
});
