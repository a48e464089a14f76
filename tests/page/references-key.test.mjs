// References: the AI key controls, the model and tafsir pickers, the key test and the AI's error notices.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness } from './lib/harness.mjs';
import { READING, claudeStub, message } from './references/fixtures.mjs';
import { KEY, ask, calls, expansions, openRefs, until } from './references/screen.mjs';

describe('References: key controls', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });
  const open = (opts) => openRefs(h, opts);

  it('in the app: the key goes to the host at once and never stays in the page', async () => {
    const { page, errors, close } = await open({ answers: { has_api_key: { ok: false } } });
    try {
      await until(page, () => window.__calls.some((c) => c.cmd === 'has_api_key'));
      assert.equal(await page.textContent('#aiKeyState'), '');
      await page.fill('#aiKeyInput', `  ${KEY}\n`);
      await page.click('#aiKeyRow button:has-text("Save")');
      assert.equal(await page.inputValue('#aiKeyInput'), '', 'the field is cleared at once');
      await until(page, () => document.getElementById('aiKeyState').textContent.startsWith('✓ saved on your device'));
      assert.deepEqual(await calls(page, 'save_api_key'), [{ key: KEY }]);
      const leaked = await page.evaluate((k) => {
        const all = Object.keys(localStorage).map((n) => n + '=' + localStorage.getItem(n)).join('\n');
        return all.includes(k) || document.documentElement.outerHTML.includes(k);
      }, KEY);
      assert.equal(leaked, false, 'the key is in neither storage nor markup');
      assert.equal(await page.evaluate(() => keyReady()), true);

      await page.click('#aiKeyRow button:has-text("Remove key")');
      await until(page, () => document.getElementById('aiKeyState').textContent === '✓ key removed from this device');
      assert.equal(await page.evaluate(() => appHasKey), false);
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });

  it('in the app: a refused save shows no error, a refused removal still reads removed', async () => {
    const { page, close } = await open({
      answers: { has_api_key: { ok: false }, save_api_key: { err: 'store locked' }, clear_api_key: { err: 'store locked' } },
    });
    try {
      await page.fill('#aiKeyInput', KEY);
      await page.click('#aiKeyRow button:has-text("Save")');
      await until(page, () => window.__calls.some((c) => c.cmd === 'save_api_key'));
      await page.waitForTimeout(50);
      assert.equal(await page.textContent('#aiKeyState'), '');
      assert.equal(await page.inputValue('#aiKeyInput'), '');
      await page.click('#aiKeyRow button:has-text("Remove key")');
      await until(page, () => document.getElementById('aiKeyState').textContent === '✓ key removed from this device');
    } finally { await close(); }
  });

  it('in a browser: the key is kept in this browser only; the pickers store and read their settings', async () => {
    const { page, close } = await open({ bridge: 'none', storage: { lumara_tafsir: '999' } });
    try {
      assert.equal(await page.inputValue('#aiTafsirSel'), '169', 'an unknown tafsir reads as 169');
      assert.equal(await page.inputValue('#aiModelSel'), 'claude-opus-4-8');
      await page.fill('#aiKeyInput', ` ${KEY} `);
      await page.click('#aiKeyRow button:has-text("Save")');
      assert.equal(await page.textContent('#aiKeyState'), '✓ saved (this browser only)');
      assert.equal(await page.evaluate(() => localStorage.getItem('lumara_ai_key')), KEY);
      await page.selectOption('#aiModelSel', 'claude-haiku-4-5');
      await page.selectOption('#aiTafsirSel', '817');
      assert.deepEqual(await page.evaluate(() => [aiModel(), tafsirId(), tafsirName()]),
        ['claude-haiku-4-5', 817, 'Tazkirul Quran']);
      await page.click('#aiKeyRow button:has-text("Remove key")');
      assert.equal(await page.evaluate(() => localStorage.getItem('lumara_ai_key')), null);
      assert.equal(await page.textContent('#aiKeyState'), '✓ key removed from this device');
    } finally { await close(); }
  });

  it('the pickers mirror their settings to the host', async () => {
    const { page, close } = await open();
    try {
      await page.selectOption('#aiModelSel', 'claude-sonnet-5');
      await page.selectOption('#aiTafsirSel', '168');
      await until(page, () => window.__calls.filter((c) => c.cmd === 'kv_set').length >= 2);
      const sets = (await calls(page, 'kv_set')).filter((a) => a.key === 'lumara_ai_model' || a.key === 'lumara_tafsir');
      assert.deepEqual(sets, [{ key: 'lumara_ai_model', value: 'claude-sonnet-5' }, { key: 'lumara_tafsir', value: '168' }]);
    } finally { await close(); }
  });

  it('a stored model that is not in the list reads as the default, in the picker and in the request', async () => {
    const { page, close } = await open({
      storage: { lumara_ai_model: 'claude-retired-1' },
      instrument: claudeStub(expansions, { reading: { ok: message(JSON.stringify(READING)) } }),
    });
    try {
      assert.equal(await page.inputValue('#aiModelSel'), 'claude-opus-4-8');
      await ask(page, 'How should I face hardship with patience?');
      await until(page, () => window.__calls.filter((c) => c.cmd === 'claude').length === 3);
      const models = (await calls(page, 'claude')).map((a) => a.body.model);
      assert.deepEqual(models.sort(), ['claude-haiku-4-5', 'claude-haiku-4-5', 'claude-opus-4-8']);
      assert.equal(await page.evaluate(() => localStorage.getItem('lumara_ai_model')), 'claude-retired-1', 'the stored value stays');
    } finally { await close(); }
  });

  it('"Test" tells the four kinds of answer apart, a failure in the error colour', async () => {
    const cases = [
      [{ ok: { type: 'message', content: [{ type: 'text', text: 'pong' }] } }, '✓ Connected — the key works'],
      [{ ok: { type: 'error', error: { type: 'x', message: 'Your credit balance is too low to access the API' } } }, '✗ Key valid, but balance is too low'],
      [{ ok: { type: 'error', error: { message: 'invalid x-api-key' } } }, '✗ Key is invalid or not entered'],
      [{ ok: { type: 'error', error: { message: 'Number of requests has exceeded your rate limit' } } }, '✗ Rate-limited — try again shortly'],
      [{ ok: { type: 'error', error: { message: 'Overloaded' } } }, '✗ Overloaded'],
      [{ ok: { error: {} } }, '✗ request failed'],
      [{ err: 'No API key saved. Add it in Settings.' }, '✗ No API key saved. Add it in Settings.'],
      [{ err: 'x'.repeat(100) }, `✗ ${'x'.repeat(70)}`],
    ];
    const { page, close } = await open({
      instrument: claudeStub((kind, body, data) => data.cases[window.__case], { cases: cases.map((c) => c[0]) }),
    });
    try {
      for (let i = 0; i < cases.length; i++) {
        await page.evaluate((n) => { window.__case = n; }, i);
        await page.click('#aiKeyRow button:has-text("Test")');
        await until(page, (want) => document.getElementById('aiKeyState').textContent === want, cases[i][1]);
        const colour = await page.$eval('#aiKeyState', (e) => getComputedStyle(e).color);
        const danger = await page.evaluate(() => { const d = document.createElement('i'); d.style.color = 'var(--danger)'; document.body.appendChild(d); const c = getComputedStyle(d).color; d.remove(); return c; });
        if (cases[i][1].startsWith('✓')) assert.notEqual(colour, danger, cases[i][1]);
        else assert.equal(colour, danger, cases[i][1]);
      }
      const bodies = await calls(page, 'claude');
      assert.deepEqual(bodies[0], { body: { model: 'claude-haiku-4-5', max_tokens: 4, messages: [{ role: 'user', content: 'ping' }] } });
    } finally { await close(); }
  });

  it('aiErrorHtml: low balance with its link, bad key, too many requests, no connection, no answer, anything else escaped', async () => {
    const { page, close } = await open();
    try {
      const got = await page.evaluate(() => [
        'Your credit balance is too low', 'invalid x-api-key', 'HTTP 429', '<img src=x onerror=alert(1)>', '',
        'Could not resolve host: api.anthropic.com', 'Failed to connect to api.anthropic.com port 443 after 3 ms: Couldn\'t connect to server',
        'Failed to fetch', 'Operation timed out after 120000 milliseconds with 0 bytes received',
        'Operation too slow. Less than 100 bytes/sec transferred the last 30 seconds',
        'The service did not answer in time', 'error decoding response body: [json.exception.parse_error.101] parse error',
      ].map((m) => { const d = document.createElement('div'); d.innerHTML = aiErrorHtml(m); return [d.textContent, d.querySelectorAll('img').length, d.querySelectorAll('b, br').length]; }));
      assert.deepEqual(got[0], ['Your Anthropic API credit balance is too low. Add funds to your key, then ask again.➜ Add credits at console.anthropic.com', 0, 2]);
      assert.equal(got[1][0], 'Your API key looks invalid or expired. Re-enter it in the key field above.');
      assert.equal(got[2][0], 'Too many requests right now — wait a few seconds and ask again.');
      assert.deepEqual(got[3], ['AI request failed: <img src=x onerror=alert(1)>', 0, 0]);
      assert.equal(got[4][0], 'AI request failed: unknown error');
      // A plain sentence first, the transport's own text kept after it.
      const NO_CONNECTION = 'No connection — the AI service could not be reached. Check your connection and ask again.AI request failed: ';
      const NO_ANSWER = 'The AI service did not answer. Try again in a moment.AI request failed: ';
      const messages = ['Could not resolve host: api.anthropic.com', 'Failed to connect to api.anthropic.com port 443 after 3 ms: Couldn\'t connect to server',
        'Failed to fetch', 'Operation timed out after 120000 milliseconds with 0 bytes received',
        'Operation too slow. Less than 100 bytes/sec transferred the last 30 seconds',
        'The service did not answer in time', 'error decoding response body: [json.exception.parse_error.101] parse error'];
      const leads = [NO_CONNECTION, NO_CONNECTION, NO_CONNECTION, NO_ANSWER, NO_ANSWER, NO_ANSWER, NO_ANSWER];
      assert.deepEqual(got.slice(5).map((g) => [g[0], g[2]]), messages.map((m, i) => [leads[i] + m, 2]));
      // The link leaves through open_url and the page itself does not navigate.
      await page.evaluate(() => { document.getElementById('referOut').innerHTML = aiErrorHtml('billing'); });
      await page.click('#referOut .ai-link');
      await until(page, () => window.__calls.some((c) => c.cmd === 'open_url'));
      assert.deepEqual(await calls(page, 'open_url'), [{ url: 'https://console.anthropic.com/settings/billing' }]);
      assert.match(page.url(), /lumara-prototype\.html$/);
    } finally { await close(); }
  });
});
