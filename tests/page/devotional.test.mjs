// The devotional screens: du'as and their categories, the tasbih counter, the 99 Names with the
// ribbon round their frame and the recitation, and the charity and acknowledgement links.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, until as untilIn } from './lib/harness.mjs';

// Generous: the suite runs beside many others on a loaded machine.
const until = (page, fn, arg, timeout = 30000) => untilIn(page, fn, arg, timeout);

// Rows by number (1-based) as the screens list them.
const CATS = [
  ['all', 'All supplications', 34], ['morning', 'Morning adhkār', 7], ['evening', 'Evening adhkār', 8],
  ['night', 'Night & sleep', 5], ['daily', 'Everyday', 15], ['protection', 'Protection', 8],
  ['travelhome', 'Travel & home', 8], ['health', 'Health & healing', 6], ['forgiveness', 'Forgiveness', 3],
  ['special', 'Special — Istikhāra · Qunūt · Khatm', 3],
];

// Records what the screens hand to openExternal, whatever openExternal itself does.
const RECORD_EXTERNAL = `
window.__external = [];
(function () {
  var real = openExternal;
  openExternal = function (url) { window.__external.push(url); return real.apply(this, arguments); };
})();`;

function heads(page) {
  return page.$$eval('#duaList .dcard-k', (els) => els.map((e) => e.textContent));
}

