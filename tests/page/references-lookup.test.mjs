// References without the AI (no key, narrow window, Arabic question, online fallback) and the hadith cards.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness } from './lib/harness.mjs';
import { ask, askWithReading, calls, openRefs, outText, until } from './references/screen.mjs';
import { READING, message } from './references/fixtures.mjs';
import { dataset } from './hadith/support.mjs';

describe('References', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });
  const open = (opts) => openRefs(h, opts);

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
        instrument: 'window.__online = []; searchHadithEditions = function (terms, n) { __online.push([terms, n]); return Promise.resolve({ matches: [{ coll: "Sunan Abi Dawud", num: 4777, text: "Whoever restrains anger...", grade: "Hasan", grader: "Al-Albani", score: 1 }], failed: 0 }); };',
      });
      try {
        await ask(page, 'anger');
        await until(page, () => document.querySelector('#referOut .refgrid'));
        assert.deepEqual(await page.evaluate(() => __online), [[['restrain', 'anger', 'pardon'], 20]]);
        assert.match(await outText(page), /Sunan Abi Dawud 4777 — Hasan \(Al-Albani\)/);
      } finally { await close(); }
    });
  });

  // Offline with nothing in the local database, the online search is the only source of hadith: when
  // it cannot read its collections, the card says so in the Hadith screen's words.
  describe('the online hadith search failing', () => {
    const FAILED = "Couldn't load hadith — check your connection and search again.";
    const SOME = "Some collections couldn't be loaded — check your connection; the next search tries them again.";
    const NONE = 'No authentic (sahih/hasan) hadith matched.';
    const ALL_FAIL = { 'eng-bukhari.json': 'fail', 'eng-muslim.json': 'fail', 'eng-abudawud.json': 'fail', 'eng-nasai.json': 'fail' };
    // The hadith card: its head, then the text of each of its lines (a message or a hadith's reference).
    const card = (page) => page.evaluate(() => {
      const c = document.querySelectorAll('#referOut .refcard')[1];
      return [c.querySelector('.rc-head').textContent,
        ...[...c.querySelectorAll(':scope > .refempty, :scope > .ri .ri-ref')].map((e) => e.textContent)].join('\n');
    });
    // [what, dataset overrides, question, the card's text after its head, groups]
    for (const [what, overrides, q, want, groups] of [
      ['no collection loads', ALL_FAIL, 'How should I face hardship with patience?', FAILED, 0],
      ['one collection fails and the others hold nothing', { 'eng-nasai.json': 'fail' }, 'zzzz qqqq', FAILED, 0],
      ['one collection fails beside matches', { 'eng-nasai.json': 'fail' }, 'patience', SOME, 'some'],
      ['every collection read and nothing found', {}, 'zzzz qqqq', NONE, 0],
    ]) {
      it(`without a key, ${what}`, async () => {
        const { page, errors, close } = await open({
          answers: { has_api_key: { ok: false }, hadith_search: { ok: [] }, quran_search: { ok: [] } },
          services: { hadith: dataset(overrides) },
        });
        try {
          await ask(page, q);
          await until(page, () => document.querySelector('#referOut .refgrid'));
          const text = await card(page);
          const [head, first] = text.split('\n');
          if (groups === 0) {
            assert.equal(text, `From authentic Hadith — 0\n${want}`);
          } else {
            assert.match(head, /^From authentic Hadith — [1-9]/);
            assert.equal(first, want);
            assert.ok(!text.includes("Sunan an-Nasa'i"));
          }
          assert.deepEqual(errors.filter((e) => !/^Failed to load resource/.test(e)), []);
          if (what === 'no collection loads') await h.screenshot(page, 'references-hadith-offline');
        } finally { await close(); }
      });
    }

    it('with a key: the failure stands in the cards under the reading, and the AI is told of no hadith', async () => {
      const reading = { ok: message(JSON.stringify({ ...READING, citations: [] })) };
      const { page, close } = await askWithReading(h, reading, 'How should I face hardship with patience?', {
        answers: { hadith_search: { ok: [] } }, services: { hadith: dataset(ALL_FAIL) },
      });
      try {
        await until(page, () => document.querySelector('#referOut .ai-body'));
        assert.equal(await card(page), `From authentic Hadith — 0\n${FAILED}`);
        const sent = (await calls(page, 'claude')).map((a) => a.body).filter((b) => b.max_tokens === 4000);
        assert.equal(sent.length, 1);
        assert.ok(!sent[0].messages[0].content.includes('HADITH ('));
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
});
