// References with the AI: the terms, the reading request, reading the reply, the citation check, stale answers and the browser path.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness } from './lib/harness.mjs';
import { READING, claudeStub, message } from './references/fixtures.mjs';
import { KEY, SERVICES, ask, askWithReading as askWithReading_, calls, expansions, openRefs, outText, until } from './references/screen.mjs';

describe('References: with the AI', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });
  const open = (opts) => openRefs(h, opts);
  const askWithReading = (...args) => askWithReading_(h, ...args);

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

  it('the citation check reads one reference written in its usual ways alike, and still flags an invented one', async () => {
    const { page, close } = await open();
    try {
      const cases = [
        // [reference as the reply writes it, flagged]
        ["Qur'an 2:153", false],
        ['Quran 2:153', false],
        ['Qur’an 2:153', false],
        ['Qurʼan 2:153', false],
        ["  QUR'AN   2 : 153 ", false],
        ['Koran 2:153', false],
        ['The Holy Quran 2:153', false],
        ['Al-Qur’an 2:153', false],
        ['Quran2:153', false],
        ['sahih  al-bukhari   1469', false],
        ['Sunan an-Nasa’i 12', false],
        ["Qur'an 2:154", true],
        ['Quran 22:153', true],
        ['Qurans 2:153', true],
        ['Sahih al-Bukhari 14690', true],
        ['Sahih Muslim 1469', true],
        ['Sunan Ibn Majah 9999', true],
        ['', true],
      ];
      const flagged = await page.evaluate((refs) => citationViolations(
        { citations: refs.map((r) => ({ kind: 'ayah', reference: r })) },
        [{ ref: "Qur'an 2:153" }],
        [{ coll: 'Sahih al-Bukhari', num: 1469 }, { coll: "Sunan an-Nasa'i", num: '12' }],
      ), cases.map((c) => c[0]));
      assert.deepEqual(flagged, cases.filter((c) => c[1]).map((c) => c[0]));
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
      instrument: 'searchHadithEditions = function () { return Promise.resolve({ matches: [], failed: 0 }); };',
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
      assert.match(await outText(page), /Qur'an 2:153\nيَٰٓأَيُّهَا\u200C\nSeek help through patience\./);
    } finally { await close(); }
  });
});
