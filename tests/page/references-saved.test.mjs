// References: saved readings (the short cut, the list, the sanitised HTML, the migration and the browser list).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness } from './lib/harness.mjs';
import { READING, claudeStub, message } from './references/fixtures.mjs';
import { ask, calls, expansions, openRefs, outText, until } from './references/screen.mjs';

describe('References: saved readings', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });
  const open = (opts) => openRefs(h, opts);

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

  it('an empty list says so, plainly and not as a warning', async () => {
    const { page, close } = await open();
    try {
      await page.click('#refer .ref-ask button:has-text("Saved")');
      await until(page, () => document.querySelector('#referOut .saved-empty'));
      assert.equal(await page.textContent('#referOut'), 'No saved searches yet. Your questions and their readings are stored here after you ask them.');
      assert.equal(await page.$$eval('#referOut .ai-warn', (x) => x.length), 0);
      const [empty, warn] = await page.evaluate(() => {
        const d = document.createElement('div');
        d.className = 'ai-warn';
        document.body.appendChild(d);
        return [getComputedStyle(document.querySelector('#referOut .saved-empty')).color, getComputedStyle(d).borderColor];
      });
      assert.notEqual(empty, 'rgb(194, 91, 78)', 'not in the error colour');
      assert.notEqual(await page.$eval('#referOut .saved-empty', (e) => getComputedStyle(e).borderColor), warn);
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

  it('a saved reading whose fields are null says it is damaged, from the question and from the list', async () => {
    const rows = [
      { key: 'what is patience', query: 'What is Patience', created: '2026-12-01T10:00:00.000Z' },
      null, 5, { key: null, query: null, created: null }, { key: 'no question', query: '', created: '2026-12-01T10:00:00.000Z' },
    ];
    const { page, errors, close } = await open({
      answers: { search_list: { ok: rows }, search_get: { ok: { query: null, created: null, html: null } } },
      instrument: claudeStub(expansions, { reading: { ok: message(JSON.stringify(READING)) } }),
    });
    try {
      await ask(page, 'what is patience');
      await until(page, () => document.querySelector('#referOut .saved-damaged'));
      assert.equal(await outText(page), 'This saved search is damaged and cannot be shown. Search again to make a new reading.\n↻ Search again (uses AI)');
      assert.doesNotMatch(await outText(page), /1970/);
      // The list shows and counts its one good row; opening it from there says the same.
      await until(page, () => document.getElementById('savedCount').textContent === '· 1');
      await page.click('#refer .ref-ask button:has-text("Saved")');
      await until(page, () => document.querySelector('.saved-row'));
      assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.saved-q')].map((e) => e.textContent)), ['What is Patience']);
      await page.click('.saved-row .saved-q');
      await until(page, () => document.querySelector('#referOut .saved-damaged'));
      assert.equal(await page.inputValue('#refQ'), 'what is patience', 'the question as saved, from its key');
      await page.click('#referOut .saved-again');
      await until(page, () => window.__calls.some((c) => c.cmd === 'search_save'));
      assert.equal((await calls(page, 'search_save'))[0].query, 'what is patience');
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });

  it('hands over only the readings it can, never as "undefined", and marks itself done', async () => {
    const local = [
      null, 7, 'x', [],
      { key: 'a', q: 'A', date: '2026-11-01T00:00:00.000Z', html: '<div>a</div>' },
      { q: 'Only The Question', date: '2026-10-01T00:00:00.000Z', html: '<div>b</div>' },
      { key: 'only the key', date: 'yesterday', html: '<div>c</div>' },
      { key: 'no reading', q: 'No reading', date: '2026-10-01T00:00:00.000Z', html: null },
      { date: '2026-10-01T00:00:00.000Z', html: '<div>d</div>' },
    ];
    const { page, errors, close } = await open({ storage: { lumara_ref_cache: JSON.stringify(local) } });
    try {
      await until(page, () => localStorage.getItem('lumara_ref_migrated') === '1');
      const saved = await calls(page, 'search_save');
      assert.deepEqual(saved.map((a) => [a.key, a.query, a.html]), [
        ['a', 'A', '<div>a</div>'], ['only the question', 'Only The Question', '<div>b</div>'], ['only the key', 'only the key', '<div>c</div>'],
      ]);
      assert.equal(saved[0].created, '2026-11-01T00:00:00.000Z');
      assert.match(saved[2].created, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/, 'a reading without its time gets the hand-over\'s');
      assert.ok(!JSON.stringify(saved).includes('undefined'));
      assert.equal(await page.evaluate(() => localStorage.getItem('lumara_ref_cache')), null);
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });

  for (const [name, stored] of [['null', 'null'], ['a number', '42'], ['a list of nulls', '[null,null]']]) {
    it(`marks the hand-over done when the local list holds ${name}`, async () => {
      const { page, errors, close } = await open({ storage: { lumara_ref_cache: stored } });
      try {
        await until(page, () => localStorage.getItem('lumara_ref_migrated') === '1');
        assert.deepEqual(await calls(page, 'search_save'), []);
        assert.deepEqual(errors, []);
      } finally { await close(); }
    });
  }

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
