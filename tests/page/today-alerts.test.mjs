// The alert at prayer time: one per prayer from the tick and the host's "adhan-fire", the four
// modes, the gates, stopping the adhan, the du'a overlay and the start-up recitation.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, at, times, cityJson, until, spyOn } from './today/support.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const CITY = cityJson({ name: 'Cairo', lat: 30.04, lon: 31.24, tz: 'Africa/Cairo' });
const T = times('04:10', '12:55', '16:30', '19:57', '21:30');
const DHUHR = at('2025-06-10T12:55:00+03:00');
const BEFORE_DHUHR = at('2025-06-10T12:54:58+03:00');
const SPIES = ['beep', 'showPostAdhanDua', 'pulseRing'];

async function open(opts = {}) {
  const h = await openPage(browser, {
    shell: opts.shell !== false, timezoneId: 'Africa/Cairo', time: opts.time || BEFORE_DHUHR,
    storage: { lumara_city: CITY, lumara_bismillah: '0', ...(opts.storage || {}) },
    answers: { prayer_times: { ok: T } }, viewport: opts.viewport, refusePlay: opts.refusePlay, failAudio: opts.failAudio,
    longAudio: opts.longAudio, audioFault: opts.audioFault,
  });
  await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
  h.spied = await spyOn(h.page, opts.spies || SPIES);
  h.count = async (name) => (await h.spied())[name].length;
  return h;
}

function adhanPlays(h) {
  return h.plays().then((ps) => ps.filter((p) => /azan/.test(p.src)));
}

describe('one alert per prayer', () => {
  it('the tick alerts at the prayer time and the host\'s event for it then stays quiet', async () => {
    const h = await open({ storage: { lumara_azan_mode: 'beep' } });
    try {
      await h.run(1000);
      assert.equal(await h.count('beep'), 0);
      await h.run(1000); // 12:55:00
      assert.equal(await h.count('beep'), 1);
      assert.equal(await h.page.evaluate(() => localStorage.getItem('lumara_firedFor')), String(DHUHR));
      await h.emit('adhan-fire', 'Dhuhr');
      await h.run(3000);
      assert.equal(await h.count('beep'), 1);
      assert.equal(await h.count('showPostAdhanDua'), 1);
    } finally {
      await h.close();
    }
  });

  it('the host\'s event alerts first and the tick then stays quiet', async () => {
    const h = await open({ storage: { lumara_azan_mode: 'beep' } });
    try {
      await h.page.clock.setSystemTime(DHUHR + 20);
      await h.emit('adhan-fire', 'Dhuhr');
      assert.equal(await h.count('beep'), 1);
      await h.run(3000);
      assert.equal(await h.count('beep'), 1);
      // the countdown has moved on to Asr
      await until(h.page, () => document.querySelector('.ring-center .name').textContent === 'Asr');
    } finally {
      await h.close();
    }
  });

  it('a reload after the alert neither repeats it from the tick nor from a late host event', async () => {
    const h = await open({ storage: { lumara_azan_mode: 'beep' } });
    try {
      await h.run(2000);
      assert.equal(await h.count('beep'), 1);
      await h.page.reload();
      await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
      h.spied = await spyOn(h.page, SPIES);
      await h.emit('adhan-fire', 'Dhuhr');
      await h.run(2000);
      assert.equal(await h.count('beep'), 0);
    } finally {
      await h.close();
    }
  });

  it('a page loaded just before a prayer whose alert already sounded does not sound it again', async () => {
    const h = await open({ storage: { lumara_azan_mode: 'beep', lumara_firedFor: String(DHUHR) } });
    try {
      await h.run(3000);
      assert.equal(await h.count('beep'), 0);
      await until(h.page, () => document.querySelector('.ring-center .name').textContent === 'Asr');
    } finally {
      await h.close();
    }
  });
});

