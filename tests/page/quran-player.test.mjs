// The verse player, the listening schedules and the verse of the day.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, until, openQuran, hostRows, at } from './quran/support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// The cued verse starts to sound, as the audio element tells it (the clips are refused by default).
function sounds(h) {
  return h.page.evaluate(() => audio.dispatchEvent(new Event('playing')));
}

// Ends the cued verse as the audio element would.
function endVerse(h) {
  return h.page.evaluate(() => { audio.dispatchEvent(new Event('ended')); return playlist[pIdx].s + ':' + playlist[pIdx].a; });
}

describe('verse player', () => {
  it('continue off plays one verse; on, it stops at the end of the surah, also in a juz', { timeout: 120000 }, async () => {
    const h = await openQuran(browser, { answers: { quran_juz: { ok: [...hostRows(1, 2), ...hostRows(2, 2)].map((r, i) => (i < 2 ? { ...r, ayah: r.ayah + 5 } : r)) } } });
    try {
      await until(h.page, () => QURAN_LOCAL === true);
      await h.page.evaluate(() => openJuz(1, 'Alif Lām Mīm'));
      await until(h.page, () => document.querySelectorAll('#readerBody .ayah').length === 4);
      const state = () => h.page.evaluate(() => ({ sub: document.getElementById('pSub').textContent, title: document.getElementById('pTitle').textContent,
        list: playlist.map((e) => e.s + ':' + e.a), src: audio.src, playing: document.querySelector('.ayah.playing') && document.querySelector('.ayah.playing').id }));
      let s = await state();
      assert.deepEqual(s.list, ['1:6', '1:7', '2:1', '2:2']);
      assert.equal(s.sub, 'Juz 1');
      assert.equal(s.title, 'Āyah 6');
      assert.match(s.src, /\/data\/Alafasy_128kbps\/001006\.mp3$/);
      assert.equal(s.playing, 'ay-1-6');

      // Continue off (the default): the tapped verse plays alone.
      await h.page.evaluate(() => document.querySelector('#ay-1-6 .ay-num').click());
      await until(h.page, () => window.__plays.some((p) => /001006/.test(p.src)));
      assert.equal(await endVerse(h), '1:6');
      assert.equal(await h.page.evaluate(() => window.__plays.length), 1);

      // Continue on: 1:6 runs into 1:7, and stops there (2:1 is another surah).
      await h.page.evaluate(() => toggleAutoplay());
      assert.deepEqual(await h.page.evaluate(() => [localStorage.getItem('lumara_autoplay'), document.getElementById('pAuto').classList.contains('on')]), ['1', true]);
      await h.page.evaluate(() => { cue(0); });
      assert.equal(await endVerse(h), '1:7');
      assert.equal(await endVerse(h), '1:7');
      assert.match((await h.page.evaluate(() => window.__plays.at(-1).src)), /001007/);

      // The reciter swaps the address of the cued verse; both pickers follow.
      await h.page.evaluate(() => { updatePanel('quran'); setReciter('Husary_128kbps'); });
      s = await state();
      assert.match(s.src, /\/data\/Husary_128kbps\/001007\.mp3$/);
      assert.deepEqual(await h.page.evaluate(() => [document.getElementById('reciterSel').value, document.getElementById('reciterSelP').value, document.getElementById('pReciter').textContent]),
        ['Husary_128kbps', 'Husary_128kbps', 'Mahmoud Khalil Al-Husary']);

      // A verse that is not in the playlist becomes one of its own.
      await h.page.evaluate(() => playFrom(5, 3));
      s = await state();
      assert.deepEqual([s.list, s.sub], [['5:3'], 'Surah 5']);
      const t = await h.page.evaluate(() => [fmtTime(0), fmtTime(NaN), fmtTime(65.4), fmtTime(Infinity)]);
      assert.deepEqual(t, ['0:00', '0:00', '1:05', '0:00']);
    } finally {
      await h.close();
    }
  });

  it('returning to the screen re-cues the open surah unless a longer playlist runs', { timeout: 120000 }, async () => {
    const h = await openQuran(browser, { answers: { quran_surah: { ok: hostRows(1, 7) } } });
    try {
      await until(h.page, () => QURAN_LOCAL === true);
      await h.page.evaluate(() => showView('quran'));
      await until(h.page, () => playlist.length === 7);
      await h.page.evaluate(() => { showView('home'); playOne(94, 5, 'Verse of the day · Ash-Sharh 94:5'); showView('quran'); });
      assert.deepEqual(await h.page.evaluate(() => [playlist.length, pLabel]), [7, 'Al-Fātiḥah']);
      await h.page.evaluate(() => { playSchedule([112]); showView('home'); showView('quran'); });
      assert.deepEqual(await h.page.evaluate(() => [playlist.length, pLabel]), [4, 'Al-Ikhlaas']);
    } finally {
      await h.close();
    }
  });
});

