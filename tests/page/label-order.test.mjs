// Labels that write a number or a mark after a text that can end in an Arabic letter or sign read in
// the order written: the text's right-to-left run keeps to itself, so what follows it is drawn after
// it, not pulled in before it ("Ṣalawāt upon the Prophet ﷺ — ×10", never "… 10× — ﷺ"). Measured on
// the laid-out page: each part of a label stands to the right of the part written before it.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness } from './lib/harness.mjs';

// In the page: the left and right edges of each part of text, found in order in the text of el
// (laid out as it is), so that written order and drawn order can be compared.
function partEdges([selector, parts]) {
  const el = typeof selector === 'string' ? document.querySelector(selector) : selector;
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  const nodes = [];
  let text = '';
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    nodes.push([t, text.length]);
    text += t.data;
  }
  const range = document.createRange();
  const at = (i) => {
    let k = nodes.length - 1;
    while (k > 0 && nodes[k][1] > i) k--;
    return [nodes[k][0], i - nodes[k][1]];
  };
  let from = 0;
  return parts.map((part) => {
    const i = text.indexOf(part, from);
    if (i < 0) return [part, null, null];
    from = i + part.length;
    range.setStart(...at(i));
    range.setEnd(...at(i + part.length - 1));
    range.setEnd(range.endContainer, range.endOffset + 1);
    const r = range.getBoundingClientRect();
    return [part, Math.round(r.left * 10) / 10, Math.round(r.right * 10) / 10];
  });
}

// Gives the page partEdges as __partEdges, for the measures that build their own element there.
const installPartEdges = (page) => page.evaluate(`window.__partEdges = ${partEdges}`);
// The edges of parts in the element of selector sel.
const edgesIn = (page, sel, parts) => page.evaluate(([s, p]) => __partEdges([s, p]), [sel, parts]);

// Each part found, and drawn to the right of the part before it.
function assertInOrder(edges, what) {
  for (const [part, left] of edges) assert.notEqual(left, null, `${what}: "${part}" is shown`);
  for (let i = 1; i < edges.length; i++) {
    assert.ok(edges[i][1] >= edges[i - 1][2] - 0.5,
      `${what}: "${edges[i][0]}" stands after "${edges[i - 1][0]}" (${JSON.stringify(edges)})`);
  }
}

describe('labels read in the order written', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('keeps the Salawat count after its sign in the tasbih picker and the panel row', async () => {
    const { page, errors, close } = await h.open({ bridge: 'stub', viewport: { width: 1100, height: 900 } });
    try {
      await page.evaluate(() => showView('tasbih'));
      const i = await page.evaluate(() => ADHKAR.findIndex((d) => /ﷺ/.test(d.tl)));
      assert.ok(i >= 0);
      await installPartEdges(page);
      // The option's text, words unchanged, laid out in the picker's font.
      const edges = await page.evaluate((idx) => {
        const sel = document.getElementById('dhikrSel');
        const span = document.createElement('span');
        span.style.cssText = 'position:absolute;white-space:pre;font:' + getComputedStyle(sel).font;
        span.textContent = sel.options[idx].text;
        document.body.appendChild(span);
        const out = __partEdges([span, ['Ṣalawāt', 'ﷺ', '—', '×', '10']]);
        span.remove();
        return { text: sel.options[idx].text, out };
      }, i);
      assert.equal(edges.text.replace(/[\u2066-\u2069]/g, ''), 'Ṣalawāt upon the Prophet ﷺ — ×10');
      assertInOrder(edges.out, 'the picker');
      // The panel's row (shown beside the screen over 1150 px): name, then count.
      await page.setViewportSize({ width: 1300, height: 900 });
      await page.evaluate(() => updatePanel('tasbih'));
      const row = await edgesIn(page, `#panelBody .dhikr-opt:nth-of-type(${i + 1})`, ['ﷺ', '×10']);
      assertInOrder(row, 'the panel row');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('keeps numbers and marks after Arabic labels, grades and texts of bookmarks and hadith', async () => {
    const storage = {
      lumara_bm: JSON.stringify([{ s: 67, a: 1, label: 'سورة الملك', text: 'Blessed is He' }]),
      lumara_hadith_bm: JSON.stringify([{ coll: 'bukhari', num: 1, name: 'Sahih al-Bukhari 1', grade: 'صحيح', grader: 'الألباني', text: 'بالنيات' }]),
    };
    const { page, errors, close } = await h.open({ bridge: 'stub', storage, viewport: { width: 1300, height: 900 } });
    try {
      await page.evaluate(() => showView('bookmarks'));
      await installPartEdges(page);
      // A verse bookmark's title: its label, then the verse's number.
      assertInOrder(await edgesIn(page, '#bmList .row .t', ['الملك', '·', '67:1']), 'the verse bookmark');
      // Played, the player's caption: the label, then the number.
      await page.evaluate(() => { audio.play = () => Promise.resolve(); });
      await page.click('#bmList .row .bm-play');
      assertInOrder(await edgesIn(page, '#pSub', ['الملك', '67:1']), 'the player caption');
      // A hadith bookmark's line: grade, grader, then the text and its "…".
      await page.evaluate(() => setBmTab('hadith'));
      assertInOrder(await edgesIn(page, '#bmHadithList .row .s', ['✓', 'صحيح', '—', 'الألباني', '·', 'بالنيات', '…']), 'the hadith bookmark');
      // A hadith's reference in References: collection and number, grade and grader.
      const ref = await page.evaluate(() => {
        const box = document.createElement('div');
        box.style.cssText = 'position:absolute;left:0;top:0;width:900px';
        box.innerHTML = refLine({ coll: 'مسند الشاميين', num: '52', grade: 'حسن الإسناد', grader: 'ابن القيم' });
        document.body.appendChild(box);
        return [__partEdges([box, ['الشاميين', '52', '—', 'الإسناد', '(', 'القيم', ')']]), box.firstChild.title];
      });
      assertInOrder(ref[0], 'the References hadith line');
      assert.equal(ref[1].replace(/[\u2066-\u2069]/g, ''), 'مسند الشاميين 52 — حسن الإسناد (ابن القيم)');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('isolates only texts that hold right-to-left letters, and leaves their words as they are', async () => {
    const { page, close } = await h.open({ bridge: 'stub' });
    try {
      const cases = await page.evaluate(() => ['Al-Mulk', 'Sahih', '', null, 'سورة الملك', 'Prophet ﷺ', 'שלום', 'ܫܠܡܐ']
        .map((t) => isolateBidi(t)));
      assert.deepEqual(cases, ['Al-Mulk', 'Sahih', '', '', '\u2068سورة الملك\u2069', '\u2068Prophet ﷺ\u2069', '\u2068שלום\u2069', '\u2068ܫܠܡܐ\u2069']);
    } finally {
      await close();
    }
  });
});
