// Layout points seen in the window: the right panel stands still whether the screen scrolls or not
// (the window's scroll bar takes room beside the content, so it is drawn here as in the window), the
// listening schedule's Play switch keeps "All together" on one line, and the cued verse's highlight
// in the reader's page view holds the marks above and below its letters.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, until } from './lib/harness.mjs';
import { defaultServices, fixture } from './quran/support.mjs';

describe('layout', () => {
  let h;
  before(async () => { h = await Harness.start({ scrollbars: true }); });
  after(async () => { await h?.stop(); });

  it('keeps the right panel where it is between short and long screens', async () => {
    const { page, errors, close } = await h.open({ viewport: { width: 1400, height: 900 } });
    try {
      await until(page, () => document.getElementById('panelDoc').textContent === 'Location · calculation · adhan');
      const at = (id) => page.evaluate((v) => {
        showView(v);
        const root = document.documentElement;
        return { scrolls: root.scrollHeight > innerHeight, left: document.querySelector('.panel').getBoundingClientRect().left };
      }, id);
      const screens = {};
      for (const id of ['about', 'names', 'tasbih', 'qibla', 'give']) screens[id] = await at(id);
      // Both kinds are among them, or the comparison says nothing.
      assert.deepEqual(Object.values(screens).map((s) => s.scrolls), [true, true, false, false, false]);
      assert.equal(new Set(Object.values(screens).map((s) => s.left)).size, 1, JSON.stringify(screens));
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });

  it('keeps "All together" of the Play switch on one line at every width where the form has room', async () => {
    const { page, errors, close } = await h.open({ viewport: { width: 1400, height: 900 } });
    try {
      await page.evaluate(() => showView('schedule'));
      // Three columns (its narrowest and a usual width), two columns, one column.
      for (const width of [1920, 1400, 1151, 1150, 901, 900, 600, 390]) {
        await page.setViewportSize({ width, height: 900 });
        const lines = await page.evaluate(() => [...document.querySelectorAll('.sf-mode button')].map((b) => {
          const r = document.createRange();
          r.selectNodeContents(b);
          return [b.textContent, new Set([...r.getClientRects()].map((x) => Math.round(x.top))).size];
        }));
        assert.deepEqual(lines, [['All together', 1], ['Individually', 1]], `at ${width} px`);
      }
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });

  it('draws the cued verse\'s highlight in the page view over the marks below and above its letters', async () => {
    const fonts = [
      "'Amiri Quran','Scheherazade New','Amiri',serif", "'Scheherazade New',serif", "'Noto Naskh Arabic',serif", "'Lateef',serif",
    ];
    const { page, errors, close } = await h.open({
      viewport: { width: 1400, height: 900 }, storage: { lumara_readmode: 'page' },
      services: { ...defaultServices(), quranAyah: fixture('ayah-1-6-editions') },
    });
    try {
      await page.evaluate(() => showView('quran'));
      await until(page, () => document.querySelectorAll('#readerBody .mus-ay').length === 7);
      for (const font of fonts) {
        await page.evaluate((f) => setQuranFont(f), font);
        await page.evaluate(() => document.fonts.ready);
        // The cued verse, 1:1 (بِسْمِ ٱللَّهِ …, its kasra under the first letter), stands on one line:
        // its highlight box against the ink of its text, set on the line's baseline.
        const r = await page.evaluate(() => {
          const el = document.querySelector('.mus-ay.playing');
          const cs = getComputedStyle(el);
          const ctx = document.createElement('canvas').getContext('2d');
          ctx.font = `${cs.fontSize} ${cs.fontFamily}`;
          const ink = ctx.measureText(el.firstChild.textContent);
          const probe = document.createElement('span');
          probe.style.cssText = 'display:inline-block;width:0;height:0';
          el.prepend(probe);
          const baseline = probe.getBoundingClientRect().top;
          probe.remove();
          const boxes = [...el.getClientRects()];
          return {
            id: el.id, lines: boxes.length, top: boxes[0].top, bottom: boxes[0].bottom,
            inkTop: baseline - ink.actualBoundingBoxAscent, inkBottom: baseline + ink.actualBoundingBoxDescent,
          };
        });
        assert.equal(r.id, 'ay-1-1');
        assert.equal(r.lines, 1, font);
        assert.ok(r.bottom >= r.inkBottom, `${font}: the highlight ends at ${r.bottom}, the marks below reach ${r.inkBottom}`);
        assert.ok(r.top <= r.inkTop, `${font}: the highlight starts at ${r.top}, the marks above reach ${r.inkTop}`);
      }
      // (The verse of the day's words are not among the fixtures.)
      assert.deepEqual(errors.filter((e) => !/^Failed to load resource/.test(e)), []);
    } finally { await close(); }
  });
});
