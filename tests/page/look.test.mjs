// How the page looks and behaves as a whole: screenshots of the frame in both themes at a wide and a
// narrow width (kept as artifacts), the redirect, the page's requests at a first start and an offline
// start.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, until } from './lib/harness.mjs';
import { GEO_IP_URL, LAHORE, QURAN_TEXT_API, TIMINGS_URL } from './lib/services.mjs';

const timetableDrawn = (page) => until(page, () => document.querySelectorAll('#timeline .pcell').length === 5);

describe('the page as a whole', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  for (const theme of ['dark', 'light']) {
    for (const [size, viewport] of [['wide', { width: 1360, height: 900 }], ['narrow', { width: 390, height: 844 }]]) {
      it(`renders the ${theme} theme at a ${size} width`, async () => {
        const { page, errors, close } = await h.open({ viewport, storage: { lumara_theme: theme }, services: LAHORE });
        try {
          await page.evaluate(() => document.fonts.ready);
          await timetableDrawn(page);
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

  it('asks the network at a first start for the font sheet, the IP position, its prayer times and the verse of the day only', async () => {
    const { page, external, close } = await h.open({ services: LAHORE });
    try {
      await page.waitForLoadState('load');
      await timetableDrawn(page);
      await page.waitForTimeout(300);
      assert.equal(external.length, 4, external.join('\n'));
      const fonts = external.filter((x) => x.startsWith('https://fonts.googleapis.com/'));
      assert.equal(fonts.length, 1, external.join('\n'));
      // Outside the host the verse of the day comes from the online text API, one verse.
      const verses = external.filter((x) => x.startsWith(`${QURAN_TEXT_API}/ayah/`));
      assert.equal(verses.length, 1, external.join('\n'));
      // The location lookup, and once it has answered the timings of that place (outside the host the
      // page has no computation of its own), with the region's method and madhab (Pakistan: Karachi,
      // Hanafi) in the place's own zone.
      const rest = external.filter((x) => x !== fonts[0] && x !== verses[0]);
      assert.equal(rest[0], GEO_IP_URL);
      const t = new URL(rest[1]);
      assert.equal(`${t.origin}${t.pathname}`, TIMINGS_URL);
      assert.deepEqual([...t.searchParams], [
        ['latitude', '31.52'], ['longitude', '74.36'], ['method', '1'], ['school', '1'], ['timezonestring', 'Asia/Karachi'],
      ]);
      const u = new URL(fonts[0]);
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
