// How the page looks and behaves as a whole: screenshots of the frame in both themes at a wide and a
// narrow width (kept as artifacts), the redirect, the page's requests at load and an offline start.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, until } from './lib/harness.mjs';

describe('the page as a whole', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  for (const theme of ['dark', 'light']) {
    for (const [size, viewport] of [['wide', { width: 1360, height: 900 }], ['narrow', { width: 390, height: 844 }]]) {
      it(`renders the ${theme} theme at a ${size} width`, async () => {
        const { page, errors, close } = await h.open({ viewport, storage: { lumara_theme: theme } });
        try {
          await page.evaluate(() => document.fonts.ready);
          await page.waitForTimeout(700); // the screen's rise-in
          const r = await page.evaluate(() => ({
            cls: document.documentElement.className,
            mark: document.querySelector('.brand-mark').naturalWidth,
            railShown: getComputedStyle(document.querySelector('.rail')).display !== 'none',
          }));
          assert.equal(r.cls, theme === 'light' ? 'light' : '');
          assert.equal(r.mark, 256, 'the logo loads from the assets');
          assert.equal(r.railShown, size === 'wide');
          await h.screenshot(page, `frame-${theme}-${size}`);
          if (size === 'narrow') {
            await page.click('#mtabMore');
            await page.waitForTimeout(350);
            await h.screenshot(page, `frame-${theme}-${size}-more`);
          }
          assert.deepEqual(errors, []);
        } finally { await close(); }
      });
    }
  }

  it('reaches the page from the root through the redirect', async () => {
    const { page, close } = await h.open({ path: '/' });
    try {
      await page.waitForURL(/\/lumara-prototype\.html$/);
      await until(page, () => document.title === 'Lumara — a first visual direction');
    } finally { await close(); }
  });

  it('asks the network for nothing at load but the font sheet', async () => {
    const { page, external, close } = await h.open();
    try {
      await page.waitForLoadState('load');
      await page.waitForTimeout(300);
      assert.equal(external.length, 1, external.join('\n'));
      const u = new URL(external[0]);
      assert.equal(`${u.origin}${u.pathname}`, 'https://fonts.googleapis.com/css2');
      assert.equal(u.searchParams.get('display'), 'swap');
      const families = u.searchParams.getAll('family');
      assert.deepEqual(families, [
        'Jost:wght@300;400;500', 'Marcellus', 'Cormorant Garamond:ital,wght@0,300;0,400;0,500;0,600;1,400',
        'Amiri:wght@400;700', 'Amiri Quran', 'Scheherazade New:wght@400;700', 'Noto Naskh Arabic:wght@400;500',
        'Noto Nastaliq Urdu:wght@400;500', 'Lateef', 'Reem Kufi:wght@400;500',
      ]);
      const hints = await page.evaluate(() => [...document.querySelectorAll('link[rel=preconnect]')].map((l) => [l.href, l.crossOrigin]));
      assert.deepEqual(hints, [['https://fonts.googleapis.com/', null], ['https://fonts.gstatic.com/', 'anonymous']]);
    } finally { await close(); }
  });

  it('starts and stays usable when the network never answers', async () => {
    const { page, errors, close } = await h.open({ offline: 'hang', viewport: { width: 600, height: 800 } });
    try {
      await until(page, () => document.getElementById('panelDoc').textContent === 'Location · calculation · adhan', undefined, 8000);
      await page.click('#mnav .mtab[data-view="qibla"]', { timeout: 8000 });
      assert.equal(await page.evaluate(() => document.querySelector('main > .view.active').id), 'qibla');
      const font = await page.evaluate(() => getComputedStyle(document.body).fontFamily);
      assert.match(font, /Jost, sans-serif/);
      assert.deepEqual(errors, []);
    } finally { await close(); }
  });
});
