// The References screen with the scripted bridge: the key controls, the no-AI and AI paths, reading
// the AI's reply, the citation check, the hadith cards and the saved readings.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, until as untilBase } from './lib/harness.mjs';
import {
  AYAHS, HITS, READING, claudeStub, datasetFixture, message, tafsirFixture,
} from './references/fixtures.mjs';

// A whole question runs several steps; a loaded machine gets time for them.
const until = (page, fn, arg, timeout = 30000) => untilBase(page, fn, arg, timeout);

const KEY = 'sk-ant-api03-SECRET-test-key-0123456789';

// The host with both databases ready and a key held, unless a test says otherwise.
const HOST = {
  quran_ready: { ok: true }, hadith_ready: { ok: true }, has_api_key: { ok: true },
  quran_search: { ok: AYAHS }, hadith_search: { ok: HITS },
  search_get: { ok: null }, search_save: { ok: null }, search_list: { ok: [] }, search_delete: { ok: null },
  save_api_key: { ok: null }, clear_api_key: { ok: null }, open_url: { ok: null },
};
const SERVICES = { hadithDataset: datasetFixture, tafsir: tafsirFixture };

const expansions = (kind, body, data) => {
  if (kind === 'en') return { ok: { content: [{ type: 'text', text: '["patience","persevere"]' }] } };
  if (kind === 'ar') return { ok: { content: [{ type: 'text', text: '["صبر"]' }] } };
  return data.reading;
};

const calls = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);