describe('listening schedules', () => {
  // Sunday 2027-01-03, 06:59:58 in UTC.
  const T0 = at('2027-01-03T06:59:58Z');

  it('a schedule plays its surahs in order across surahs, whatever the continue setting', { timeout: 120000 }, async () => {
    const h = await openQuran(browser, { time: T0, local: false });
    try {
      await h.page.evaluate(() => playSchedule([112, 113]));
      const s = await h.page.evaluate(() => ({ list: playlist.map((e) => e.s + ':' + e.a), sub: document.getElementById('pSub').textContent, shown: document.getElementById('player').classList.contains('show') }));
      assert.deepEqual(s.list, ['112:1', '112:2', '112:3', '112:4', '113:1', '113:2', '113:3', '113:4', '113:5']);
      assert.equal(s.sub, '2 surahs (scheduled)');
      assert.ok(s.shown);
      // "Now playing" waits for sound; the verses' clips are refused here, so the sound is told.
      assert.deepEqual(await h.notes(), []);
      await sounds(h);
      for (let i = 0; i < 4; i++) await endVerse(h);
      assert.equal(await h.page.evaluate(() => playlist[pIdx].s + ':' + playlist[pIdx].a), '113:1');
      await sounds(h);
      assert.deepEqual(await h.notes(), [{ title: 'Lumara', body: 'Now playing: 2 surahs (scheduled)' }]);
      // Any other playlist ends the schedule's run-on.
      await h.page.evaluate(() => setPlaylist([{ s: 1, a: 7 }, { s: 2, a: 1 }], 'x', 0));
      assert.equal(await endVerse(h), '1:7');
      await h.page.evaluate(() => playSchedule([]));
      assert.equal((await h.notes()).length, 1);
    } finally {
      await h.close();
    }
  });

  it('the form saves together and individual times; the list shows, switches and deletes them', { timeout: 120000 }, async () => {
    const h = await openQuran(browser, { time: T0 });
    try {
      await h.page.evaluate(() => showView('schedule'));
      const body = () => h.page.evaluate(() => document.getElementById('schedBody').textContent);
      assert.match(await body(), /No schedules yet — create one below\./);
      assert.match(await body(), /No surahs added yet\./);
      const alerts = [];
      h.page.on('dialog', (d) => { alerts.push(d.message()); d.dismiss(); });
      await h.page.evaluate(() => schedSave());
      await h.page.evaluate(() => schedDay(1));
      await h.page.evaluate(() => schedSave());
      await until(h.page, () => true);
      assert.deepEqual(alerts, ['Pick at least one day.', 'Add at least one surah.']);

      // Together: every surah takes the common time, also one added before the time changed.
      await h.page.evaluate(() => {
        document.getElementById('schedSurahSel').value = '67'; schedAdd();
        document.getElementById('schedSurahSel').value = '67'; schedAdd();
        const t = document.getElementById('schedTime'); t.value = '21:30'; t.dispatchEvent(new Event('change'));
        document.getElementById('schedSurahSel').value = '36'; schedAdd();
        schedDay(5); schedSave();
      });
      // Individual: each surah its own time.
      await h.page.evaluate(() => {
        schedMode('individual'); schedDay(0);
        document.getElementById('schedSurahSel').value = '18'; schedAdd();
        document.getElementById('schedSurahSel').value = '1'; schedAdd();
        const inputs = document.querySelectorAll('.sched-chip input[type="time"]');
        inputs[0].value = '05:15'; inputs[0].dispatchEvent(new Event('change'));
        inputs[1].value = '13:00'; inputs[1].dispatchEvent(new Event('change'));
        schedSave();
      });
      const stored = await h.page.evaluate(() => JSON.parse(localStorage.getItem('lumara_qsched')));
      assert.equal(stored.length, 2);
      assert.deepEqual(Object.keys(stored[0]), ['id', 'days', 'mode', 'time', 'enabled', 'surahs']);
      assert.match(stored[0].id, /^s\d+$/);
      assert.deepEqual({ ...stored[0], id: 0 }, { id: 0, days: [1, 5], mode: 'together', time: '21:30', enabled: true, surahs: [{ n: 67, time: '21:30' }, { n: 36, time: '21:30' }] });
      assert.deepEqual({ ...stored[1], id: 0 }, { id: 0, days: [0], mode: 'individual', time: '06:00', enabled: true, surahs: [{ n: 18, time: '05:15' }, { n: 1, time: '13:00' }] });
      const lines = await h.page.evaluate(() => [...document.querySelectorAll('.sched-row')].map((r) => [r.querySelector('.sched-names').textContent, r.querySelector('.sched-line').textContent]));
      assert.deepEqual(lines, [['Al-Mulk, Yaseen', 'Mon Fri · 9:30 PM · together'], ['Al-Kahf, Al-Faatiha', 'Sun · Al-Kahf 5:15 AM · Al-Faatiha 1:00 PM · individually']]);
      assert.deepEqual(await h.page.evaluate(() => schedDraft), { days: [], mode: 'together', time: '06:00', surahs: [] });

      await h.page.evaluate(() => document.querySelector('.sched-row .switch input').click());
      assert.equal(await h.page.evaluate(() => JSON.parse(localStorage.getItem('lumara_qsched'))[0].enabled), false);
      assert.ok(await h.page.evaluate(() => document.querySelector('.sched-row').classList.contains('off')));
      await h.page.evaluate(() => document.querySelectorAll('.sched-del')[1].click());
      assert.equal(await h.page.evaluate(() => JSON.parse(localStorage.getItem('lumara_qsched')).length), 1);
      assert.ok((await h.calls('kv_set')).some((c) => c.args.key === 'lumara_qsched'), 'mirrored to the host');
    } finally {
      await h.close();
    }
  });

  const due = (id, time, surahs, extra = {}) => ({ id, days: [0], mode: 'together', time, enabled: true, surahs: surahs.map((n) => ({ n, time })), ...extra });

  it('two schedules in one minute: the later one plays and is announced once it sounds; each minute is handled once', { timeout: 120000 }, async () => {
    const scheds = [
      due('s1', '07:00', [112]),
      due('s2', '07:00', [113, 114]),
      due('s3', '07:00', [1], { enabled: false }),
      due('s4', '07:00', [2], { days: [1] }),
      { id: 's5', days: [0], mode: 'individual', time: '06:00', enabled: true, surahs: [{ n: 18, time: '07:01' }, { n: 36, time: '07:00' }] },
    ];
    const h = await openQuran(browser, { time: T0, local: false, storage: { lumara_qsched: JSON.stringify(scheds) } });
    try {
      await h.run(1000);
      assert.deepEqual(await h.notes(), []);
      await h.run(1500); // 07:00:00 and 07:00:01
      // The earlier two were replaced before they sounded: only the one that plays is announced.
      assert.deepEqual(await h.notes(), []);
      assert.equal(await h.page.evaluate(() => pLabel), 'Yaseen');
      await sounds(h);
      assert.deepEqual((await h.notes()).map((n) => n.body), ['Now playing: Yaseen']);
      await h.run(57000);
      assert.equal((await h.plays()).filter((p) => p.src.includes('/036001.mp3')).length, 1, 'once per minute');
      await h.run(3000); // 07:01
      await sounds(h);
      assert.deepEqual((await h.notes()).map((n) => n.body), ['Now playing: Yaseen', 'Now playing: Al-Kahf']);
    } finally {
      await h.close();
    }
  });

  it('is skipped with its notification while the adhan sounds or while offline', { timeout: 120000 }, async () => {
    const h = await openQuran(browser, { time: T0, local: false, storage: { lumara_qsched: JSON.stringify([due('s1', '07:00', [112])]) } });
    try {
      await h.page.evaluate(() => {
        _adhanLive = true;
        Object.defineProperty(adhanAudio, 'paused', { configurable: true, get: () => false });
      });
      await h.run(3000);
      assert.deepEqual((await h.notes()).map((n) => n.body), ['Scheduled recitation skipped — the adhan is sounding.']);
      assert.equal(await h.page.evaluate(() => playlist.length), 0);
      await h.page.evaluate(() => { delete adhanAudio.paused; _adhanLive = false; });
      await h.context.setOffline(true);
      await h.page.evaluate(() => playSchedule([112]));
      assert.equal((await h.notes()).at(-1).body, 'Scheduled recitation skipped — no internet for audio.');
      assert.equal(await h.page.evaluate(() => playlist.length), 0);
    } finally {
      await h.close();
    }
  });
  // Offline with a network (the web view still says online), the recitation cannot load: nothing may
  // be announced as playing, and a restart of the program within the minute must not start it again.
  describe('due while its recitation cannot load', () => {
    const NOT_PLAYED = "Couldn't play the scheduled recitation: Al-Faatiha — check your connection.";
    const SCHED = JSON.stringify([due('s1', '07:00', [1])]);
    const verseRequests = (h) => h.requests.filter((u) => /\/data\/[^/]+\/\d{6}\.mp3$/.test(u));
    // [what, the recordings' fault, time to the player's deadline]
    for (const [what, fault, deadline] of [
      ['a recording that fails', { failAudio: ['/data/'] }, 0],
      ['a recording that never answers', { hangAudio: ['/data/'] }, 20000],
    ]) {
      it(`${what}: the failure is notified, no "Now playing", and a restart in the minute starts nothing`, { timeout: 120000 }, async () => {
        const opts = { local: false, refusePlay: [], ...fault };
        const h = await openQuran(browser, { ...opts, time: T0, storage: { lumara_qsched: SCHED } });
        let kept;
        try {
          await h.run(3000); // 07:00:01
          // The media element asks for its file in real time, after the page's clock has moved: a
          // loaded machine reports the request a moment later.
          for (let i = 0; i < 300 && verseRequests(h).length === 0; i++) await new Promise((r) => setTimeout(r, 100));
          assert.equal(verseRequests(h).length, 1);
          if (deadline) {
            await h.run(deadline - 2000);
            assert.deepEqual(await h.notes(), [], 'nothing before the deadline');
            await h.run(2000);
          }
          await until(h.page, () => window.__notes.length > 0);
          await h.settle(200);
          assert.deepEqual(await h.notes(), [{ title: 'Lumara', body: NOT_PLAYED }]);
          kept = await h.page.evaluate(() => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)])));
        } finally {
          await h.close();
        }
        // The program starts again 40 seconds into the same minute, with what the page had stored.
        const again = await openQuran(browser, { ...opts, time: at('2027-01-03T07:00:40Z'), storage: kept });
        try {
          await again.run(5000);
          await again.settle(200);
          assert.deepEqual(await again.notes(), []);
          assert.deepEqual(verseRequests(again), []);
          assert.equal(await again.page.evaluate(() => playlist.length), 0);
          assert.deepEqual(again.errors.map(String), []);
        } finally {
          await again.close();
        }
      });
    }

    it('a recording that loads is announced once its sound starts', { timeout: 120000 }, async () => {
      const h = await openQuran(browser, { local: false, refusePlay: [], time: T0, storage: { lumara_qsched: SCHED } });
      try {
        // What had been announced when the first verse could play (its "canplay" comes before "playing").
        await h.page.evaluate(() => audio.addEventListener('canplay', () => { window.__atCanPlay ??= window.__notes.length; }));
        await h.run(3000);
        await until(h.page, () => window.__notes.length > 0);
        assert.deepEqual(await h.notes(), [{ title: 'Lumara', body: 'Now playing: Al-Faatiha' }]);
        assert.equal(await h.page.evaluate(() => window.__atCanPlay), 0);
      } finally {
        await h.close();
      }
    });
  });
});

