// References with the AI: replies in the forms a model writes them, and replies that give no reading.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness } from './lib/harness.mjs';
import { READING, message } from './references/fixtures.mjs';
import { calls, askWithReading as askWithReading_, openRefs, until } from './references/screen.mjs';

describe('References: the AI\'s replies', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });
  const open = (opts) => openRefs(h, opts);
  const askWithReading = (...args) => askWithReading_(h, ...args);

  it('reads replies in a code fence, with trailing commas and with raw line breaks in strings', async () => {
    const replies = [
      '```json\n' + JSON.stringify(READING) + '\n```',
      'Here it is: {"answer": "Be patient.", "citations": [{"kind":"ayah","reference":"Qur\'an 2:153","grade":null,"grader":null},],} thanks',
      '{"answer": "Line one\nLine two\tend", "citations": [], "scope_note": null, "requires_scholar": true}',
    ];
    const got = [];
    for (const reply of replies) {
      const { page, close } = await askWithReading({ ok: message(reply) });
      try {
        await until(page, () => document.querySelector('#referOut .ai-body'));
        got.push(await page.evaluate(() => [document.querySelector('.ai-body').textContent, !!document.querySelector('.ai-scholar')]));
        await until(page, () => window.__calls.some((c) => c.cmd === 'search_save'));
      } finally { await close(); }
    }
    assert.equal(got[0][0], READING.answer);
    assert.deepEqual(got[1], ['Be patient.', false]);
    assert.deepEqual(got[2], ['Line one\nLine two\tend', true]);
  });

  it('an unparseable reply or a failed request shows a notice above the cards and saves nothing', async () => {
    const cases = [
      [{ ok: message('I cannot answer that in JSON.') }, 'Could not parse the AI response — the references are still shown below.'],
      [{ ok: message('{"citations": []}') }, 'Could not parse the AI response — the references are still shown below.'],
      [{ ok: { type: 'error', error: { type: 'overloaded_error', message: 'Overloaded' } } }, 'Too many requests right now — wait a few seconds and ask again.'],
      [{ err: 'Could not resolve host: api.anthropic.com' }, 'No connection — the AI service could not be reached. Check your connection and ask again.\nAI request failed: Could not resolve host: api.anthropic.com'],
    ];
    for (const [reading, want] of cases) {
      const { page, close } = await askWithReading(reading);
      try {
        await until(page, () => document.querySelector('#referOut > .ai-warn'));
        assert.equal(await page.evaluate(() => document.querySelector('#referOut > .ai-warn').innerText), want);
        assert.ok(await page.evaluate(() => !!document.querySelector('#referOut .refgrid')), 'the cards stay');
        assert.deepEqual(await calls(page, 'search_save'), []);
      } finally { await close(); }
    }
  });
});