describe('alert modes', () => {
  it('adhan: the chosen recording plays unmuted with the bar, then the du\'a follows', async () => {
    const h = await open({ storage: { lumara_azan_mode: 'adhan', lumara_adhan: 'azan7' } });
    try {
      await h.run(2000);
      const plays = await adhanPlays(h);
      assert.equal(plays.length, 1);
      assert.match(plays[0].src, /\/azan7\.mp3$/);
      assert.equal(plays[0].muted, false);
      // The bar lives only while the clip plays: read it, and that no du'a has come yet, in the same
      // look that finds it.
      await until(h.page, () => {
        const bar = document.getElementById('adhanBar');
        return !!bar && /Adhān is playing.*■ Stop/.test(bar.textContent) && window.__spied.showPostAdhanDua.length === 0;
      });
      await until(h.page, () => !document.getElementById('adhanBar') && window.__spied.showPostAdhanDua.length === 1, null, 8000);
      assert.equal(await h.count('beep'), 0);
    } finally {
      await h.close();
    }
  });

  it('adhan: a second event while it sounds leaves it alone', async () => {
    const h = await open({ storage: { lumara_azan_mode: 'adhan' } });
    try {
      await h.run(2000);
      await until(h.page, () => !adhanAudio.paused);
      await h.page.evaluate(() => fireAzan(false));
      assert.equal((await adhanPlays(h)).length, 1);
    } finally {
      await h.close();
    }
  });

  it('adhan: a refused or failing recording gives a beep and the du\'a at once, and no "playing" bar', async () => {
    for (const opt of [{ refusePlay: ['azan'] }, { failAudio: ['azan'] }]) {
      const h = await open({ storage: { lumara_azan_mode: 'adhan' }, ...opt });
      try {
        await h.run(2000);
        await until(h.page, () => window.__spied.beep.length === 1 && window.__spied.showPostAdhanDua.length === 1);
        await h.settle(300);
        assert.equal(await h.count('beep'), 1, JSON.stringify(opt));
        assert.equal(await h.page.$('#adhanBar'), null, JSON.stringify(opt));
      } finally {
        await h.close();
      }
    }
  });

  const others = [
    { mode: 'beep', beep: 1, pulse: 0, note: null },
    { mode: 'notify', beep: 1, pulse: 0, note: { title: 'Lumara', body: 'It is time for prayer.' } },
    { mode: 'silent', beep: 0, pulse: 1, note: null },
  ];
  for (const c of others) {
    it(`${c.mode}: its signal, then the du'a; no recording`, async () => {
      const h = await open({ storage: { lumara_azan_mode: c.mode } });
      try {
        await h.run(2000);
        assert.equal(await h.count('beep'), c.beep);
        assert.equal(await h.count('pulseRing'), c.pulse);
        assert.equal(await h.count('showPostAdhanDua'), 1);
        assert.deepEqual(await h.notes(), c.note ? [c.note] : []);
        assert.deepEqual(await adhanPlays(h), []);
      } finally {
        await h.close();
      }
    });
  }

  it('in a narrow window the host notification comes first', async () => {
    const h = await open({ storage: { lumara_azan_mode: 'silent' }, viewport: { width: 800, height: 900 } });
    try {
      await h.run(2000);
      assert.deepEqual(await h.notes(), [{ title: 'Lumara · Adhān', body: 'It is time for prayer — اللّٰهُ أَكْبَر' }]);
    } finally {
      await h.close();
    }
  });

  it('"Stop adhan" from the tray stops the recording and the bar; no du\'a follows', async () => {
    const h = await open({ storage: { lumara_azan_mode: 'adhan' } });
    try {
      await h.run(2000);
      await until(h.page, () => !!document.getElementById('adhanBar'));
      await h.page.evaluate('window.stopAdhan && window.stopAdhan()');
      assert.equal(await h.page.evaluate(() => adhanAudio.paused), true);
      assert.equal(await h.page.$('#adhanBar'), null);
      await h.settle(2500);
      assert.equal(await h.count('showPostAdhanDua'), 0);
      assert.equal(await h.count('beep'), 0);
    } finally {
      await h.close();
    }
  });
});