describe('References', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  // Opens the page on the References screen once the readiness answers are in.
  async function open(opts = {}) {
    const o = await h.open({
      bridge: 'stub', services: SERVICES, ...opts, answers: { ...HOST, ...(opts.answers || {}) },
    });
    const ready = opts.bridge === 'none' ? '1' : 'QURAN_LOCAL && HADITH_LOCAL';
    if (opts.bridge !== 'none') await until(o.page, () => QURAN_LOCAL && HADITH_LOCAL);
    void ready;
    await o.page.evaluate(() => showView('refer'));
    return o;
  }
  async function ask(page, q) {
    await page.fill('#refQ', q);
    await page.click('#refer .ref-ask button:has-text("Ask")');
  }
  const outText = (page) => page.evaluate(() => document.getElementById('referOut').innerText);

  describe('key controls', () => {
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

    it('"Test" tells the four kinds of answer apart', async () => {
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
        }
        const bodies = await calls(page, 'claude');
        assert.deepEqual(bodies[0], { body: { model: 'claude-haiku-4-5', max_tokens: 4, messages: [{ role: 'user', content: 'ping' }] } });
      } finally { await close(); }
    });

    it('aiErrorHtml: low balance with its link, bad key, too many requests, anything else escaped', async () => {
      const { page, close } = await open();
      try {
        const got = await page.evaluate(() => [
          'Your credit balance is too low', 'invalid x-api-key', 'HTTP 429', '<img src=x onerror=alert(1)>', '',
        ].map((m) => { const d = document.createElement('div'); d.innerHTML = aiErrorHtml(m); return [d.textContent, d.querySelectorAll('img').length, d.querySelectorAll('b, br').length]; }));
        assert.deepEqual(got[0], ['Your Anthropic API credit balance is too low. Add funds to your key, then ask again.➜ Add credits at console.anthropic.com', 0, 2]);
        assert.equal(got[1][0], 'Your API key looks invalid or expired. Re-enter it in the key field above.');
        assert.equal(got[2][0], 'Too many requests right now — wait a few seconds and ask again.');
        assert.deepEqual(got[3], ['AI request failed: <img src=x onerror=alert(1)>', 0, 0]);
        assert.equal(got[4][0], 'AI request failed: unknown error');
        // The link leaves through open_url and the page itself does not navigate.
        await page.evaluate(() => { document.getElementById('referOut').innerHTML = aiErrorHtml('billing'); });
        await page.click('#referOut .ai-link');
        await until(page, () => window.__calls.some((c) => c.cmd === 'open_url'));
        assert.deepEqual(await calls(page, 'open_url'), [{ url: 'https://console.anthropic.com/settings/billing' }]);
        assert.match(page.url(), /lumara-prototype\.html$/);
      } finally { await close(); }
    });
  });

  describe('without the AI', () => {
    it('no key on a wide window: the references with the note, no AI request, nothing saved', async () => {
      const { page, errors, close } = await open({ answers: { has_api_key: { ok: false } } });
      try {
        await ask(page, 'What about patience?');
        await until(page, () => document.querySelector('#referOut .refgrid'));
        const text = await outText(page);
        assert.match(text, /^Add your AI key above to generate the reading\. The retrieved references are shown below\./);
        assert.match(text, /From the Qur'an — 2/i);
        assert.match(text, /Qur'an 2:153/);
        assert.match(text, /From authentic Hadith — 2 \(3 narrations\)/i);
        assert.deepEqual((await calls(page, 'quran_search')).map((a) => a.query), ['patience', 'persevere', 'steadfast']);
        assert.deepEqual(await calls(page, 'hadith_search'), [{ query: 'صبر', limit: 20 }]);
        assert.deepEqual(await calls(page, 'claude'), []);
        assert.deepEqual(await calls(page, 'search_save'), []);
        assert.deepEqual(errors, []);
        await h.screenshot(page, 'references-no-key');
      } finally { await close(); }
    });

    it('a narrow window: no key row, the disclaimer note even with a key, no AI request, nothing saved', async () => {
      const { page, close } = await open({ viewport: { width: 800, height: 900 } });
      try {
        assert.equal(await page.isVisible('#aiKeyRow'), false);
        await ask(page, 'Is "patience" <rewarded>?');
        await until(page, () => document.querySelector('#referOut .refgrid'));
        const note = await page.evaluate(() => document.querySelector('#referOut > .ai-disclaim').innerText);
        assert.equal(note, 'Relevant verses and authentic hadith for “Is "patience" <rewarded>?”. The references are the primary source; for a personal ruling, consult a qualified scholar.');
        assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.refgrid')).gridTemplateColumns.split(' ').length), 1);
        assert.deepEqual(await calls(page, 'claude'), []);
        assert.deepEqual(await calls(page, 'search_save'), []);
      } finally { await close(); }
    });

    it('hijab searches the verses for the first 4 of its 6 keywords', async () => {
      const { page, close } = await open({ answers: { has_api_key: { ok: false } } });
      try {
        assert.deepEqual(await page.evaluate(() => refKeywords('What does Islam say about hijab?')),
          ['adornment', 'veil', 'cloak', 'cover', 'modest', 'hijab']);
        assert.deepEqual(await page.evaluate(() => refKeywords("The Patience, patience and PATIENT's")),
          ['patience', 'persevere', 'steadfast', "patient's"]);
        await ask(page, 'What does Islam say about hijab?');
        await until(page, () => document.querySelector('#referOut .refgrid'));
        assert.deepEqual((await calls(page, 'quran_search')).map((a) => [a.query, a.limit, 'edition' in a]),
          [['adornment', 12, false], ['veil', 12, false], ['cloak', 12, false], ['cover', 12, false]]);
      } finally { await close(); }
    });

    it('an Arabic question finds no verses and searches hadith by its own letter runs', async () => {
      const { page, close } = await open({ answers: { has_api_key: { ok: false } } });
      try {
        await ask(page, 'ما هو فضل الصبر؟');
        await until(page, () => document.querySelector('#referOut .refgrid'));
        assert.deepEqual(await calls(page, 'quran_search'), []);
        assert.deepEqual(await calls(page, 'hadith_search'), [{ query: 'ما هو فضل الصبر', limit: 20 }]);
        assert.match(await outText(page), /No matching verses retrieved\./);
      } finally { await close(); }
    });

    it('with the local hadith search empty, the online English search gets the keywords', async () => {
      const { page, close } = await open({
        answers: { has_api_key: { ok: false }, hadith_search: { ok: [] } },
        instrument: 'window.__online = []; searchHadith = function (terms, n) { __online.push([terms, n]); return Promise.resolve([{ coll: "Sunan Abi Dawud", num: 4777, text: "Whoever restrains anger...", grade: "Hasan", grader: "Al-Albani", score: 1 }]); };',
      });
      try {
        await ask(page, 'anger');
        await until(page, () => document.querySelector('#referOut .refgrid'));
        assert.deepEqual(await page.evaluate(() => __online), [[['restrain', 'anger', 'pardon'], 20]]);
        assert.match(await outText(page), /Sunan Abi Dawud 4777 — Hasan \(Al-Albani\)/);
      } finally { await close(); }
    });
  });

  describe('the hadith card', () => {
    it('puts near-duplicates in one card led by the better-ranked collection, English first', async () => {
      const { page, close } = await open({ answers: { has_api_key: { ok: false } } });
      try {
        await ask(page, 'patience');
        await until(page, () => document.querySelectorAll('#referOut .refcard').length === 2);
        const cards = await page.evaluate(() => [...document.querySelectorAll('#referOut .refcard:nth-child(2) .ri')].map((r) => r.innerText));
        assert.equal(cards.length, 2);
        assert.match(cards[0], /^Reported in 2 places — all sahih\/hasan:/);
        assert.match(cards[0], /Sahih Muslim 2999 — Sahih \(Muslim\)\nSahih al-Bukhari 1469 — Sahih \(Al-Bukhari\)/);
        assert.match(cards[0], /How wonderful is the affair of the believer/);
        assert.match(cards[0], /عجبا لأمر المؤمن/);
        assert.match(cards[1], /^♡\nSahih al-Bukhari 6114/);
        // English was fetched once per hadith, and is kept for the page's life.
        assert.deepEqual(await page.evaluate(() => HAD_EN_CACHE), {
          'muslim:2999': '', 'bukhari:1469': 'How wonderful is the affair of the believer, for all of it is good.',
          'bukhari:6114': 'The strong is not the one who overcomes people by his strength.',
        });
      } finally { await close(); }
    });

    it('groups by Jaccard ≥ 0.5 over normalised words', async () => {
      const { page, close } = await open({ bridge: 'none' });
      try {
        const r = await page.evaluate(() => {
          const g = groupHadith([
            { text: 'إنَّما الأعمالُ بالنِّيّات', en: '' },
            { text: 'انما الاعمال بالنيات وانما', en: '' },
            { text: 'The strong man is not the wrestler', en: '' },
            { text: 'Something else entirely different here', en: '' },
          ]);
          return [g.map((x) => x.items.length), normAr('إِنَّمَا الأَعْمَالُ بِالنِّيَّاتِ'), normEn("Don't—stop!"), hadRank({ coll: 'Sunan an-Nasa\'i' })];
        });
        assert.deepEqual(r, [[2, 1, 1], 'انما الاعمال بالنيات', 'don t stop', 3]);
      } finally { await close(); }
    });
  });

  describe('with the AI', () => {
    async function askWithReading(reading, q = 'How should I face hardship with patience?', extra = {}) {
      const o = await open({ instrument: claudeStub(expansions, { reading }), ...extra });
      await ask(o.page, q);
      return o;
    }

    it('finds terms, retrieves, reads with checked citations, shows and saves the reading', async () => {
      const { page, errors, close } = await askWithReading({ ok: message(JSON.stringify(READING)) });
      try {
        await until(page, () => window.__calls.some((c) => c.cmd === 'search_save'));
        const bodies = (await calls(page, 'claude')).map((a) => a.body);
        assert.deepEqual(bodies.map((b) => [b.model, b.max_tokens]),
          [['claude-haiku-4-5', 400], ['claude-haiku-4-5', 400], ['claude-opus-4-8', 4000]]);
        assert.deepEqual(Object.keys(bodies[2]), ['model', 'max_tokens', 'system', 'messages']);
        const sources = bodies[2].messages[0].content;
        assert.match(sources, /^QUESTION:\nHow should I face hardship with patience\?\n\nSOURCES:\nQURAN \(/);
        assert.match(sources, /- \[Qur'an 2:153\] AR: .+\n {2}EN: O you who have believed/);
        assert.match(sources, /\nTAFSIR \(Ibn Kathir \(abridged\) — scholarly commentary; interpretation, not scripture\):\n- on \[Qur'an 2:153\] Commentary on 2:153 & its meaning\.\n/);
        assert.match(sources, /- \[Sahih al-Bukhari 1469\] grade: Sahih — Al-Bukhari\n {2}How wonderful/);
        assert.match(sources, /\nAnswer strictly from the SOURCES above, following all rules\.$/);
        assert.deepEqual((await calls(page, 'hadith_search')), [{ query: 'صبر', limit: 20 }]);

        const text = await outText(page);
        assert.match(text, /^Reading in the light of Qur'an & Sunnah\nPatience is praised/i);
        assert.match(text, /What the texts do and don't establish: The texts praise patience/);
        assert.doesNotMatch(text, /treat those with caution/);
        assert.match(text, /Searched: patience · persevere · hadith: Bukhari & Muslim · offline, grade-gated/);
        assert.match(text, /Tafsīr — Ibn Kathir \(abridged\)/i);
        const saved = (await calls(page, 'search_save'))[0];
        assert.equal(saved.key, 'how should i face hardship with patience?');
        assert.equal(saved.query, 'How should I face hardship with patience?');
        assert.match(saved.created, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
        assert.ok(saved.html.startsWith('<div class="ai-answer">'));
        assert.deepEqual(errors, []);
        await h.screenshot(page, 'references-reading');
      } finally { await close(); }
    });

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
        [{ err: 'Could not resolve host: api.anthropic.com' }, 'AI request failed: Could not resolve host: api.anthropic.com'],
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

    it('a citation outside the retrieved set is shown, saved and warned about; AI text is escaped', async () => {
      const reading = {
        ...READING,
        answer: '<img src=x onerror="window.__pwned=1">Patience.',
        citations: [...READING.citations, { kind: 'hadith', reference: 'Sunan Ibn Majah 9999' }, { kind: 'ayah' }],
      };
      const { page, close } = await askWithReading({ ok: message(JSON.stringify(reading)) });
      try {
        await until(page, () => window.__calls.some((c) => c.cmd === 'search_save'));
        const warn = await page.evaluate(() => document.querySelector('.ai-answer .ai-warn').innerText);
        assert.equal(warn, 'The AI cited items not in the retrieved references (Sunan Ibn Majah 9999, ) — treat those with caution.');
        assert.equal(await page.evaluate(() => [document.querySelectorAll('#referOut img').length, window.__pwned]).then((r) => r.join()), '0,');
        assert.match((await calls(page, 'search_save'))[0].html, /treat those with caution/);
      } finally { await close(); }
    });

    it('a question answered after a newer one started does not replace the newer output', async () => {
      const { page, close } = await open({
        instrument: claudeStub((kind, body, data) => {
          if (kind !== 'reading') return expansions(kind, body, data);
          const q = body.messages[0].content;
          const r = { ok: { content: [{ type: 'text', text: JSON.stringify({ answer: q.includes('first') ? 'FIRST' : 'SECOND', citations: [] }) }] } };
          return q.includes('first') ? { ...r, hold: true } : r;
        }, {}),
      });
      try {
        await ask(page, 'the first question');
        await until(page, () => window.__calls.filter((c) => c.cmd === 'claude').length === 3);
        await ask(page, 'the second question');
        await until(page, () => document.querySelector('.ai-body') && document.querySelector('.ai-body').textContent === 'SECOND');
        await page.evaluate(() => window.__releaseClaude());
        await until(page, () => window.__calls.filter((c) => c.cmd === 'search_save').length === 2);
        assert.equal(await page.evaluate(() => document.querySelector('.ai-body').textContent), 'SECOND');
        assert.deepEqual((await calls(page, 'search_save')).map((a) => a.key), ['the second question', 'the first question']);
      } finally { await close(); }
    });

    it('in a browser, AI requests go to the provider with this browser\'s key', async () => {
      const seen = [];
      const { page, close } = await open({
        bridge: 'none',
        storage: { lumara_ai_key: KEY },
        services: {
          ...SERVICES,
          quranSearch: { data: { matches: [{ number: 160, numberInSurah: 153, text: 'Seek help through patience.', surah: { number: 2, name: 'سُورَةُ البَقَرَةِ', englishName: 'Al-Baqara' } }] } },
          quranAyah: { data: { text: 'يَٰٓأَيُّهَا' } },
          ai: (url, req) => {
            const body = JSON.parse(req.postData());
            seen.push([req.headers()['x-api-key'], req.headers()['anthropic-dangerous-direct-browser-access'], body.max_tokens]);
            if (body.max_tokens === 400) return { content: [{ type: 'text', text: body.system.includes('ENGLISH') ? '["patience"]' : '[]' }] };
            return message(JSON.stringify({ ...READING, citations: [{ kind: 'ayah', reference: "Qur'an 2:153" }] }));
          },
        },
        instrument: 'searchHadith = function () { return Promise.resolve([]); };',
      });
      try {
        await ask(page, 'patience in hardship');
        await until(page, () => document.querySelector('#referOut .ai-body'));
        assert.deepEqual(seen.map((s) => s[0]), [KEY, KEY, KEY]);
        assert.deepEqual(seen.map((s) => s[1]), ['true', 'true', 'true']);
        await until(page, () => (localStorage.getItem('lumara_ref_cache') || '').includes('patience in hardship'));
        const list = await page.evaluate(() => JSON.parse(localStorage.getItem('lumara_ref_cache')));
        assert.deepEqual(list.map((e) => [e.key, e.q]), [['patience in hardship', 'patience in hardship']]);
        assert.equal(await page.textContent('#savedCount'), '· 1');
        assert.match(await outText(page), /Qur'an 2:153\nيَٰٓأَيُّهَا\nSeek help through patience\./);
      } finally { await close(); }
    });
  });

  describe('saved readings', () => {
    const STORED = '<div class="ai-answer"><div class="ai-eye">Reading in the light of Qur\'an &amp; Sunnah</div><div class="ai-body">Stored reading.</div></div>' +
      '<div class="refgrid"><div class="refcard"><div class="rc-head">From the Qur\'an — 1</div><div class="ri"><button type="button" class="ri-heart" title="Save to Bookmarks" data-act="bm-verse" data-n="2" data-a="153" data-ref="Qur\'an 2:153" data-text="Seek help">♡</button>' +
      '<div class="ri-ref ri-link" data-act="open-verse" data-n="2" data-a="153" data-sname="x" data-sen="Al-Baqara">Qur\'an 2:153</div></div></div></div>';
    const ENTRY = { query: 'What is Patience', created: '2026-12-01T10:00:00.000Z', html: STORED };

    it('opens for the same question in any case and spacing, with no AI request; "Search again" asks afresh', async () => {
      const { page, close } = await open({ answers: { search_get: { ok: ENTRY } }, instrument: claudeStub(expansions, { reading: { ok: message(JSON.stringify(READING)) } }) });
      try {
        await ask(page, '  what IS   patience ');
        await until(page, () => document.querySelector('#referOut .saved-banner'));
        assert.deepEqual(await calls(page, 'search_get'), [{ key: 'what is patience' }]);
        assert.match(await outText(page), /^✓ Saved search · .+ · shown from your device, no AI charge\n↻ Search again \(uses AI\)\nReading in the light of Qur'an & Sunnah\nStored reading\./i);
        assert.deepEqual(await calls(page, 'claude'), []);
        await page.click('#referOut .saved-again');
        await until(page, () => window.__calls.some((c) => c.cmd === 'search_save'));
        assert.equal((await calls(page, 'claude')).length, 3);
        assert.equal((await calls(page, 'search_get')).length, 1, 'the forced question skips the lookup');
        assert.equal((await calls(page, 'search_save'))[0].key, 'what is patience');
      } finally { await close(); }
    });

    it('a saved reading still opens on a narrow window', async () => {
      const { page, close } = await open({ viewport: { width: 800, height: 900 }, answers: { search_get: { ok: ENTRY } } });
      try {
        await ask(page, 'what is patience');
        await until(page, () => document.querySelector('#referOut .ai-body'));
        assert.equal(await page.textContent('#referOut .ai-body'), 'Stored reading.');
      } finally { await close(); }
    });

    it('questions with quotes and apostrophes open and delete from the saved list', async () => {
      const rows = [
        { key: 'what\'s "sabr"?', query: 'What\'s "Sabr"?', created: '2026-12-02T10:00:00.000Z' },
        { key: 'it\\\'s <b>x</b>', query: 'It\\\'s <b>x</b>', created: '2026-12-01T10:00:00.000Z' },
      ];
      const { page, close } = await open({ answers: { search_list: { ok: rows }, search_get: { ok: ENTRY } } });
      try {
        await until(page, () => document.getElementById('savedCount').textContent === '· 2');
        await page.click('#refer .ref-ask button:has-text("Saved")');
        await until(page, () => document.querySelectorAll('.saved-row').length === 2);
        assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.saved-q')].map((e) => e.textContent)),
          ['What\'s "Sabr"?', 'It\\\'s <b>x</b>']);
        await page.click('.saved-row:nth-child(2) .saved-del');
        await until(page, () => window.__calls.some((c) => c.cmd === 'search_delete'));
        assert.deepEqual(await calls(page, 'search_delete'), [{ key: rows[1].key }]);
        assert.deepEqual(await calls(page, 'search_get'), [], 'deleting does not open the row');
        await until(page, () => document.querySelectorAll('.saved-row').length === 2);
        await page.click('.saved-row:nth-child(1) .saved-q');
        await until(page, () => document.querySelector('#referOut .saved-banner'));
        assert.deepEqual(await calls(page, 'search_get'), [{ key: rows[0].key }]);
        assert.equal(await page.inputValue('#refQ'), ENTRY.query);
      } finally { await close(); }
    });

    it('an empty list says so', async () => {
      const { page, close } = await open();
      try {
        await page.click('#refer .ref-ask button:has-text("Saved")');
        await until(page, () => document.querySelector('#referOut .ai-warn'));
        assert.equal(await page.textContent('#referOut .ai-warn'), 'No saved searches yet. Your questions and their readings are stored here after you ask them.');
        assert.equal(await page.textContent('#savedCount'), '');
      } finally { await close(); }
    });

    it('a tampered saved reading is shown inert: no script, handler, link or foreign class survives', async () => {
      const tampered = STORED +
        '<script>window.__pwned = "script"</script>' +
        '<img src="x" onerror="window.__pwned = \'img\'">' +
        '<div class="ai-body evil" onclick="window.__pwned = \'click\'" style="position:fixed">click me</div>' +
        '<a href="javascript:window.__pwned=\'link\'">link</a>' +
        '<button type="submit" data-act="del-saved" data-key="x">del</button>' +
        '<svg><animate onbegin="window.__pwned=\'svg\'"></animate></svg>' +
        '<iframe srcdoc="<script>parent.__pwned=1</script>"></iframe>';
      const { page, errors, close } = await open({ answers: { search_get: { ok: { ...ENTRY, html: tampered } } } });
      try {
        await ask(page, 'what is patience');
        await until(page, () => document.querySelector('#referOut .saved-banner'));
        await page.click('text=click me');
        await page.waitForTimeout(200);
        const r = await page.evaluate(() => {
          const out = document.getElementById('referOut');
          return {
            pwned: window.__pwned,
            tags: [...new Set([...out.querySelectorAll('*')].map((e) => e.tagName.toLowerCase()))].sort(),
            handlers: [...out.querySelectorAll('*')].some((e) => [...e.attributes].some((a) => a.name.startsWith('on') || a.name === 'style' || a.name === 'href')),
            clickMe: out.querySelector('.ai-body:last-of-type') && [...out.querySelectorAll('div')].filter((d) => d.textContent === 'click me').map((d) => d.className),
            acts: [...out.querySelectorAll('[data-act]')].map((e) => e.dataset.act),
            body: out.querySelector('.ai-body').textContent,
          };
        });
        assert.equal(r.pwned, undefined);
        assert.deepEqual(r.tags, ['button', 'div', 'span']);
        assert.equal(r.handlers, false);
        assert.deepEqual(r.clickMe, ['ai-body']);
        assert.deepEqual(r.acts, ['again', 'bm-verse', 'open-verse'], 'only the screen\'s own actions remain');
        assert.equal(r.body, 'Stored reading.');
        assert.deepEqual(await calls(page, 'search_delete'), []);
        assert.deepEqual(errors, []);
      } finally { await close(); }
    });

    it('a saved reading\'s verse opens the reader, and its heart follows the bookmarks of now', async () => {
      const { page, close } = await open({
        answers: { search_get: { ok: ENTRY } },
        instrument: 'window.__went = []; goAyah = function () { __went.push([].slice.call(arguments)); }; isBm = function (s, a) { return s === 2 && a === 153; };' +
          'toggleRefVerse = function (el, s, a, label, text) { __went.push(["bm", s, a, label, text]); };',
      });
      try {
        await ask(page, 'what is patience');
        await until(page, () => document.querySelector('#referOut .ri-heart'));
        assert.equal(await page.textContent('#referOut .ri-heart'), '♥');
        await page.click('#referOut .ri-heart');
        await page.click('#referOut .ri-link');
        assert.deepEqual(await page.evaluate(() => __went), [['bm', 2, 153, "Qur'an 2:153", 'Seek help'], [2, 153, 'x', 'Al-Baqara', 0]]);
        assert.equal(await page.evaluate(() => document.querySelector('section.view.active').id), 'quran');
      } finally { await close(); }
    });

    it('hands readings saved in the page to the host once, then drops the local list', async () => {
      const local = [
        { key: 'a', q: 'A', date: '2026-11-01T00:00:00.000Z', html: '<div>a</div>' },
        { key: 'b\'s', q: 'B\'s', date: '2026-10-01T00:00:00.000Z', html: '<div>b</div>' },
      ];
      const { page, close } = await open({
        storage: { lumara_ref_cache: JSON.stringify(local) },
        answers: { search_save: { err: 'disk full' } },
      });
      try {
        await until(page, () => localStorage.getItem('lumara_ref_migrated') === '1');
        assert.deepEqual(await calls(page, 'search_save'), [
          { key: 'a', query: 'A', created: '2026-11-01T00:00:00.000Z', html: '<div>a</div>' },
          { key: 'b\'s', query: 'B\'s', created: '2026-10-01T00:00:00.000Z', html: '<div>b</div>' },
        ]);
        assert.equal(await page.evaluate(() => localStorage.getItem('lumara_ref_cache')), null);
        await page.reload();
        await until(page, () => window.__calls.some((c) => c.cmd === 'kv_all'));
        await page.waitForTimeout(100);
        assert.deepEqual(await calls(page, 'search_save'), [], 'once per device');
      } finally { await close(); }
    });

    it('in a browser: at most 60 kept, newest first, and only the newest 15 when storage is full', async () => {
      const { page, close } = await open({ bridge: 'none' });
      try {
        const r = await page.evaluate(async () => {
          for (let i = 0; i < 62; i++) await saveRefResult(`Q ${i}`, `<div>${i}</div>`);
          await saveRefResult('q  5', '<div>again</div>');
          const kept = lsCache();
          const setItem = Storage.prototype.setItem;
          Storage.prototype.setItem = function (k, v) { if (k === 'lumara_ref_cache' && JSON.parse(v).length > 15) throw new Error('QuotaExceededError'); return setItem.call(this, k, v); };
          await saveRefResult('one more', '<div>x</div>');
          Storage.prototype.setItem = setItem;
          return [kept.length, kept[0].key, kept[0].html, kept.filter((e) => e.key === 'q 5').length, lsCache().length, lsCache()[0].key];
        });
        assert.deepEqual(r, [60, 'q 5', '<div>again</div>', 1, 15, 'one more']);
      } finally { await close(); }
    });
  });
});
