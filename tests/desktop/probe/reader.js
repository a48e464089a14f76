// The page side of the reader check (reader_test.sh, and the asked verses of layout_test.sh): where
// the reader's frame and the page stand when the program cues the player again for the reader (a
// change of reciter, the return to the Qur'an screen), where a verse asked for opens, and what the
// player says of a surah opened after a play that failed. Sent after probe/layout.js, whose helpers
// it uses (window.readerProbe).
(function () {
  'use strict';
  var lp = window.layoutProbe;
  function wait(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }
  function round(v) { return Math.round(v * 10) / 10; }
  function frame() { return document.getElementById('quranReader'); }

  // Waits until neither the reader's frame nor the page has moved for calm ms (a smooth scroll is
  // under way before that), at least after ms after the step that may have started one (a smooth
  // scroll moves from the next frame on).
  async function still(after, calm) {
    var until = Date.now() + 20000, last = null, calmFor = 0;
    await wait(after);
    while (calmFor < calm && Date.now() < until) {
      await wait(50);
      var now = frame().scrollTop + ',' + scrollY;
      if (now === last) calmFor += 50; else { calmFor = 0; last = now; }
    }
  }
  function at() { return { frame: frame().scrollTop, page: scrollY }; }
  function playingMark() {
    var el = document.querySelector('#readerBody .playing');
    return el ? el.id : null;
  }

  // The part of the reader's frame that can be seen: its inside, within the window and above the
  // bars at the window's foot.
  function seenPart() {
    var f = frame(), r = f.getBoundingClientRect();
    var top = r.top + f.clientTop;
    return { top: Math.max(0, top), bottom: Math.min(top + f.clientHeight, lp.clearBottom(r)) };
  }
  // Where verse s:a stands against the part of the frame that can be seen: whole and at its centre
  // where it fits, else with its start at that part's top; short of that only where the frame can
  // scroll no further that way (a verse near a surah's end).
  function askedFaults(s, a) {
    var f = frame(), v = document.getElementById('ay-' + s + '-' + a).getBoundingClientRect(), seen = seenPart();
    var where = 'verse ' + round(v.top) + '-' + round(v.bottom) + ', seen part of the frame ' + round(seen.top) + '-' + round(seen.bottom) +
      ', frame scrolled to ' + f.scrollTop + ' of ' + (f.scrollHeight - f.clientHeight);
    function blocked(off) { return off > 0 ? f.scrollTop >= f.scrollHeight - f.clientHeight - 1 : f.scrollTop <= 0; }
    if (v.height <= seen.bottom - seen.top) {
      if (v.top < seen.top - 0.5 || v.bottom > seen.bottom + 0.5) return ['not whole in the seen part (' + where + ')'];
      var off = (v.top + v.bottom) / 2 - (seen.top + seen.bottom) / 2;
      return Math.abs(off) > 2 && !blocked(off) ? ['stands ' + round(off) + ' px from the centre of the seen part (' + where + ')'] : [];
    }
    var start = v.top - seen.top;
    return Math.abs(start) > 2 && !blocked(start) ? ['taller than the seen part, its start ' + round(start) + ' px from its top (' + where + ')'] : [];
  }

  // The verse at the top of the reader's frame (the first whose box reaches below the frame's top),
  // and how far the top of verse s:a stands from the frame's top, in px.
  function placeOf(s, a) {
    var f = frame(), top = f.getBoundingClientRect().top + f.clientTop, first = null;
    var verses = document.querySelectorAll('#readerBody .ayah');
    for (var i = 0; i < verses.length && !first; i++) if (verses[i].getBoundingClientRect().bottom > top + 2) first = verses[i];
    var el = document.getElementById('ay-' + s + '-' + a);
    return { top: first ? first.id.replace(/^ay-(\d+)-/, '$1:') : null, at: el ? round(el.getBoundingClientRect().top - top) : null };
  }
  // The page at rest after a change that reflows the reader: drawn twice, the frame unmoved.
  async function reflowed() {
    await document.fonts.ready;
    await new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); });
    await still(50, 300);
  }

  function clickNav(view) {
    var item = document.querySelector('.rail .nav-item[data-view="' + view + '"]');
    if (!item || !item.getClientRects().length) item = document.querySelector('#mnav .mtab[data-view="' + view + '"]');
    item.click();
  }

  window.readerProbe = {
    // Verse s:a asked for, as a search result (how "search", the search being query) or a bookmark
    // opens it: its faults once the frame and the page are at rest.
    ask: async function (s, a, how, query) {
      await lp.show('quran');
      if (how === 'search') {
        document.getElementById('qSearch').value = query;
        searchQuran();
        var sel = '.q-result[data-s="' + s + '"][data-a="' + a + '"]', until = Date.now() + 20000;
        while (!document.querySelector(sel) && Date.now() < until) await wait(50);
        if (!document.querySelector(sel)) return ['the search for "' + query + '" did not list ' + s + ':' + a];
        document.querySelector(sel).click();
      } else {
        goAyah(s, a);
      }
      await lp.readerSettled(s);
      await wait(200); // the asked verse is scrolled to 80 ms after the surah is drawn
      await still(300, 400);
      return askedFaults(s, a);
    },
    // Surah n opened from the reading list, read from verse far at the frame's top (0: at its start),
    // then the player cued again for it: how "reciter" picks another reciter in the picker of id
    // picker; how "recite" presses the verse of the day's "Recite" on Today and comes back to the
    // Qur'an screen. Where the frame and the page stood before and after, and the verse the player
    // marks.
    recue: async function (n, far, how, picker) {
      await lp.show('quran');
      await lp.openFrom('list', n);
      if (far) frame().scrollTop += document.getElementById('ay-' + n + '-' + far).getBoundingClientRect().top - frame().getBoundingClientRect().top - frame().clientTop;
      var before;
      if (how === 'reciter') {
        // The page scrolled to the picker as a user would, where it is out of sight (the panel's,
        // below the screen).
        var sel = document.getElementById(picker), r = sel.getBoundingClientRect();
        if (r.top < 0 || r.bottom > lp.clearBottom(r)) sel.scrollIntoView({ block: 'center', behavior: 'instant' });
        await still(50, 200);
        before = at();
        var i = RECITERS.findIndex(function (r) { return r.id === reciterId(); });
        sel.value = RECITERS[(i + 1) % RECITERS.length].id;
        sel.dispatchEvent(new Event('change'));
      } else {
        await still(50, 200);
        var kept = frame().scrollTop;
        clickNav('home');
        var until = Date.now() + 20000;
        while (!DAILY && Date.now() < until) await wait(50);
        if (!DAILY) return { fault: 'no verse of the day to recite' };
        document.getElementById('vmRecite').click();
        if (!(playlist.length === 1 && playlist[0].s === DAILY.s)) return { fault: 'Recite did not cue the verse of the day' };
        await wait(100);
        clickNav('quran');
        // The screen opens at the page's top, as every screen does; the frame is the reader's own.
        before = { frame: kept, page: scrollY };
      }
      await still(200, 300);
      return { before: before, after: at(), mark: playingMark(), cued: pIdx >= 0 && playlist[pIdx] ? playlist[pIdx].s + ':' + playlist[pIdx].a : null };
    },
    // Surah n (kind "surah", from the reading list) or juz n (kind "juz") opened and read from verse
    // s:a at the frame's top: the place then.
    readFrom: async function (kind, n, s, a) {
      await lp.show('quran');
      if (kind === 'surah') {
        await lp.openFrom('list', n);
      } else {
        openJuz(n, JUZ[n - 1][0]);
        var until = Date.now() + 20000;
        while (!(curJuz && curJuz.n === n && document.getElementById('ay-' + s + '-' + a)) && Date.now() < until) await wait(50);
        await still(50, 300);
      }
      var el = document.getElementById('ay-' + s + '-' + a);
      if (!el) return { fault: kind + ' ' + n + ' did not open with ' + s + ':' + a };
      frame().scrollTop += el.getBoundingClientRect().top - frame().getBoundingClientRect().top - frame().clientTop;
      await reflowed();
      return placeOf(s, a);
    },
    // The place once the reader has reflowed (the window took another size).
    placeNow: async function (s, a) {
      await reflowed();
      return placeOf(s, a);
    },
    // The Qur'an font of the picker's option whose label starts with name, chosen as a user would:
    // the place after it.
    pickFont: async function (name, s, a) {
      var sel = document.getElementById('qFontSel');
      var i = [].findIndex.call(sel.options, function (o) { return o.text.indexOf(name) === 0; });
      if (i < 0) return { fault: 'no font ' + name + ' in the picker' };
      sel.selectedIndex = i;
      sel.dispatchEvent(new Event('change'));
      await reflowed();
      return placeOf(s, a);
    },
    // Play pressed where its recording cannot load (no connection); once the player says so, surah n
    // opened from the reading list: the player's caption then, and whether it is still the fault's.
    openAfterFailedPlay: async function (n) {
      await lp.show('quran');
      togglePlay();
      var sub = document.getElementById('pSub'), until = Date.now() + 30000;
      while (!sub.classList.contains('p-fault') && Date.now() < until) await wait(100);
      if (!sub.classList.contains('p-fault')) return { fault: 'the play did not fail' };
      await lp.openFrom('list', n);
      // The web view loads the verse cued for the new surah by itself (anything has played), and
      // that load fails.
      until = Date.now() + 10000;
      while (audio.networkState !== HTMLMediaElement.NETWORK_NO_SOURCE && Date.now() < until) await wait(50);
      await wait(300);
      return { caption: sub.textContent, fault: sub.classList.contains('p-fault') };
    },
  };
})();
