// Long unbroken names from services (a mapped place, a hadith grader) wrap inside their cards instead
// of running past the card's edge, on a wide and on a narrow window.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness, until } from './lib/harness.mjs';
import { routeOverpass, cityJson, node } from './qibla/support.mjs';
import { dataset } from './hadith/support.mjs';

const LONG = 'Masjid' + 'Al'.repeat(60) + 'Noor';
const GRADER = 'Shaykh' + 'Muhammad'.repeat(12) + 'Al-Albani';

// Every element of the cards that is wider than its card, or that runs past the card's right edge.
function overflowing(page, cardSelector) {
  return page.evaluate((sel) => {
    const out = [];
    for (const card of document.querySelectorAll(sel)) {
      const box = card.getBoundingClientRect();
      if (card.scrollWidth > card.clientWidth + 1) out.push(`${sel} scrolls`);
      for (const el of card.querySelectorAll('*')) {
        const r = el.getBoundingClientRect();
        if (r.width && r.right > box.right + 1) out.push(`${el.className || el.tagName} ends ${Math.round(r.right - box.right)} px past the card`);
      }
    }
    return out;
  }, cardSelector);
}

describe('long unbroken names', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  const cases = [
    ['a nearby place', async (opened) => {
      await routeOverpass(opened.context, (kind) => ({
        elements: kind === 'mosque' ? [node(1, 51.51, -0.12, { name: LONG, 'addr:street': LONG })] : [],
      }));
      await opened.page.evaluate(() => showView('nearby'));
      await until(opened.page, () => document.querySelectorAll('#nearbyBody .near-card').length === 1);
      return '#nearbyBody .near-card';
    }],
    ['a hadith grade line', async (opened) => {
      await opened.page.evaluate(() => showView('hadith'));
      await opened.page.evaluate(() => searchHadithView('congregation'));
      await until(opened.page, () => document.querySelectorAll('#hadithBody .hcard').length > 0);
      assert.match(await opened.page.textContent('#hadithBody'), new RegExp(GRADER));
      return '#hadithBody .hcard';
    }],
  ];
  for (const viewport of [{ width: 1360, height: 900 }, { width: 390, height: 844 }]) {
    for (const [what, show] of cases) {
      it(`${what} wraps inside its card at ${viewport.width} px`, async () => {
        const hadith = dataset({
          'eng-abudawud.json': { hadiths: [{ hadithnumber: 302, text: 'Prayer in congregation.', grades: [{ name: GRADER, grade: 'Hasan' }] }] },
        });
        const opened = await h.open({ viewport, storage: { lumara_city: cityJson('London', 51.5074, -0.1278, { manual: true }) }, services: { hadith } });
        try {
          const sel = await show(opened);
          assert.deepEqual(await overflowing(opened.page, sel), []);
          await h.screenshot(opened.page, `long-names-${what.replace(/\s+/g, '-')}-${viewport.width}`);
        } finally {
          await opened.close();
        }
      });
    }
  }
});
