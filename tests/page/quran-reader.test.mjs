// The Qur'an reader: where the text comes from (host or online) per script, edition and host answer,
// the Bismillah line, the display steps of the scripts, the search rules, the mushaf page and its
// pages, hostile service texts, and answers that come back in another order than they were asked.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, until, openQuran, hostRows, fixture, textPath, dataPath, mushafLayout, defaultServices } from './quran/support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

async function openAndWait(h, n = 1, rows = 7) {
  await h.page.evaluate((s) => { document.getElementById('readerBody').innerHTML = ''; openSurah(s, 'x', s === 1 ? 'Al-Fātiḥah' : 'Surah ' + s, 7); }, n);
  await until(h.page, (c) => document.querySelectorAll('#readerBody .ayah, #readerBody .mus-ay').length === c ||
    /Couldn't/.test(document.getElementById('readerBody').textContent), rows);
  return h.page.evaluate(() => ({
    // (The reader ends shown Arabic in a non-joiner, for the real window's drawing.)
    ar: ((document.querySelector('#readerBody .ay-ar') || {}).textContent || '').replace(/\u200C$/, '') || undefined,
    tr: (document.querySelector('#readerBody .ay-tr') || {}).textContent,
    text: document.getElementById('readerBody').textContent,
  }));
}

describe('the frame after opening', () => {
  // In the page: the reader's frame, still for 300 ms with no smooth scroll to a verse under way (on a
  // loaded machine the steps of one can stall for longer than that), and where verse id stands in it.
  async function frameAtRest(page, id) {
    await until(page, (v) => !!document.getElementById(v), id);
    return page.evaluate(async (v) => {
      const frame = document.getElementById('quranReader');
      const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      let last = -1;
      for (;;) {
        for (let still = 0; still < 6 || placeScrollEnd !== null;) {
          await new Promise((r) => setTimeout(r, 50));
          if (frame.scrollTop === last) still++; else { still = 0; last = frame.scrollTop; }
        }
        // Reading the frame lays the text out, with a font that has just arrived too, but the reader
        // puts its place back from the resize it observes at the next frame drawn; timers run on while
        // a loaded machine draws no frame. So at rest is also: no font loading, and a frame drawn since.
        await document.fonts.ready;
        await frames();
        if (document.fonts.status === 'loaded' && frame.scrollTop === last && placeScrollEnd === null) break;
      }
      const f = frame.getBoundingClientRect();
      const el = document.getElementById(v).getBoundingClientRect();
      // The part of the frame that can be seen: inside the window and above the player bar.
      const bar = document.getElementById('player');
      const barTop = bar.classList.contains('show') ? bar.getBoundingClientRect().top : innerHeight;
      const seenTop = Math.max(0, f.top + frame.clientTop);
      const seenBottom = Math.min(f.top + frame.clientTop + frame.clientHeight, barTop, innerHeight);
      return {
        scrollTop: frame.scrollTop, headTop: document.querySelector('#readerBody .r-head').getBoundingClientRect().top - f.top - frame.clientTop,
        fromCentre: Math.round((el.top + el.bottom) / 2 - (seenTop + seenBottom) / 2),
        fromTop: Math.round(el.top - seenTop),
        taller: el.height > seenBottom - seenTop,
        playing: [...document.querySelectorAll('#readerBody .playing')].map((x) => x.id),
      };
    }, id);
  }
  // The Qur'an screen shown, with Al-Fātiḥah drawn from the host, for the test's steps.
  async function withReader(steps) {
    const h = await openQuran(browser);
    try {
      await until(h.page, () => QURAN_LOCAL === true);
      await h.page.evaluate(() => showView('quran'));
      await frameAtRest(h.page, 'ay-1-1');
      await steps(h);
    } finally {
      await h.close();
    }
  }

  it('opens a surah or juz at its start with its heading at the top; a verse asked for is centred in what can be seen', { timeout: 60000 }, async () => withReader(async (h) => {
    // From the reading list, by "Next" at a surah's end, and a juz: the frame stays at its top and
    // the player's mark is on the first verse.
    await h.answer('quran_surah', { ok: hostRows(67, 30) });
    await h.page.click('#browseList .b-row[data-key="s67"]');
    let at = await frameAtRest(h.page, 'ay-67-30');
    assert.deepEqual([at.scrollTop, at.playing], [0, ['ay-67-1']], 'from the reading list');
    assert.ok(at.headTop >= 0, 'the heading stands inside the frame');
    await h.answer('quran_surah', { ok: hostRows(68, 52) });
    await h.page.click('#readerBody .rn-btn.next');
    at = await frameAtRest(h.page, 'ay-68-52');
    assert.deepEqual([at.scrollTop, at.playing], [0, ['ay-68-1']], 'by "Next"');
    await h.answer('quran_juz', { ok: hostRows(78, 40) });
    await h.page.evaluate(() => openJuz(30, 'ʿAmma'));
    at = await frameAtRest(h.page, 'ay-78-40');
    assert.deepEqual([at.scrollTop, at.playing], [0, ['ay-78-1']], 'a juz');
    // A verse asked for (a search result, a bookmark) is brought to the centre of the part of the
    // frame that can be seen.
    await h.answer('quran_surah', { ok: hostRows(67, 30) });
    await h.page.evaluate(() => goAyah(67, 20));
    await until(h.page, () => document.getElementById('ay-67-20') && document.getElementById('ay-67-20').classList.contains('flash'));
    at = await frameAtRest(h.page, 'ay-67-20');
    assert.ok(Math.abs(at.fromCentre) <= 2, `verse 20 stands ${at.fromCentre} px from the centre`);
    // Playing on moves the frame to the verse cued.
    await h.page.evaluate(() => cue(24));
    at = await frameAtRest(h.page, 'ay-67-25');
    assert.ok(Math.abs(at.fromCentre) <= 2, `verse 25 stands ${at.fromCentre} px from the centre`);
    assert.deepEqual(at.playing, ['ay-67-25']);
  }));

  it('a verse asked for that is taller than what can be seen opens from its start', { timeout: 60000 }, async () => withReader(async (h) => {
    const rows = hostRows(2, 12);
    rows[8].ar = Array.from({ length: 400 }, (_, i) => `كلمة${i}`).join(' ');
    await h.answer('quran_surah', { ok: rows });
    await h.page.evaluate(() => goAyah(2, 9));
    await until(h.page, () => document.getElementById('ay-2-9') && document.getElementById('ay-2-9').classList.contains('flash'));
    const at = await frameAtRest(h.page, 'ay-2-9');
    assert.ok(at.taller, 'the verse is taller than the frame');
    assert.ok(Math.abs(at.fromTop) <= 2, `verse 9 starts ${at.fromTop} px from the top of what can be seen`);
  }));

  // A change of reciter and the return to the Qur'an screen after one verse of another surah has
  // played cue the player again: the verse is marked, the reader stays where its reader left it.
  it('the player cued again for the reader leaves the frame where it stood', { timeout: 60000 }, async () => withReader(async (h) => {
    await h.answer('quran_surah', { ok: hostRows(67, 30) });
    await h.page.click('#browseList .b-row[data-key="s67"]');
    await frameAtRest(h.page, 'ay-67-30');
    for (const [where, top] of [['at its start', 0], ['read far down', 900]]) {
      await h.page.evaluate((t) => { document.getElementById('quranReader').scrollTop = t; }, top);
      await h.page.evaluate(() => setReciter(RECITERS[3].id === reciterId() ? RECITERS[4].id : RECITERS[3].id));
      let at = await frameAtRest(h.page, 'ay-67-1');
      assert.deepEqual([at.scrollTop, at.playing], [top, ['ay-67-1']], `${where}: another reciter`);
      await h.page.evaluate(() => { showView('home'); playOne(2, 255, 'Al-Baqarah 2:255'); showView('quran'); });
      at = await frameAtRest(h.page, 'ay-67-1');
      assert.deepEqual([at.scrollTop, at.playing], [top, ['ay-67-1']], `${where}: back from one verse of another surah`);
      assert.equal(await h.page.evaluate(() => playlist.length), 30, 'the playlist is the open surah again');
    }
  }));

  // The window resized or another Qur'an font: the text reflows, the verse read stays at the top, in
  // the verse-by-verse view and in the full-page view (where verses run on within lines). Chromium's
  // own scroll anchoring is turned off in the frame, as the desktop's web view has none.
  // The frame's place is noted as it scrolls; a reflow while it scrolls smoothly to a verse asked for
  // (text above it growing, as a late web font does) must not put back a step of that scroll and stop
  // it short of the verse.
  it('a verse asked for still ends centred when the text reflows on the way to it', { timeout: 60000 }, async () => withReader(async (h) => {
    await h.answer('quran_surah', { ok: hostRows(67, 30) });
    await h.page.evaluate(() => { document.getElementById('quranReader').style.overflowAnchor = 'none'; goAyah(67, 20); });
    const midway = await h.page.evaluate(async () => {
      const frame = document.getElementById('quranReader');
      const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      for (let i = 0; i < 100 && frame.scrollTop === 0; i++) await frames();
      await frames();
      const at = frame.scrollTop;
      document.querySelector('#ay-67-2 .ay-tr').textContent += ' and more words'.repeat(40);
      return at;
    });
    assert.ok(midway > 0, 'the reflow came while the frame scrolled to the verse');
    const at = await frameAtRest(h.page, 'ay-67-20');
    assert.ok(Math.abs(at.fromCentre) <= 2, `verse 20 stands ${at.fromCentre} px from the centre`);
  }));

  // (Fourteen reflows, each measured at rest: its time bound is four times the other cases'.)
  it('a verse read at the frame\'s top stays there when the text reflows', { timeout: 240000 }, async () => withReader(async (h) => {
    // Verses of many lengths, so that each width wraps them anew.
    const rows = hostRows(18, 60).map((r, i) => ({ ...r, ar: Array.from({ length: 6 + (i * 7) % 40 }, (_, k) => `كلمة${k}`).join(' ') }));
    // Where the frame's top shows verse 37 (the page itself kept at its top).
    const place = () => h.page.evaluate(() => {
      const frame = document.getElementById('quranReader');
      return Math.round(document.getElementById('ay-18-37').getBoundingClientRect().top - frame.getBoundingClientRect().top - frame.clientTop);
    });
    const sizes = [[1278, 773], [1024, 700], [960, 1040], [900, 640], [1360, 900]];
    const steps = sizes.map(([width, height]) => [`${width}x${height}`, () => h.page.setViewportSize({ width, height })]);
    steps.push(["'Scheherazade New'", () => h.page.selectOption('#qFontSel', "'Scheherazade New',serif")]);
    // Resized while another screen is shown: the place is put back when the reader shows again.
    steps.push(['1024x700 on Today', async () => {
      await h.page.evaluate(() => showView('home'));
      await h.page.setViewportSize({ width: 1024, height: 700 });
      await h.page.evaluate(() => showView('quran'));
    }]);
    for (const view of ['verse', 'page']) {
      await h.page.setViewportSize({ width: 1360, height: 900 });
      await h.page.selectOption('#qFontSel', "'Amiri Quran','Scheherazade New','Amiri',serif");
      await h.answer('quran_surah', { ok: rows });
      await h.page.selectOption('#qViewSel', view);
      // A change of view opens the surah shown again in that view; the surah is opened once that
      // drawing is done, and measured once its own drawing has replaced it (until then the verse ids
      // may still be those drawn before, late on a loaded machine).
      const kind = view === 'page' ? 'mus-ay' : 'ayah';
      if (view === 'page') await until(h.page, () => document.querySelector('#readerBody .mus-ay'));
      await h.page.evaluate(() => { window.__drawnHead = document.querySelector('#readerBody .r-head'); });
      await h.page.click('#browseList .b-row[data-key="s18"]');
      await until(h.page, (cls) => {
        const head = document.querySelector('#readerBody .r-head');
        const last = document.getElementById('ay-18-60');
        return head && head !== window.__drawnHead && last && last.classList.contains(cls);
      }, kind);
      await frameAtRest(h.page, 'ay-18-60');
      await h.page.evaluate(() => {
        const frame = document.getElementById('quranReader');
        frame.style.overflowAnchor = 'none';
        frame.scrollTop += document.getElementById('ay-18-37').getBoundingClientRect().top - frame.getBoundingClientRect().top - frame.clientTop;
      });
      let at = await frameAtRest(h.page, 'ay-18-37');
      const read = at.scrollTop;
      assert.ok(Math.abs(await place()) <= 1, `${view}: read from verse 37`);
      let moved = false;
      for (const [what, step] of steps) {
        await step();
        at = await frameAtRest(h.page, 'ay-18-37');
        moved ||= at.scrollTop !== read;
        assert.ok(Math.abs(await place()) <= 2, `${view}, ${what}: verse 37 stands ${await place()} px from the frame's top`);
      }
      assert.ok(moved, `${view}: the text reflowed`);
    }
  }));
});

describe('local or online', () => {
  it('follows the table of script × edition × host answer', { timeout: 240000 }, async () => {
    const h = await openQuran(browser);
    try {
      await until(h.page, () => QURAN_LOCAL === true);
      // script, edition, host answer -> host asked?, text source
      const cases = [
        ['uthmani', 'Dovrel', 'rows', true, 'HOST'],
        ['rasm', 'Brenwick', 'rows', true, 'HOST'],
        ['uthmani', 'Kasmandi', 'rows', true, 'HOST'],
        ['uthmani', 'Dovrel', 'empty', true, 'online'],
        ['uthmani', 'Dovrel', 'fail', true, 'online'],
        ['uthmani', 'French', 'rows', false, 'online'],
        ['clean', 'Dovrel', 'rows', false, 'online'],
        ['indopak', 'Dovrel', 'rows', false, 'indopak'],
        ['tajweed', 'Dovrel', 'rows', false, 'online'],
        ['bogus', 'Dovrel', 'rows', true, 'HOST'],
      ];
      for (const [script, ed, answer, hostAsked, source] of cases) {
        const label = `${script} ${ed} ${answer}`;
        await h.answer('quran_surah', answer === 'rows' ? { ok: hostRows() } : answer === 'empty' ? { ok: [] } : { reject: 'Qur\'an DB unavailable' });
        await h.page.evaluate(([s, e]) => { localStorage.setItem('lumara_script', s); localStorage.setItem('lumara_translation', e); }, [script, ed]);
        await h.clearCalls();
        const before = h.textRequests().length + h.dataRequests().length;
        const want = source === 'indopak' ? 7 : script === 'tajweed' ? 2 : 7;
        const shown = await openAndWait(h, 1, want);
        const calls = await h.calls('quran_surah');
        assert.equal(calls.length > 0, hostAsked, `${label}: host asked`);
        if (hostAsked) assert.equal(calls[0].args.edition, ed, label);
        const online = h.textRequests().length + h.dataRequests().length - before;
        if (source === 'HOST') {
          assert.equal(online, 0, `${label}: nothing online`);
          assert.match(shown.ar, /^HOST 1:1$/, label);
          assert.equal(shown.tr, 'HOST EN 1:1', label);
        } else if (source === 'indopak') {
          assert.equal(shown.ar, 'INDOPAK 1', label);
          assert.ok(h.dataRequests().some((u) => u.includes('/quran/verses/indopak?per_page=300&chapter_number=1')), label);
        } else {
          assert.ok(online >= 2, `${label}: Arabic and translation online`);
          assert.doesNotMatch(shown.text, /HOST/, label);
        }
      }
      const eds = h.textRequests().map((u) => textPath(new URL(u)));
      assert.ok(eds.includes('/surah/1/fr.hamidullah') && eds.includes('/surah/1/quran-simple-clean') && eds.includes('/surah/1/quran-tajweed'), eds.join());
      assert.deepEqual(h.errors, []);
    } finally {
      await h.close();
    }
  });

  it('the search uses the host whatever the script; an empty answer is no match, a failure goes online', { timeout: 120000 }, async () => {
    const h = await openQuran(browser, {
      storage: { lumara_script: 'tajweed' },
      services: { quranText: (u) => (textPath(u).startsWith('/search/') ? fixture('hostile').search : { __status: 404, body: {} }) },
    });
    try {
      await until(h.page, () => QURAN_LOCAL === true);
      const search = async (q) => {
        await h.page.evaluate((v) => { document.getElementById('readerBody').innerHTML = ''; document.getElementById('qSearch').value = v; searchQuran(); }, q);
      };
      await h.answer('quran_search', { ok: [] });
      await search('m');
      assert.equal((await h.calls('quran_search')).length, 0, 'one character does nothing');
      assert.equal(await h.page.evaluate(() => document.getElementById('readerBody').textContent), '');

      await search('  zzqx  ');
      await until(h.page, () => /No verses matched/.test(document.getElementById('readerBody').textContent));
      assert.equal(await h.page.evaluate(() => document.getElementById('readerBody').textContent), 'No verses matched “zzqx”');
      const sent = (await h.calls('quran_search'))[0].args;
      assert.deepEqual(sent, { query: 'zzqx', limit: 80, edition: 'Dovrel' });
      assert.equal(h.textRequests().filter((u) => u.includes('/search/')).length, 0, 'no online search');

      const many = Array.from({ length: 75 }, (_, i) => ({ surah: 2, ayah: i + 1, ar: 'x', en: `Mercy and mercy ${i + 1}` }));
      await h.answer('quran_search', { ok: many });
      await search('mercy');
      await until(h.page, () => document.querySelectorAll('.q-result').length > 0);
      const r = await h.page.evaluate(() => ({
        head: document.querySelector('.q-results-head').textContent,
        n: document.querySelectorAll('.q-result').length,
        first: document.querySelector('.q-result').innerHTML,
      }));
      assert.equal(r.head, '75 verses · “mercy” · showing first 60');
      assert.equal(r.n, 60);
      assert.match(r.first, /<span class="q-ref">Al-Baqara · 2:1<\/span>/);
      assert.match(r.first, /<b class="hlq">Mercy<\/b> and <b class="hlq">mercy<\/b> 1/);

      // A tapped result opens the surah at the verse and clears the box.
      await h.answer('quran_surah', { ok: hostRows(2, 12) });
      await h.page.evaluate(() => localStorage.setItem('lumara_script', 'uthmani'));
      await h.page.evaluate(() => document.querySelectorAll('.q-result')[9].click());
      await until(h.page, () => document.querySelectorAll('#readerBody .ayah').length === 12);
      await until(h.page, () => document.getElementById('ay-2-10').classList.contains('flash'));
      assert.equal(await h.page.evaluate(() => document.getElementById('qSearch').value), '');

      await h.answer('quran_search', { reject: 'Qur\'an DB unavailable' });
      await search('mercy');
      await until(h.page, () => document.querySelectorAll('.q-result').length === 1);
      assert.ok(h.textRequests().some((u) => u.includes('/search/mercy/all/en.ahmedali')));
      assert.equal(await h.page.evaluate(() => window.__pwned), undefined);
      assert.equal(await h.page.evaluate(() => document.querySelectorAll('.q-result img, .q-result script').length), 0);

      await h.page.evaluate(() => { localStorage.setItem('lumara_translation', 'German'); });
      await h.clearCalls();
      await search('gnade');
      await until(h.page, () => document.querySelectorAll('.q-result').length === 1);
      assert.equal((await h.calls('quran_search')).length, 0, 'an edition the host lacks searches online');
    } finally {
      await h.close();
    }
  });
});

describe('display', () => {
  it('Bismillah line, rasm, tajweed and the text helpers', { timeout: 120000 }, async () => {
    const h = await openQuran(browser);
    try {
      await until(h.page, () => QURAN_LOCAL === true);
      for (const [n, bism] of [[1, false], [9, false], [2, true]]) {
        await h.answer('quran_surah', { ok: hostRows(n, 7) });
        await openAndWait(h, n, 7);
        assert.equal(await h.page.evaluate(() => !!document.querySelector('#readerBody .bism')), bism, `surah ${n}`);
      }

      const strip = await h.page.evaluate(() => {
        const marks = [];
        const ranges = [[0x610, 0x61a], [0x64b, 0x653], [0x656, 0x65f], [0x670, 0x670], [0x6d6, 0x6ed]];
        for (const [a, b] of ranges) for (let c = a; c <= b; c++) marks.push(String.fromCharCode(c));
        const kept = ['\u0654', '\u0655', '\u0652\u0640'.slice(1), '\u06EE', '\u060F', '\u0671'];
        return {
          allGone: stripTashkeel('ب' + marks.join('') + 'ت'),
          kept: kept.map((k) => stripTashkeel('ا' + k)),
          blanks: stripTashkeel('ا \u064B  \u064E   ب'),
        };
      });
      assert.equal(strip.allGone, 'بت');
      assert.deepEqual(strip.kept, ['ا\u0654', 'ا\u0655', 'ا\u0640', 'ا\u06EE', 'ا\u060F', 'ا\u0671']);
      assert.equal(strip.blanks, 'ا ب');

      const tj = await h.page.evaluate(() => [
        tajweedHtml('a[h:12[ٱ]b'),
        tajweedHtml('[n[x][zz[y][g[<i>]'),
        tajweedHtml('<b onmouseover="x">&amp;[m["q]'),
        stripTajweed('a[h:1[b]c[n[d]'),
      ]);
      assert.equal(tj[0], 'a<span class="tj" style="color:#9a9a9a">ٱ</span>b');
      assert.equal(tj[1], 'xy<span class="tj" style="color:#E8831A">&lt;i&gt;</span>');
      assert.equal(tj[2], '&lt;b onmouseover=&quot;x&quot;&gt;&amp;amp;<span class="tj" style="color:#E53935">&quot;q</span>');
      assert.equal(tj[3], 'abcd');

      // hl escapes first and never matches inside what it produced or inside tags.
      const hls = await h.page.evaluate(() => [
        hl('Tom & Jerry <b>', 'amp'),
        hl('Tom & Jerry', '&'),
        hl('a "quoted" <span>', 'span'),
        hl('Mercy (and) mercy', '(AND)'),
        hl('x', ''),
      ]);
      assert.deepEqual(hls, [
        'Tom &amp; Jerry &lt;b&gt;',
        'Tom <b class="hlq">&amp;</b> Jerry',
        'a &quot;quoted&quot; &lt;<b class="hlq">span</b>&gt;',
        'Mercy <b class="hlq">(and)</b> mercy',
        'x',
      ]);
      // jsSafe output cannot end a string in either quote style.
      const safe = await h.page.evaluate(() => {
        const nasty = 'a\'b"c\\d\ne\u2028f';
        return [eval("'" + jsSafe(nasty) + "'") === nasty, eval('"' + jsSafe(nasty) + '"') === nasty];
      });
      assert.deepEqual(safe, [true, true]);

      // Rasm and Clean remove the marks on show; the tajweed script colours and shows the legend.
      await h.answer('quran_surah', { ok: [{ surah: 1, ayah: 1, ar: 'بِسْمِ ٱللَّهِ', en: '' }] });
      await h.page.evaluate(() => localStorage.setItem('lumara_script', 'rasm'));
      assert.equal((await openAndWait(h, 1, 1)).ar, 'بسم ٱلله');
      await h.page.evaluate(() => localStorage.setItem('lumara_script', 'tajweed'));
      await openAndWait(h, 1, 2);
      assert.equal(await h.page.evaluate(() => document.querySelectorAll('.tj-legend span').length), 6);
      assert.equal(await h.page.evaluate(() => document.querySelectorAll('#ay-1-2 .ay-ar b').length), 0, 'markup in the service text stays text');

      // The Clean script's paired font is none of the picker's lists: the picker shows no choice.
      await h.page.evaluate(() => setScript('clean'));
      assert.deepEqual(await h.page.evaluate(() => [document.getElementById('qFontSel').selectedIndex, localStorage.getItem('lumara_qfont'),
        getComputedStyle(document.documentElement).getPropertyValue('--qfont').trim()]), [-1, "'Scheherazade New','Amiri',serif", "'Scheherazade New','Amiri',serif"]);
      await h.page.evaluate(() => setScript('indopak'));
      assert.equal(await h.page.evaluate(() => document.getElementById('qFontSel').value), "'Scheherazade New',serif");
      assert.deepEqual(h.errors, []);
    } finally {
      await h.close();
    }
  });

  it('a hostile service text is shown as text, in the reader and on the verse card', { timeout: 120000 }, async () => {
    const bad = fixture('hostile');
    const h = await openQuran(browser, {
      local: false, time: '2027-01-01T09:00:00Z',
      services: {
        quranText: (u) => {
          const p = textPath(u);
          if (p.startsWith('/surah/1/quran-')) return bad.arabic;
          if (p.startsWith('/surah/1/')) return bad.translation;
          if (p.startsWith('/ayah/')) return bad.ayah;
          return 'fail';
        },
        quranData: 'fail',
      },
    });
    try {
      await until(h.page, () => /Verse of the day · </.test(document.getElementById('vmRef').textContent));
      await h.page.evaluate(() => showView('quran'));
      await until(h.page, () => document.querySelectorAll('#readerBody .ayah').length === 7);
      await h.page.evaluate(() => { document.getElementById('ay-1-1').querySelector('.ay-bm').click(); playFrom(1, 2); });
      const got = await h.page.evaluate(() => ({
        pwned: window.__pwned,
        nodes: document.querySelectorAll('main img[src="x"], main script, #player img').length,
        tr: document.querySelector('#ay-1-1 .ay-tr').textContent,
        vm: document.getElementById('vmTr').textContent,
      }));
      assert.equal(got.pwned, undefined);
      assert.equal(got.nodes, 0);
      assert.equal(got.tr, bad.translation.data.ayahs[0].text);
      assert.equal(got.vm, `“${bad.translation.data.ayahs[0].text}”`);
      assert.deepEqual(h.errors, []);
    } finally {
      await h.close();
    }
  });
});

describe('mushaf', () => {
  it('clamps the page, places banners, and leaves to the surah the page belongs to', { timeout: 120000 }, async () => {
    const h = await openQuran(browser, { storage: { lumara_readmode: 'mushaf' } });
    try {
      const open = async (p, want) => {
        await h.page.evaluate((x) => { document.getElementById('readerBody').innerHTML = ''; openMushafPage(x); }, p);
        await until(h.page, (w) => document.querySelector('#readerBody .r-sub') && document.querySelector('#readerBody .r-sub').textContent === w,
          `Madinah Mushaf · Page ${want}`);
        return h.page.evaluate(() => ({
          nav: [...document.querySelectorAll('.reader-nav .rn-name')].map((e) => e.textContent),
          banners: [...document.querySelectorAll('.mus-banner')].map((e) => e.textContent),
          bism: document.querySelectorAll('.mushaf .bism').length,
          lines: document.querySelectorAll('.mus-line').length,
          cur: curPage, sub: document.getElementById('pSub').textContent,
          list: playlist.map((e) => e.s + ':' + e.a),
        }));
      };
      let r = await open(-3, 1);
      assert.deepEqual(r.nav, ['Page 2']);
      assert.deepEqual(r.banners, ['سُورَةُ ٱلْفَاتِحَةِAl-Faatiha']);
      assert.equal(r.bism, 0, 'no Bismillah line under the banner of surah 1');
      assert.equal(r.lines, 2);
      assert.deepEqual([r.sub, r.list], ['Page 1', ['1:1', '1:2']]);
      r = await open(187, 187);
      assert.equal(r.banners.length, 1);
      assert.equal(r.bism, 0, 'nor under surah 9');
      r = await open(2, 2);
      assert.equal(r.bism, 1, 'surah 2 has its Bismillah line');
      r = await open(99999, 604);
      assert.deepEqual(r.nav, ['Page 603']);
      assert.equal(r.cur, 604);
      r = await open('12.9', 12);
      assert.ok(h.requests.some((u) => u.endsWith('/woff2/p12.woff2')));

      assert.deepEqual(await h.page.evaluate(() => [pageToSurah(1), pageToSurah(49), pageToSurah(50), pageToSurah(604), pageToSurah(587)]), [1, 2, 3, 114, 83]);
      await h.answer('quran_surah', { ok: hostRows(2, 7) });
      await until(h.page, () => QURAN_LOCAL === true);
      await h.page.evaluate(() => { curPage = 49; setReadMode('verse'); });
      await until(h.page, () => curSurah && curSurah.n === 2);
      await h.page.evaluate(() => { setReadMode('mushaf'); });
      await until(h.page, () => curPage === 2);

      // Fonts are loaded once per page; a failed page shows the connection text.
      const fontLoads = h.requests.filter((u) => u.endsWith('/woff2/p1.woff2')).length;
      await open(1, 1);
      assert.equal(h.requests.filter((u) => u.endsWith('/woff2/p1.woff2')).length, fontLoads);
      await h.page.evaluate(() => openMushafPage(300));
      await until(h.page, () => document.getElementById('readerBody').textContent === "Couldn't load the Mushaf page — it needs a connection." ||
        /Page 300/.test(document.getElementById('readerBody').textContent));
      assert.equal(mushafLayout(300).verses.length, 2);
    } finally {
      await h.close();
    }
  });
});

describe('answers that arrive out of order', () => {
  // Answers held back until the test lets each one through, named by what was asked ("surah 1",
  // "juz 5", "page 1"): the host's reader commands and the mushaf's page layouts.
  function heldAnswers() {
    const slots = new Map();
    const slot = (key) => {
      if (!slots.has(key)) {
        const s = {};
        s.asked = new Promise((r) => { s.ask = r; });
        s.answered = new Promise((r) => { s.let = r; });
        slots.set(key, s);
      }
      return slots.get(key);
    };
    return {
      hold(key, answer) { const s = slot(key); s.ask(); return s.answered.then(() => answer); },
      asked: (keys) => Promise.all(keys.map((k) => slot(k).asked)),
      release(key) { slot(key).let(); },
    };
  }

  // In the page: the host's quran_surah and quran_juz go to the test's held answers.
  function holdHostReader() {
    const invoke = window.__SHELL__.core.invoke;
    const held = (key) => window.__heldAnswer(key).then((a) => ('ok' in a ? a.ok : Promise.reject(a.reject)));
    window.__SHELL__.core.invoke = (cmd, args) => {
      if (cmd === 'quran_surah') return held(`surah ${args.surah}`);
      if (cmd === 'quran_juz') return held(`juz ${args.juz}`);
      return invoke(cmd, args);
    };
  }

  const FAILS = { reject: 'Qur\'an DB unavailable' };
  const NASR = { n: 110, a: 1, ar: 'ٱلنَّصْر', en: 'An-Nasr', ref: 'An-Nasr 110:1', text: 'When the victory of Allah has come' };
  const bookmark = async (page) => {
    await page.click('.rail .nav-item[data-view="bookmarks"]');
    await page.click('#bmList .row >> nth=0');
  };
  // Each case: what the user does (the Qur'an screen not shown before, so that its first showing
  // asks for surah 1 as well), the answer asked for last (let through first) and the earlier one
  // (let through after it, with its own answer), and what the reader then shows: its heading, its
  // first verse, the verse flashed and the player's line.
  const cases = [
    {
      name: 'a verse bookmark', act: bookmark,
      target: ['surah 50', { ok: hostRows(50, 5) }], late: ['surah 1', { ok: hostRows(1, 7) }],
      want: { head: 'Qaaf · 5 verses', first: 'ay-50-1', flash: ['ay-50-3'], player: 'Qaaf' },
    },
    {
      name: 'a verse card of References; the earlier request fails',
      act: async (page) => {
        await page.click('.rail .nav-item[data-view="refer"]');
        await page.evaluate((v) => { document.getElementById('referOut').innerHTML = refItem(v); }, NASR);
        await page.click('#referOut .ri-link');
      },
      target: ['surah 110', { ok: hostRows(110, 3) }], late: ['surah 1', FAILS],
      want: { head: 'An-Nasr · 3 verses', first: 'ay-110-1', flash: ['ay-110-1'], player: 'An-Nasr' },
    },
    {
      name: 'a juz tapped in the reading list at the screen\'s first showing',
      act: async (page) => {
        await page.click('.rail .nav-item[data-view="quran"]');
        await page.click('#panelBody .seg-panel button[data-mode="juz"]');
        await page.click('#browseList .b-row[data-key="j5"]');
      },
      target: ['juz 5', { ok: hostRows(4, 4) }], late: ['surah 1', { ok: hostRows(1, 7) }],
      want: { head: 'Juz 5 · Wa\'l-Muḥṣanāt · 4 verses', first: 'ay-4-1', flash: [], player: 'Juz 5' },
    },
    {
      name: 'a search sent at the screen\'s first showing',
      act: async (page) => {
        await page.click('.rail .nav-item[data-view="quran"]');
        await page.fill('#qSearch', 'mercy');
        await page.press('#qSearch', 'Enter');
      },
      target: null, late: ['surah 1', { ok: hostRows(1, 7) }],
      want: { head: '1 verse · “mercy”', first: null, flash: [], player: '' },
    },
    {
      name: 'a verse bookmark in the mushaf view', storage: { lumara_readmode: 'mushaf' }, act: bookmark,
      target: ['page 518', mushafLayout(518)], late: ['page 1', mushafLayout(1)],
      want: { head: 'Madinah Mushaf · Page 518', first: null, flash: [], player: 'Page 518' },
    },
  ];

  for (const c of cases) {
    it(`the reader shows what was asked last: ${c.name}`, { timeout: 60000 }, async () => {
      const held = heldAnswers();
      const answerOf = Object.fromEntries([c.target, c.late].filter(Boolean));
      const byPage = defaultServices().quranData;
      const h = await openQuran(browser, {
        storage: { lumara_bm: JSON.stringify([{ s: 50, a: 3, label: 'Qaaf' }]), ...(c.storage || {}) },
        answers: { quran_search: { ok: [{ surah: 2, ayah: 255, ar: 'x', en: 'His mercy' }] } },
        services: {
          // Nothing online: an earlier request that fails fails for good.
          quranText: 'fail',
          quranData: (u) => {
            const m = dataPath(u).match(/^\/verses\/by_page\/(\d+)\?/);
            return m ? held.hold(`page ${m[1]}`, answerOf[`page ${m[1]}`]) : byPage(u);
          },
        },
      });
      try {
        await until(h.page, () => QURAN_LOCAL === true);
        await h.page.exposeFunction('__heldAnswer', (key) => held.hold(key, answerOf[key]));
        await h.page.evaluate(holdHostReader);
        await c.act(h.page);
        await held.asked([c.target, c.late].filter(Boolean).map((x) => x[0]));
        if (c.target) held.release(c.target[0]);
        await until(h.page, (head) => {
          const el = document.querySelector('#readerBody .r-sub, #readerBody .q-results-head');
          return el && el.textContent === head;
        }, c.want.head);
        held.release(c.late[0]);
        // The earlier answer has had its time to land (and did land over the reader before).
        await h.settle(400);
        const shown = await h.page.evaluate(() => ({
          head: (document.querySelector('#readerBody .r-sub, #readerBody .q-results-head') || document.getElementById('readerBody')).textContent,
          first: (document.querySelector('#readerBody [id^="ay-"]') || {}).id || null,
          flash: [...document.querySelectorAll('#readerBody .flash')].map((e) => e.id),
          player: document.getElementById('pSub').textContent,
        }));
        assert.deepEqual(shown, c.want);
        assert.deepEqual(h.errors, []);
      } finally {
        await h.close();
      }
    });
  }
});