describe('a recording that failed does not silence the later prayers', () => {
  // Tuesday 10 June 2025 in Cairo: a listening schedule between Dhuhr and Asr.
  const SCHED = JSON.stringify([{ id: 's1', days: [2], mode: 'together', time: '13:30', enabled: true, surahs: [{ n: 112, time: '13:30' }] }]);
  for (const kind of ['offline', '404', 'undecodable']) {
    it(`${kind}: the schedule plays, Asr tries the recording again, Maghrib's event plays it once it loads`, async () => {
      const fault = { match: 'azan', kind };
      const h = await open({ storage: { lumara_azan_mode: 'adhan', lumara_qsched: SCHED }, audioFault: fault });
      try {
        await h.run(2000); // Dhuhr
        await until(h.page, () => window.__spied.beep.length === 1 && window.__spied.showPostAdhanDua.length === 1);
        assert.deepEqual(await h.page.evaluate(() => [adhanAudio.paused, adhanPlaying()]), [true, false], 'the failed recording reads as not sounding');

        await h.page.clock.setSystemTime(at('2025-06-10T13:29:59+03:00'));
        await h.run(2000);
        // Announced once its first verse sounds.
        await until(h.page, () => window.__notes.length > 0);
        const bodies = (await h.notes()).map((n) => n.body);
        assert.deepEqual(bodies, ['Now playing: Al-Ikhlaas']);

        await h.page.clock.setSystemTime(at('2025-06-10T16:29:58+03:00'));
        await h.run(2000); // Asr, the recording still failing
        await until(h.page, () => window.__spied.beep.length === 2 && window.__spied.showPostAdhanDua.length === 2);
        assert.equal((await adhanPlays(h)).length, 2, 'the recording was tried again');

        fault.kind = null; // the network is back
        await h.page.clock.setSystemTime(at('2025-06-10T19:57:00+03:00') + 20);
        await h.emit('adhan-fire', 'Maghrib');
        assert.equal((await adhanPlays(h)).length, 3);
        await until(h.page, () => !!document.getElementById('adhanBar') && !adhanAudio.paused);
        assert.equal(await h.count('beep'), 2);
      } finally {
        await h.close();
      }
    });
  }
});

describe('"Stop adhan" after a recording that could not play', () => {
  // The du'a recitation is what sounds then: stopping silences it (the page's own clip, or the
  // streamed copy when the clip failed too), no other copy starts, and the card stays to be read.
  const cases = [
    { name: 'the page\'s clip', failAudio: ['azan'], duaPlays: 1 },
    { name: 'the streamed copy', failAudio: ['azan', 'lumara\\.test/dua'], duaPlays: 2 },
  ];
  for (const c of cases) {
    it(`silences the du'a recitation from ${c.name}; its card stays`, async () => {
      const h = await open({ storage: { lumara_azan_mode: 'adhan' }, failAudio: c.failAudio, longAudio: ['dua-after'], spies: ['beep'] });
      try {
        await h.run(2000);
        await until(h.page, () => !!_duaAudio && !_duaAudio.paused && _duaAudio.currentTime > 0);
        await h.page.evaluate(() => { window.__dua = _duaAudio; });
        await h.page.evaluate('window.stopAdhan && window.stopAdhan()');
        const [paused, stoppedAt] = await h.page.evaluate(() => [window.__dua.paused, window.__dua.currentTime]);
        assert.equal(paused, true);
        await h.settle(2500);
        // Stopped where it was, not played on nor to its end.
        assert.deepEqual(await h.page.evaluate(() => [window.__dua.paused, window.__dua.ended, window.__dua.currentTime]), [true, false, stoppedAt]);
        assert.notEqual(await h.page.$('#duaOverlay'), null, 'the card stays open');
        assert.equal((await h.plays()).filter((p) => /dua/.test(p.src)).length, c.duaPlays);
      } finally {
        await h.close();
      }
    });
  }
});