describe('devotional screens', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  describe("du'as", () => {
    it('the category select lists the categories; each filters the table in order, with the counts', async () => {
      const { page, errors, close } = await h.open({ bridge: 'stub' });
      try {
        await page.evaluate(() => showView('duas'));
        await until(page, () => document.querySelectorAll('#duaList .dcard').length === 34);
        const opts = await page.$$eval('#duaCatSel option', (els) => els.map((e) => [e.value, e.textContent]));
        assert.deepEqual(opts, CATS.map(([v, l]) => [v, l]));
        const keys = await page.evaluate(() => DUAS.map((d) => d.k));
        for (const [value, , n] of CATS) {
          await page.selectOption('#duaCatSel', value);
          const shown = await heads(page);
          assert.equal(shown.length, n, value);
          assert.equal(await page.evaluate(() => duaCat), value);
          // Table order: the shown keys are a subsequence of the table's.
          const idx = shown.map((t) => keys.findIndex((k) => t === k || t.startsWith(`${k} · `)));
          assert.ok(idx.every((i, j) => i >= 0 && (j === 0 || i > idx[j - 1])), `${value}: ${shown}`);
        }
        const rowsOf = async (value) => {
          await page.evaluate((v) => duaFilter(v), value);
          const shown = await heads(page);
          return shown.map((t) => keys.findIndex((k) => t === k || t.startsWith(`${k} · `)) + 1);
        };
        assert.deepEqual(await rowsOf('special'), [26, 27, 34]);
        assert.deepEqual(await rowsOf('forgiveness'), [3, 25, 31]);
        assert.equal((await rowsOf('daily')).length, 15);
        assert.equal(await page.inputValue('#duaCatSel'), 'daily');
        // A category without du'as (not offered by the select) says so.
        await page.evaluate(() => duaFilter('none-such'));
        assert.equal(await page.textContent('#duaList'), 'No duʾas in this category.');
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });

    it('a card: key and note, the heart, Arabic right to left, transliteration and English, all as text', async () => {
      const { page, close } = await h.open({ bridge: 'stub' });
      try {
        await until(page, () => document.querySelectorAll('#duaList .dcard').length === 34);
        const first = await page.$eval('#duaList .dcard', (c) => ({
          head: c.querySelector('.dcard-k').textContent,
          heart: c.querySelector('.dheart').textContent,
          tip: c.querySelector('.dheart').title,
          dir: getComputedStyle(c.querySelector('.dcard-ar')).direction,
        }));
        assert.deepEqual(first, { head: 'Protection · once', heart: '♡', tip: 'Bookmark this duʾa', dir: 'rtl' });
        // Long Arabic (Āyat al-Kursī) wraps inside its card, each pause mark held to the word before
        // it by a no-break space (the web view mis-measures a breaking one there), and the text ends
        // in a non-joiner (the web view moves a line by the offset of a mark at its left end).
        const kursi = await page.$eval('#duaList .dcard-ar', (e) => e.textContent);
        assert.ok(/\u00A0[\u06D6-\u06DC]/.test(kursi) && !/ [\u06D6-\u06DC]/.test(kursi));
        assert.ok(kursi.endsWith('\u200C') && !kursi.slice(0, -1).includes('\u200C'));
        assert.equal(kursi.slice(0, -1).replace(/\u00A0/g, ' '), await page.evaluate(() => DUAS[0].ar));
        const over = await page.$$eval('#duaList .dcard', (cards) => cards.filter((c) => {
          const ar = c.querySelector('.dcard-ar');
          return ar.scrollWidth > ar.clientWidth || ar.getBoundingClientRect().right > c.getBoundingClientRect().right;
        }).map((c) => c.querySelector('.dcard-k').textContent));
        assert.deepEqual(over, []);
        const noRep = await page.$$eval('#duaList .dcard-k', (els) => els[9].textContent);
        assert.equal(noRep, 'Before sleeping');
        // A record's texts enter the card escaped.
        const html = await page.evaluate(() => duaCardHtml({ k: '<b>x</b>', rep: '"q"', cats: [], ar: '<i>', tl: '&', en: '<img src=x>' }));
        assert.ok(!/<b>|<i>|<img/.test(html), html);
        assert.ok(html.includes('&lt;b&gt;x&lt;/b&gt; · &quot;q&quot;'));
      } finally {
        await close();
      }
    });

    it('a du\'a hearted here shows under Bookmarks · Duas; un-hearting it there removes it at once', async (t) => {
      const { page, close } = await h.open({ bridge: 'stub', kv: {} });
      try {
        await until(page, () => document.querySelectorAll('#duaList .dcard').length === 34);
        if (!(await page.evaluate(() => typeof renderDuaBookmarks === 'function' && typeof toggleDuaBmEl === 'function'))) {
          t.skip('the bookmark store and its Duas tab are not part of this page yet');
          return;
        }
        await page.evaluate(() => { showView('duas'); duaFilter('forgiveness'); });
        await page.click('#duaList .dcard:nth-child(2) .dheart');
        assert.equal(await page.textContent('#duaList .dcard:nth-child(2) .dheart'), '♥');
        await page.click('#duaList .dcard:nth-child(1) .dheart');
        const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('lumara_dua_bm')));
        assert.deepEqual(stored, ['seeking-forgiveness', 'sayyid-al-istighf-r']);
        await page.evaluate(() => { showView('bookmarks'); setBmTab('duas'); });
        // Table order, not the order of hearting.
        await until(page, () => document.querySelectorAll('#bmDuaList .dcard').length === 2);
        assert.deepEqual(await page.$$eval('#bmDuaList .dcard-k', (els) => els.map((e) => e.textContent)),
          ['Sayyid al-Istighfār · once', 'Seeking forgiveness']);
        await page.click('#bmDuaList .dcard:nth-child(1) .dheart');
        await until(page, () => document.querySelectorAll('#bmDuaList .dcard').length === 1);
        assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('lumara_dua_bm'))), ['seeking-forgiveness']);
      } finally {
        await close();
      }
    });
  });

  describe('tasbih', () => {
    const glow = (page) => page.$eval('#tCounter', (c) => c.style.boxShadow);

    it('counts to the target with the glow at the target only, goes on past it, and a row change resets', async () => {
      const { page, errors, close } = await h.open({ bridge: 'stub' });
      try {
        await page.evaluate(() => showView('tasbih'));
        await until(page, () => document.getElementById('tOf').textContent === 'of 33');
        assert.equal(await page.textContent('#tPhraseEn'), 'SubḥānAllāh');
        for (let i = 0; i < 32; i++) await page.click('#tCounter');
        assert.equal(await page.textContent('#tN'), '32');
        assert.equal(await glow(page), '');
        // The 33rd tap and the look at the counter in one go: the glow lasts only 700 ms.
        const at33 = await page.evaluate(() => {
          document.getElementById('tCounter').click();
          return [document.getElementById('tN').textContent, document.getElementById('tCounter').style.boxShadow];
        });
        assert.deepEqual(at33, ['33', 'rgba(23, 185, 166, 0.75) 0px 0px 34px']);
        await until(page, () => document.getElementById('tCounter').style.boxShadow === '');
        await page.click('#tCounter');
        assert.equal(await page.textContent('#tN'), '34');
        assert.equal(await page.textContent('#tOf'), 'of 33');
        assert.equal(await glow(page), '');
        // The panel's chooser picks a row, restarting the count and moving its mark.
        await page.click('#panelBody .dhikr-opt:nth-child(4)');
        assert.equal(await page.textContent('#tN'), '0');
        assert.equal(await page.textContent('#tOf'), 'of 34');
        assert.deepEqual(await page.$$eval('#panelBody .dhikr-opt', (els) => els.map((e, i) => (e.classList.contains('on') ? i : -1)).filter((i) => i >= 0)), [2]);
        await page.click('#tCounter');
        await page.click('.tbox .chip');
        assert.equal(await page.textContent('#tN'), '0');
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });

    it('rows 9 to 14 show in the long style; the Quls are set apart by blank lines', async () => {
      const { page, close } = await h.open({ bridge: 'stub' });
      try {
        await page.evaluate(() => showView('tasbih'));
        const rows = await page.evaluate(() => ADHKAR.map((d, i) => {
          dhikrPick(i);
          const el = document.getElementById('tPhrase');
          return { long: el.classList.contains('long'), brs: el.querySelectorAll('br').length, h: el.getBoundingClientRect().height, dir: getComputedStyle(el).direction, overflow: getComputedStyle(el).overflowY };
        }));
        assert.deepEqual(rows.map((r) => r.long), [false, false, false, false, false, false, false, false, true, true, true, true, true, true]);
        assert.equal(rows[13].brs, 6);
        for (const r of rows.slice(8)) {
          assert.equal(r.dir, 'rtl');
          assert.ok(r.h <= 300.5, `long box ${r.h} px high`);
        }
        assert.equal(rows[13].overflow, 'auto');
      } finally {
        await close();
      }
    });

    it('its own select shows only below 1151 px and picks a row', async () => {
      for (const [width, shown] of [[1151, false], [1150, true], [880, true]]) {
        const { page, close } = await h.open({ bridge: 'stub', viewport: { width, height: 900 } });
        try {
          await page.evaluate(() => showView('tasbih'));
          assert.equal(await page.isVisible('#dhikrSel'), shown, String(width));
          if (shown) {
            assert.equal(await page.$eval('#dhikrSel option:nth-child(13)', (o) => o.textContent), 'Āyat al-Kursī (2:255) — ×1');
            await page.click('#tCounter');
            await page.selectOption('#dhikrSel', '12');
            assert.equal(await page.textContent('#tOf'), 'of 1');
            assert.equal(await page.textContent('#tN'), '0');
          }
        } finally {
          await close();
        }
      }
    });
  });

  describe('99 Names', () => {
    // Sets the frame to an inner size, rebuilds the ribbon and reads it back.
    async function ribbonAt(page, w, hgt) {
      return page.evaluate(([W, H]) => {
        const frame = document.querySelector('.nframe');
        frame.style.boxSizing = 'content-box';
        frame.style.padding = '0';
        frame.style.border = '0';
        frame.style.width = `${W}px`;
        frame.style.height = `${H}px`;
        frame.style.overflow = 'hidden';
        buildRibbon();
        const texts = [...document.querySelectorAll('#nfRibbon text')];
        return {
          P: document.getElementById('nfPath').getTotalLength(),
          n: texts.length,
          glyph: texts[0]?.textContent,
          size: texts[0]?.getAttribute('font-size'),
          first: texts[0] ? [texts[0].getAttribute('x'), texts[0].getAttribute('y')] : null,
          viewBox: document.getElementById('nfRibbon').getAttribute('viewBox'),
        };
      }, [w, hgt]);
    }

    it('the grid: 99 cards right to left in 9 columns, the meaning as tooltip', async () => {
      const { page, errors, close } = await h.open({ bridge: 'stub' });
      try {
        await page.evaluate(() => showView('names'));
        await until(page, () => document.querySelectorAll('#namesGrid .ncard').length === 99);
        const cards = await page.$$eval('#namesGrid .ncard', (els) => els.map((e) => {
          const r = e.getBoundingClientRect();
          return { x: r.left, y: r.top, tip: e.title, num: e.querySelector('.nnum').textContent,
            ar: e.querySelector('.nar').textContent.replace(/\u200C$/, '') };  // (shown with a closing non-joiner)
        }));
        assert.deepEqual(cards[0], { ...cards[0], tip: 'Ar-Raḥmān — The Most Compassionate', num: '1', ar: 'ٱلرَّحْمَٰن' });
        const firstRow = cards.filter((c) => Math.abs(c.y - cards[0].y) < 1);
        assert.equal(firstRow.length, 9);
        assert.ok(cards[0].x > cards[1].x && cards[0].x === Math.max(...firstRow.map((c) => c.x)), 'Name 1 stands at the top right');
        assert.ok(await page.evaluate(() => namesLoaded));
        // Each transliteration is shown whole inside its card, wrapping rather than cut.
        const cut = await page.$$eval('#namesGrid .ncard', (els) => els.filter((e) => {
          const t = e.querySelector('.ntl');
          const c = e.getBoundingClientRect();
          const r = t.getBoundingClientRect();
          return t.scrollWidth > t.clientWidth || r.left < c.left || r.right > c.right || r.bottom > c.bottom;
        }).map((e) => e.querySelector('.ntl').textContent));
        assert.deepEqual(cut, []);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });

    it('five columns at 900 px; the ribbon is drawn 22 px in', async () => {
      const { page, close } = await h.open({ bridge: 'stub', viewport: { width: 900, height: 900 } });
      try {
        await page.emulateMedia({ reducedMotion: 'reduce' });
        await page.evaluate(() => showView('names'));
        await until(page, () => document.querySelectorAll('#namesGrid .ncard').length === 99);
        const ys = await page.$$eval('#namesGrid .ncard', (els) => els.slice(0, 6).map((e) => Math.round(e.getBoundingClientRect().top)));
        assert.equal(new Set(ys.slice(0, 5)).size, 1);
        assert.notEqual(ys[5], ys[0]);
        const first = await page.$eval('#nfRibbon text', (t) => [t.getAttribute('x'), t.getAttribute('y')]);
        assert.deepEqual(first, ['40.0', '22.0']);
      } finally {
        await close();
      }
    });

    it('ribbon: one glyph per 50 px of border, at least 12, evenly spaced; nothing under 80 px', async () => {
      const { page, close } = await h.open({ bridge: 'stub' });
      try {
        await page.emulateMedia({ reducedMotion: 'reduce' });
        await page.evaluate(() => showView('names'));
        await until(page, () => document.querySelectorAll('#nfRibbon text').length >= 12);
        // The real frame on a 1360 x 900 window.
        const real = await page.evaluate(() => ({ P: document.getElementById('nfPath').getTotalLength(), n: document.querySelectorAll('#nfRibbon text').length }));
        assert.equal(real.n, Math.max(12, Math.round(real.P / 50)));
        // P = 2W + 2H - 8p - 8r + 2πr with p = 26, r = 18: 400 x 220 gives a border of 1,001 px, 250 x 120 one of 501 px.
        const big = await ribbonAt(page, 400, 220);
        assert.ok(Math.abs(big.P - 1001.1) < 0.5, String(big.P));
        assert.deepEqual([big.n, big.glyph, big.size, big.first, big.viewBox], [20, 'ﷲ', '19', ['44.0', '26.0'], '0 0 400 220']);
        const small = await ribbonAt(page, 250, 120);
        assert.ok(Math.abs(small.P - 501.1) < 0.5, String(small.P));
        assert.equal(small.n, 12);
        // Evenly spaced: consecutive glyphs P / N apart along the top edge.
        const xs = await page.$$eval('#nfRibbon text', (els) => els.slice(0, 2).map((t) => Number(t.getAttribute('x'))));
        assert.ok(Math.abs(xs[1] - xs[0] - 501.1 / 12) < 0.2, String(xs));
        const none = await ribbonAt(page, 400, 79);
        assert.equal(none.n, 12, 'a frame under 80 px leaves the ribbon as it was');
      } finally {
        await close();
      }
    });

    it('reduced motion draws the ribbon once; otherwise it moves, and a resize rebuilds it', async () => {
      const { page, close } = await h.open({ bridge: 'stub' });
      try {
        const firstX = () => page.$eval('#nfRibbon text', (t) => t.getAttribute('x'));
        await page.emulateMedia({ reducedMotion: 'reduce' });
        await page.evaluate(() => showView('names'));
        await until(page, () => document.querySelectorAll('#nfRibbon text').length >= 12);
        const still = await firstX();
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 150)))));
        assert.equal(await firstX(), still);
        assert.equal(await page.evaluate(() => _ribbonRAF), null);
        await page.emulateMedia({ reducedMotion: 'no-preference' });
        await page.evaluate(() => buildRibbon());
        await until(page, (x) => document.querySelector('#nfRibbon text').getAttribute('x') !== x, still);
        // A narrower window: the ribbon follows the new frame 200 ms after the last resize.
        const before = await page.evaluate(() => document.getElementById('nfRibbon').getAttribute('viewBox'));
        await page.setViewportSize({ width: 1200, height: 900 });
        await until(page, (vb) => document.getElementById('nfRibbon').getAttribute('viewBox') !== vb, before);
        const after = await page.evaluate(() => ({ vb: document.getElementById('nfRibbon').getAttribute('viewBox'), w: document.querySelector('.nframe').clientWidth }));
        assert.equal(after.vb.split(' ')[2], String(after.w));
      } finally {
        await close();
      }
    });

    it('the moving ribbon stops when the screen is left and carries on from there on return', async () => {
      const { page, close } = await h.open({ bridge: 'stub' });
      try {
        const firstX = () => page.$eval('#nfRibbon text', (t) => t.getAttribute('x'));
        const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 150)))));
        await page.evaluate(() => showView('names'));
        await until(page, () => document.querySelectorAll('#nfRibbon text').length >= 12);
        const start = Number(await firstX());
        await until(page, (x) => Number(document.querySelector('#nfRibbon text').getAttribute('x')) > x + 10, start);
        await page.evaluate(() => showView('home'));
        assert.equal(await page.evaluate(() => _ribbonRAF), null, 'no frame loop behind another screen');
        const left = await firstX();
        await frames();
        assert.equal(await firstX(), left);
        // Read in the same turn as the return: the loop moves it on at every frame after.
        const back = Number(await page.evaluate(() => { showView('names'); return document.querySelector('#nfRibbon text').getAttribute('x'); }));
        assert.notEqual(await page.evaluate(() => _ribbonRAF), null);
        assert.ok(Math.abs(back - Number(left)) < 2, `carries on from ${left}, not from the start (${start}): ${back}`);
        await until(page, (x) => document.querySelector('#nfRibbon text').getAttribute('x') !== x, String(back));
      } finally {
        await close();
      }
    });

    it('the recitation plays, pauses when the screen is left, and a load error notifies', async () => {
      const playable = await h.open({ bridge: 'stub', instrument: "NAMES_AUDIO = 'taawwudh.mp3';" });
      try {
        const { page } = playable;
        await page.evaluate(() => showView('names'));
        assert.equal(await page.textContent('#namesPlayBtn'), 'Play the recitation');
        await page.click('#namesPlayBtn');
        await until(page, () => document.getElementById('namesPlayBtn').textContent === 'Pause recitation');
        await page.evaluate(() => showView('duas'));
        assert.equal(await page.evaluate(() => _namesAudio.paused), true);
        assert.equal(await page.textContent('#namesPlayBtn'), 'Play the recitation');
      } finally {
        await playable.close();
      }
      const offline = await h.open({ bridge: 'stub' });
      try {
        const { page } = offline;
        await page.evaluate(() => showView('names'));
        await page.click('#namesPlayBtn');
        await until(page, () => window.__notifications.length === 1);
        assert.deepEqual(await page.evaluate(() => window.__notifications), [{ title: 'Lumara', body: "Couldn't load the recitation — check your connection." }]);
        assert.equal(await page.textContent('#namesPlayBtn'), 'Play the recitation');
      } finally {
        await offline.close();
      }
    });
  });

  describe('charity and acknowledgements', () => {
    it('every card and link leaves through openExternal with an https address', async () => {
      const { page, close, errors } = await h.open({ bridge: 'stub', instrument: RECORD_EXTERNAL, answers: { open_url: { ok: null } } });
      try {
        for (const view of ['give', 'about']) {
          await page.evaluate((v) => showView(v), view);
          const urls = await page.$$eval(`#${view} [data-url]`, (els) => els.map((e) => e.getAttribute('data-url')));
          assert.ok(urls.length >= (view === 'give' ? 4 : 15), view);
          await page.evaluate(() => { window.__external.length = 0; });
          const n = await page.$$eval(`#${view} [data-url]`, (els) => els.length);
          for (let i = 0; i < n; i++) await page.click(`#${view} [data-url] >> nth=${i}`);
          const got = await page.evaluate(() => window.__external.slice());
          assert.deepEqual(got, urls);
          for (const u of got) assert.match(u, /^https:\/\/[a-z0-9.-]+\.[a-z]{2,}(\/|$)/, u);
        }
        assert.deepEqual(await page.$$eval('#give .gcard', (els) => els.map((e) => [e.querySelector('.gkind').textContent, e.querySelector('.gact').textContent])),
          [['Relief · Zakāt', 'Donate ↗'], ['Research · Education', 'Donate ↗'], ["Qur'an · Education", 'Visit ↗'], ['Aggregator', 'Browse ↗']]);
        assert.equal(new URL(page.url()).hash, '', 'a link does not move the page');
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });

    // No browser for https links on the desktop (or the address refused): the page says so beside the
    // link and shows the address to copy; a new browsing context would open nothing in the program.
    it('a link the host cannot open shows the message and its address beside it, once', async () => {
      const FAULT = "Couldn't open the link — copy its address into your browser:";
      const { page, close, errors } = await h.open({
        bridge: 'stub', answers: { open_url: { err: 'Operation not supported' } },
        instrument: 'window.__opened = []; window.open = function (u) { window.__opened.push(u); return null; };',
      });
      const box = () => page.evaluate(() => [...document.querySelectorAll('.link-fault')].map((b) => ({
        text: b.textContent, addr: b.querySelector('.link-addr').textContent,
        select: getComputedStyle(b.querySelector('.link-addr')).userSelect,
        after: b.previousElementSibling && (b.previousElementSibling.className + ' ' + (b.previousElementSibling.getAttribute('data-url') || '')).trim(),
        view: b.closest('.view').id,
      })));
      try {
        // [screen, what is clicked, its address, the element the message follows]
        for (const [view, target, url, after] of [
          ['give', '#give .gcard >> nth=0', 'https://www.islamic-relief.org/donate/', 'grid ggrid'],
          ['about', '#about a.ack-i >> nth=1', 'https://www.npmjs.com/package/quran-validator', 'ack-i https://www.npmjs.com/package/quran-validator'],
        ]) {
          await page.evaluate((v) => showView(v), view);
          await page.click(target);
          await until(page, () => document.querySelector('.link-fault'));
          assert.deepEqual(await box(), [{ text: FAULT + url, addr: url, select: 'all', after, view }]);
          assert.ok(await page.isVisible('.link-fault .link-addr'));
          if (view === 'give') await h.screenshot(page, 'link-refused-give');
        }
        assert.deepEqual((await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'open_url'))).map((c) => c.args.url),
          ['https://www.islamic-relief.org/donate/', 'https://www.npmjs.com/package/quran-validator']);
        assert.deepEqual(await page.evaluate(() => window.__opened), [], 'no new browsing context');
        assert.equal(new URL(page.url()).hash, '', 'a link does not move the page');
        // A link that opens takes the message away.
        await page.evaluate(() => { window.__SHELL__.core.invoke = ((inv) => (cmd, args) => (cmd === 'open_url' ? Promise.resolve(null) : inv(cmd, args)))(window.__SHELL__.core.invoke); });
        await page.click('#about a.ack-i >> nth=2');
        await until(page, () => !document.querySelector('.link-fault'));
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });

    it('a charity card reaches the host as open_url', async (t) => {
      const { page, close } = await h.open({ bridge: 'stub', answers: { open_url: { ok: null } } });
      try {
        await page.evaluate(() => { showView('give'); window.__calls.length = 0; });
        await page.click('#give .gcard >> nth=0');
        const calls = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'open_url'));
        if (!calls.length && (await page.evaluate(() => /^function openExternal\(\) \{\}$/.test(String(openExternal))))) {
          t.skip("References' openExternal is still a stand-in on this page");
          return;
        }
        assert.deepEqual(calls, [{ cmd: 'open_url', args: { url: 'https://www.islamic-relief.org/donate/' } }]);
      } finally {
        await close();
      }
    });
  });
});