describe('verse of the day', () => {
  it('on 1 January is 1:6, from the host, with word audio counted over words only', { timeout: 120000 }, async () => {
    const rows = hostRows(1, 7).map((r) => (r.ayah === 6 ? { ...r, ar: 'ٱهْدِنَا ٱلصِّرَٰطَ ٱلْمُسْتَقِيمَ', en: 'Guide us to the straight way' } : r));
    const h = await openQuran(browser, { time: at('2027-01-01T00:30:00+05:00'), timezoneId: 'Asia/Karachi', answers: { quran_surah: { ok: rows } }, storage: { lumara_script: 'rasm' } });
    try {
      await until(h.page, () => DAILY && DAILY.wordAudio);
      const card = await h.page.evaluate(() => ({
        idx: [dayIndex(), _dailyDayIdx],
        ref: document.getElementById('vmRef').textContent,
        tr: document.getElementById('vmTr').textContent,
        words: [...document.querySelectorAll('#vmVerse .vm-w')].map((w) => w.textContent),
        clips: DAILY.wordAudio.map((u) => u.split('/').pop()),
      }));
      assert.deepEqual(card.idx, [1, 1]);
      assert.equal(card.ref, 'Verse of the day · Al-Faatiha 1:6');
      assert.equal(card.tr, '“Guide us to the straight way”');
      assert.deepEqual(card.words, ['ٱهدنا', 'ٱلصرط', 'ٱلمستقيم'], 'marks stay removed under Rasm after the words arrive');
      assert.deepEqual(card.clips, ['001_006_001.mp3', '001_006_002.mp3', '001_006_003.mp3']);
      assert.deepEqual((await h.calls('quran_surah')).map((c) => c.args), [{ surah: 1, edition: 'Dovrel' }]);

      await h.page.evaluate(() => document.querySelectorAll('#vmVerse .vm-w')[2].click());
      await until(h.page, () => window.__plays.some((p) => /001_006_003/.test(p.src)));
      await h.page.evaluate(() => document.getElementById('vmRecite').click());
      assert.deepEqual(await h.page.evaluate(() => [playlist.map((e) => e.s + ':' + e.a), pLabel]), [['1:6'], 'Al-Faatiha 1:6']);
    } finally {
      await h.close();
    }
  });

  it('goes online when the host lacks the verse, and keeps the plain line when that fails too', { timeout: 120000 }, async () => {
    const h = await openQuran(browser, { time: at('2027-01-01T12:00:00Z'), answers: { quran_surah: { ok: [] } } });
    try {
      await until(h.page, () => /Al-Faatiha 1:6/.test(document.getElementById('vmRef').textContent));
      assert.equal(await h.page.evaluate(() => document.getElementById('vmTr').textContent), '“Guide us to the straight path -”');
      // The next day's verse (2:152) has no fixture: nothing is painted over the card. The online
      // copy is asked for once the host has answered; its failure is awaited as the page sees it, as
      // a loaded machine may take longer than any fixed pause over the two round trips.
      await h.page.evaluate(() => {
        const online = loadDailyVerseApi;
        window.__online = [];
        loadDailyVerseApi = (s, a) => {
          const reply = online(s, a);
          reply.then(() => window.__online.push('answered'), () => window.__online.push('failed'));
          return reply;
        };
      });
      await h.page.clock.setSystemTime(at('2027-01-02T12:00:00Z'));
      await h.run(1500);
      await until(h.page, () => _dailyDayIdx === 2);
      await until(h.page, () => window.__online.length > 0);
      assert.deepEqual(await h.page.evaluate(() => window.__online), ['failed']);
      assert.ok(h.textRequests().some((u) => u.includes('/ayah/2:152/editions/quran-uthmani,en.ahmedali')));
      assert.deepEqual((await h.calls('quran_surah')).map((c) => c.args.surah), [1, 2]);
      assert.doesNotMatch(await h.page.evaluate(() => document.getElementById('vmRef').textContent), /2:152/);
      assert.deepEqual(h.errors, []);
    } finally {
      await h.close();
    }
  });
});
