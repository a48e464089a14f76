// The page's small shared helpers: surahMeta with its fallbacks, pad2/pad3, the text escapes (also
// for letter-spaced lines), the great-circle distance and the day index of the verse of the day.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Harness } from './lib/harness.mjs';

describe('page helpers', () => {
  let h;
  before(async () => { h = await Harness.start(); });
  after(async () => { await h?.stop(); });

  it('looks surahs up in the table and falls back for anything else', async () => {
    const { page, close } = await h.open();
    try {
      const r = await page.evaluate(() => [1, 2, 114, '36', 115, 0, -1, 1.5, 'abc', null].map((n) => surahMeta(n)));
      assert.deepEqual(r[0], { name: 'سُورَةُ ٱلْفَاتِحَةِ', englishName: 'Al-Faatiha', count: 7 });
      assert.deepEqual(r[1], { name: 'سُورَةُ البَقَرَةِ', englishName: 'Al-Baqara', count: 286 });
      assert.deepEqual(r[2], { name: 'سُورَةُ النَّاسِ', englishName: 'An-Naas', count: 6 });
      assert.deepEqual(r[3], { name: 'سُورَةُ يسٓ', englishName: 'Yaseen', count: 83 });
      assert.deepEqual(r[4], { name: '', englishName: 'Surah 115', count: 0 });
      assert.deepEqual(r.slice(5), [
        { name: '', englishName: 'Surah 0', count: 0 }, { name: '', englishName: 'Surah -1', count: 0 },
        { name: '', englishName: 'Surah 1.5', count: 0 }, { name: '', englishName: 'Surah abc', count: 0 },
        { name: '', englishName: 'Surah null', count: 0 },
      ]);
      // A row that does not carry its own number is not trusted.
      const bad = await page.evaluate(() => { SURAH_META[4] = [9, 'x', 'Wrong', 'w', 1, 'Meccan']; return surahMeta(5); });
      assert.deepEqual(bad, { name: '', englishName: 'Surah 5', count: 0 });
    } finally { await close(); }
  });

  it('falls back for every surah when surah-meta.js is missing, and still starts', async () => {
    const { page, errors, close } = await h.open({ block: ['/surah-meta.js'] });
    try {
      const r = await page.evaluate(() => ({ defined: typeof SURAH_META, one: surahMeta(1), doc: document.getElementById('panelDoc').textContent }));
      assert.deepEqual(r, { defined: 'undefined', one: { name: '', englishName: 'Surah 1', count: 0 }, doc: 'Location · calculation · adhan' });
      assert.ok(errors.every((e) => e.includes('404')), errors.join('\n'));
    } finally { await close(); }
  });

  it('pads numbers to two and three digits', async () => {
    const { page, close } = await h.open();
    try {
      const r = await page.evaluate(() => [[0, 5, 9, 10, 59, 123].map(pad2), [1, 7, 12, 114, 286, 1000].map(pad3)]);
      assert.deepEqual(r, [['00', '05', '09', '10', '59', '123'], ['001', '007', '012', '114', '286', '1000']]);
    } finally { await close(); }
  });

  it('escapes texts for markup and inline handlers, and marks a query without opening markup', async () => {
    const { page, close } = await h.open();
    try {
      const r = await page.evaluate(() => ({
        esc: esc('<img src=x onerror="alert(1)">&amp;\'ok\''),
        escNull: [esc(null), esc(undefined), esc(0)],
        js: jsSafe("it's a \\ path"),
        hl1: hl('Patience and PATIENT <b>patience</b>', 'patien'),
        hl2: hl('a.b a*b', '.'),
        hl3: hl('x < y', ''),
        hl4: hl('Say: He is Allah, the One', '<script>'),
      }));
      assert.equal(r.esc, '&lt;img src=x onerror=&quot;alert(1)&quot;&gt;&amp;amp;\'ok\'');
      assert.deepEqual(r.escNull, ['', '', '0']);
      assert.equal(r.js, "it\\'s a \\\\ path");
      assert.equal(r.hl1, '<b class="hlq">Patien</b>ce and <b class="hlq">PATIEN</b>T &lt;b&gt;<b class="hlq">patien</b>ce&lt;/b&gt;');
      assert.equal(r.hl2, 'a<b class="hlq">.</b>b a*b');
      assert.equal(r.hl3, 'x &lt; y');
      assert.equal(r.hl4, 'Say: He is Allah, the One');
    } finally { await close(); }
  });

  it('escapes a text for a letter-spaced line with its Arabic runs marked as Arabic', async () => {
    const cases = [
      ['Mosques near London', 'Mosques near London'],
      ['Mosques near القاهرة، مصر', 'Mosques near <span lang="ar">القاهرة، مصر</span>'],
      // Runs apart stay apart; the blanks and Latin between them keep the line's spacing.
      ['“الرحمن” or “الرحيم”', '“<span lang="ar">الرحمن</span>” or “<span lang="ar">الرحيم</span>”'],
      // Joiners and marks inside a word, and the presentation forms, belong to the run.
      ['ﷲ و می‌خواهم ٱللَّهِ', '<span lang="ar">ﷲ و می‌خواهم ٱللَّهِ</span>'],
      ['<b>مصر</b> & "x"', '&lt;b&gt;<span lang="ar">مصر</span>&lt;/b&gt; &amp; &quot;x&quot;'],
      [null, ''],
    ];
    const { page, close } = await h.open();
    try {
      const got = await page.evaluate((c) => c.map(([text]) => escSpaced(text)), cases);
      assert.deepEqual(got, cases.map(([, want]) => want));
    } finally { await close(); }
  });

  it('measures great-circle distances in miles, also between opposite points', async () => {
    const { page, close } = await h.open();
    try {
      const cases = [
        [[51.5074, -0.1278, 48.8566, 2.3522], 213.478], // London to Paris
        [[48.8566, 2.3522, 51.5074, -0.1278], 213.478], // and back
        [[21.4225, 39.8262, 51.5074, -0.1278], 2978.747], // Makkah to London
        [[31.52, 74.36, 31.52, 74.36], 0],
        [[0, 0, 0, 180], 12436.937], // half the Earth's circumference, pi x 3958.8
        [[-12, -77, 12, 103], 12436.937], // opposite points where rounding pushes the formula past 1
      ];
      const got = await page.evaluate((c) => c.map(([args]) => haversineMi(...args)), cases);
      cases.forEach(([args, miles], i) => assert.ok(Math.abs(got[i] - miles) < 0.001, `${args}: ${got[i]}`));
    } finally { await close(); }
  });

  it('counts the day of the year from the local midnight that began 31 December', async () => {
    const cases = [
      ['2025-01-01T00:00:00+05:00', 1],
      ['2025-01-01T00:30:00+05:00', 1], // still 31 December in UTC
      ['2024-12-31T23:59:59+05:00', 366], // a leap year's last second
      ['2025-03-01T00:00:00+05:00', 60],
      ['2025-12-31T12:00:00+05:00', 365],
    ];
    const { page, close } = await h.open({ timezoneId: 'Asia/Karachi', clock: cases[0][0] });
    try {
      for (const [time, day] of cases) {
        await page.clock.setFixedTime(time);
        assert.equal(await page.evaluate(() => dayIndex()), day, time);
      }
    } finally { await close(); }
  });
});