describe('gates', () => {
  const cases = [
    { name: 'alerts off', storage: { lumara_azan_enable: '0' }, sounds: false },
    { name: 'outside the host', shell: false, sounds: false },
    { name: 'typed times on the unconfirmed fallback location', noCity: true, storage: { lumara_manual: '1', lumara_times: JSON.stringify({ Dhuhr: '12:55' }) }, sounds: true },
  ];
  for (const c of cases) {
    it(`${c.name}: ${c.sounds ? 'the alert sounds' : 'no alert, but "▶ Test alert" sounds'}`, async () => {
      const storage = { lumara_azan_mode: 'beep', ...(c.storage || {}) };
      const h = await openPage(browser, {
        shell: c.shell !== false, timezoneId: 'Africa/Cairo', time: BEFORE_DHUHR,
        storage: c.noCity ? { lumara_bismillah: '0', ...storage } : { lumara_city: CITY, lumara_bismillah: '0', ...storage },
        answers: { prayer_times: { ok: T } }, timings: { data: { timings: T } },
      });
      try {
        await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
        const spied = await spyOn(h.page, SPIES);
        await h.run(2000);
        assert.equal((await spied()).beep.length, c.sounds ? 1 : 0);
        if (!c.sounds) {
          await h.page.evaluate(() => fireAzan(true));
          assert.equal((await spied()).beep.length, 1);
        }
      } finally {
        await h.close();
      }
    });
  }

  it('the unconfirmed fallback location never alerts', async () => {
    const h = await openPage(browser, {
      shell: true, timezoneId: 'Africa/Cairo', time: BEFORE_DHUHR,
      storage: { lumara_azan_mode: 'beep', lumara_bismillah: '0' }, answers: { prayer_times: { ok: T } },
    });
    try {
      await until(h.page, () => document.querySelectorAll('#timeline .pcell').length === 5);
      assert.equal(await h.page.evaluate(() => locOK), false);
      const spied = await spyOn(h.page, SPIES);
      await h.run(2000);
      await h.emit('adhan-fire', 'Dhuhr');
      assert.equal((await spied()).beep.length, 0);
    } finally {
      await h.close();
    }
  });
});

describe('the du\'a after the adhan', () => {
  it('shows its texts and closes by button, by backdrop and after 95 seconds', async () => {
    const h = await open({ failAudio: ['dua'], spies: [], storage: { lumara_azan_enable: '0' } });
    try {
      await h.page.evaluate(() => showPostAdhanDua());
      const text = await h.page.textContent('#duaOverlay');
      for (const part of ['Duʿāʾ after the Adhān', 'اللَّهُمَّ رَبَّ', 'Allāhumma Rabba', 'Sahih al-Bukhari 614', 'Āmīn · Close']) {
        assert.ok(text.includes(part), part);
      }
      await h.page.click('#duaOverlay .dua-close');
      assert.equal(await h.page.$('#duaOverlay'), null);

      await h.page.evaluate(() => showPostAdhanDua());
      await h.page.click('#duaOverlay .dua-card .dua-en');
      assert.notEqual(await h.page.$('#duaOverlay'), null, 'a click on the card keeps it');
      await h.page.mouse.click(5, 5);
      assert.equal(await h.page.$('#duaOverlay'), null);

      await h.page.evaluate(() => showPostAdhanDua());
      await h.run(94000);
      assert.notEqual(await h.page.$('#duaOverlay'), null);
      await h.run(1500);
      assert.equal(await h.page.$('#duaOverlay'), null);
    } finally {
      await h.close();
    }
  });

  it('a failing clip falls back to the streamed copy once', async () => {
    const h = await open({ failAudio: ['dua'], spies: [], storage: { lumara_azan_enable: '0' } });
    try {
      await h.page.evaluate(() => showPostAdhanDua());
      // The fallback follows the clip's failure, late on a loaded machine; none follows it.
      await until(h.page, () => window.__plays.filter((p) => /dua/.test(p.src)).length >= 2);
      await h.settle(800);
      const srcs = (await h.plays()).map((p) => p.src).filter((s) => /dua/.test(s));
      assert.deepEqual(srcs, ['https://lumara.test/dua-after-adhan.mp3', 'https://www.islamcan.com/audio/dua/dua-after-adhan.mp3']);
    } finally {
      await h.close();
    }
  });

  it('is not shown when switched off', async () => {
    const h = await open({ storage: { lumara_postadhan: '0' }, spies: [] });
    try {
      await h.page.evaluate(() => showPostAdhanDua());
      assert.equal(await h.page.$('#duaOverlay'), null);
    } finally {
      await h.close();
    }
  });
});

describe('start-up recitation', () => {
  it('plays ta\'awwudh then the basmala once per run, not again on a reload', async () => {
    const h = await openPage(browser, { shell: true, time: BEFORE_DHUHR, storage: { lumara_city: CITY }, answers: { prayer_times: { ok: T } } });
    try {
      await until(h.page, () => window.__plays.filter((p) => /bismillah/.test(p.src)).length === 1, null, 5000);
      const srcs = (await h.plays()).map((p) => p.src.replace('https://lumara.test/', ''));
      assert.deepEqual(srcs, ['taawwudh.mp3', 'bismillah.mp3']);
      assert.equal(await h.page.evaluate(() => sessionStorage.getItem('lumara_bismillah_played')), '1');
      await h.page.reload();
      await h.settle(500);
      assert.deepEqual(await h.plays(), []);
    } finally {
      await h.close();
    }
  });

  it('a refused start waits for the first click', async () => {
    const h = await openPage(browser, {
      shell: true, time: BEFORE_DHUHR, storage: { lumara_city: CITY }, answers: { prayer_times: { ok: T } }, refusePlay: ['taawwudh'],
    });
    try {
      await h.settle(300);
      assert.equal(await h.page.evaluate(() => sessionStorage.getItem('lumara_bismillah_played')), null);
      await h.page.evaluate(() => { window.__refusePlay = ['nothing-refused-now']; });
      await h.page.mouse.click(600, 300);
      await until(h.page, () => window.__plays.filter((p) => /taawwudh/.test(p.src)).length === 2);
      assert.equal(await h.page.evaluate(() => sessionStorage.getItem('lumara_bismillah_played')), '1');
    } finally {
      await h.close();
    }
  });

  it('is skipped outside the host and when switched off', async () => {
    for (const opts of [{ shell: false }, { shell: true, storage: { lumara_bismillah: '0' } }]) {
      const h = await openPage(browser, { time: BEFORE_DHUHR, answers: { prayer_times: { ok: T } }, ...opts });
      try {
        await h.settle(300);
        assert.deepEqual((await h.plays()).filter((p) => /taawwudh|bismillah/.test(p.src)), []);
      } finally {
        await h.close();
      }
    }
  });
});

describe('the audio context', () => {
  it('unlocked by the first click, it rests between beeps instead of rendering silence all day', async () => {
    const h = await open({ spies: ['showPostAdhanDua', 'pulseRing'] });
    try {
      await h.page.mouse.click(5, 5);
      await until(h.page, () => _actx !== null && _actx.state === 'suspended', undefined, 15000);
      // The beeps last under a second: on a loaded machine a poll can miss the running context
      // altogether, so the states it passes through are kept as they come.
      await h.page.evaluate(() => {
        window.__actxStates = [];
        _actx.addEventListener('statechange', () => window.__actxStates.push(_actx.state));
        beep();
      });
      await until(h.page, () => window.__actxStates.includes('running'), undefined, 15000);
      await until(h.page, () => _actx.state === 'suspended' && _beeping === 0, undefined, 15000);
    } finally {
      await h.close();
    }
  });
});
