// The page side of the layout check (layout_test.sh): shows one screen of the real page at the
// window's present size and reports what a user could not reach or read there: a screen, panel or
// rail that is hidden or runs under the bars at the window's foot, anything pushed sideways, a
// picker or rail label cut, a player bar whose progress line is too short to use. Sent once into
// the probe build's page (window.layoutProbe).
(function () {
  'use strict';
  // Pickers whose longest options are longer than any room they can have there: those end with an
  // ellipsis (the open list shows them whole). The rail's reciter picker still shows the default
  // reciter, its first option, whole.
  var MAY_ELLIPSIZE = { reciterSel: { firstWhole: true }, methodSel: {} };
  var MIN_TRACK = 80; // px of the player's progress line, enough to read and drag

  function wait(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }
  function frames() { return new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); }); }
  function shown(el) { return !!el && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden'; }
  function px(s, name) { return parseFloat(s[name]) || 0; }
  function round(v) { return Math.round(v * 10) / 10; }
  function label(el) {
    return el.id ? '#' + el.id : el.className ? '.' + String(el.className).split(' ')[0] : el.tagName.toLowerCase();
  }
  var canvas = document.createElement('canvas').getContext('2d');
  function textWidth(text, el) {
    var s = getComputedStyle(el);
    canvas.font = s.fontStyle + ' ' + s.fontWeight + ' ' + s.fontSize + ' ' + s.fontFamily;
    return canvas.measureText(text).width;
  }
  // The room a picker gives its label: its content box (WebKitGTK draws the label there, from the
  // left padding, and clips it at the right padding, where the arrow stands).
  function pickerRoom(sel) {
    var s = getComputedStyle(sel);
    return sel.getBoundingClientRect().width - px(s, 'borderLeftWidth') - px(s, 'borderRightWidth') -
      px(s, 'paddingLeft') - px(s, 'paddingRight');
  }
  function ellipsizes(el) {
    var s = getComputedStyle(el);
    return s.textOverflow === 'ellipsis' && s.overflowX !== 'visible' && s.whiteSpace === 'nowrap';
  }
  // A text box's content edges, and its text's extent: a label runs past its room when its text
  // reaches beyond its box's content edges or its box scrolls; one that ends with an ellipsis is
  // cut cleanly.
  function textCut(el) {
    var s = getComputedStyle(el), box = el.getBoundingClientRect(), range = document.createRange();
    range.selectNodeContents(el);
    var text = range.getBoundingClientRect();
    var left = box.left + px(s, 'borderLeftWidth') + px(s, 'paddingLeft');
    var right = box.right - px(s, 'borderRightWidth') - px(s, 'paddingRight');
    if (el.scrollWidth > el.clientWidth + 0.5 || text.left < left - 0.5 || text.right > right + 0.5) {
      return ellipsizes(el) ? null : 'text ' + round(text.left) + '-' + round(text.right) + ', room ' + round(left) + '-' + round(right);
    }
    return null;
  }

  // The bars fixed at the window's foot that are on screen (the player bar, the tab bar).
  function footBars() {
    return ['player', 'mnav'].map(function (id) { return document.getElementById(id); }).filter(function (el) {
      return shown(el) && getComputedStyle(el).position === 'fixed';
    });
  }
  function overlaps(a, b) { return a.left < b.right && b.left < a.right; }

  // A region scrolls inside itself when it clips and holds more than it shows.
  function scrollsInside(el) {
    var s = getComputedStyle(el);
    return /(auto|scroll)/.test(s.overflowY);
  }

  // What of region el a user cannot reach: hidden, pushed sideways, or ending under a foot bar with
  // the page scrolled to its end.
  function regionFaults(name, el, faults) {
    if (!shown(el)) { faults.push(name + ': hidden'); return; }
    var r = el.getBoundingClientRect();
    if (r.left < -0.5 || r.right > innerWidth + 0.5) faults.push(name + ': runs past the window (' + round(r.left) + '-' + round(r.right) + ')');
    if (el.scrollWidth > el.clientWidth + 1) faults.push(name + ': scrolls sideways (' + el.scrollWidth + ' in ' + el.clientWidth + ')');
    var root = document.documentElement;
    var maxScroll = Math.max(0, root.scrollHeight - innerHeight);
    // Where its last part stands with the page at the end of its scroll (a region held in view stays).
    var sticky = getComputedStyle(el).position === 'sticky' || getComputedStyle(el).position === 'fixed';
    var bottom = sticky ? r.bottom : r.bottom + scrollY - maxScroll;
    if (!sticky && !scrollsInside(el)) {
      // Its content may reach past its box.
      var last = r.top + el.scrollHeight;
      bottom = Math.max(bottom, last + scrollY - maxScroll);
    }
    footBars().forEach(function (bar) {
      if (bar === el) return;
      var b = bar.getBoundingClientRect();
      if (overlaps(r, b) && bottom > b.top + 0.5) {
        faults.push(name + ': its end (' + round(bottom) + ') stays under ' + label(bar) + ' (from ' + round(b.top) + ')');
      }
    });
  }

  function pickerFaults(scope, faults) {
    scope.querySelectorAll('select').forEach(function (sel) {
      if (!shown(sel) || !sel.options.length) return;
      var room = pickerRoom(sel);
      var may = MAY_ELLIPSIZE[sel.id];
      var first = textWidth(sel.options[0].text, sel);
      if (may && may.firstWhole && first > room + 0.5) {
        faults.push(label(sel) + ': its first option "' + sel.options[0].text + '" needs ' + round(first) + ' px, has ' + round(room));
      }
      var widest = null;
      for (var i = 0; i < sel.options.length; i++) {
        var w = textWidth(sel.options[i].text, sel);
        if (w > room + 0.5 && (!widest || w > widest.w)) widest = { w: w, text: sel.options[i].text };
      }
      if (!widest) return;
      if (may && ellipsizes(sel)) return;
      faults.push(label(sel) + ': "' + widest.text + '" needs ' + round(widest.w) + ' px, has ' + round(room));
    });
  }

  var RAIL_LABELS = '.brand-name, .brand-sub, .nav-group, .nav-item > span:not(.badge), .rail-label, .tray-head';
  function railFaults(faults) {
    var rail = document.querySelector('.rail');
    if (!shown(rail)) return;
    regionFaults('rail', rail, faults);
    rail.querySelectorAll(RAIL_LABELS).forEach(function (el) {
      var cut = textCut(el);
      if (cut) faults.push('rail label "' + el.textContent.trim() + '": ' + cut);
    });
    pickerFaults(rail, faults);
  }

  function playerFaults(faults) {
    var bar = document.getElementById('player');
    if (!shown(bar)) return;
    regionFaults('player bar', bar, faults);
    var track = bar.querySelector('.p-track');
    var w = track.getBoundingClientRect().width;
    if (w < MIN_TRACK - 0.5) faults.push('player bar: progress line ' + round(w) + ' px');
    bar.querySelectorAll('.p-title, .p-sub, .p-time, .p-rec span').forEach(function (el) {
      if (!shown(el)) return;
      var cut = textCut(el);
      if (cut) faults.push('player label "' + el.textContent.trim() + '": ' + cut);
    });
  }

  // A field's placeholder that runs past the field's room is cut off mid-word: it must show whole, or
  // end at a whole word of its text with "…". A search field keeps one em for its clear button.
  function placeholderFaults(scope, faults) {
    scope.querySelectorAll('input[placeholder]').forEach(function (input) {
      if (!shown(input) || !input.clientWidth) return;
      var s = getComputedStyle(input);
      var room = input.clientWidth - px(s, 'paddingLeft') - px(s, 'paddingRight') - (input.type === 'search' ? px(s, 'fontSize') : 0);
      var text = input.placeholder;
      var full = input.dataset.placeholder == null ? text : input.dataset.placeholder;
      var w = textWidth(text, input);
      if (w > room + 0.5) faults.push(label(input) + ': placeholder "' + text + '" needs ' + round(w) + ' px, has ' + round(room));
      if (text !== full) {
        var stem = text.replace(/…$/, '');
        var next = full.charAt(stem.length);
        if (text === stem || full.indexOf(stem) !== 0 || !/[\s.,;:—–-]/.test(next)) {
          faults.push(label(input) + ': placeholder "' + text + '" does not end at a word of "' + full + '"');
        }
      }
    });
  }

  // Where the panel sits below the screen, it starts at the grid's own gap below the screen's end,
  // whatever the screen's length (the rail beside both rows does not push it down).
  function panelGapFaults(screen, faults) {
    var panel = document.querySelector('.panel');
    if (!shown(panel) || getComputedStyle(panel).position === 'sticky') return;
    var gap = px(getComputedStyle(document.querySelector('.app')), 'rowGap');
    var at = panel.getBoundingClientRect().top - screen.getBoundingClientRect().bottom;
    if (Math.abs(at - gap) > 1) faults.push('panel: starts ' + round(at) + ' px below the screen\'s end, not at the grid\'s gap of ' + gap);
  }

  // Waits until the screen has drawn what it loads at its first showing.
  var READY = {
    quran: function () { return !!document.querySelector('#readerBody .ayah, #readerBody .r-head') && !!document.querySelector('#browseList .b-row'); },
    names: function () { return !!document.querySelector('#namesGrid .ncard'); },
    hadith: function () { var v = document.getElementById('hadith'); return !v.querySelector('.loading') || /load|connection|offline/i.test(v.textContent); },
  };

  async function show(id) {
    showView(id);
    var ready = READY[id];
    var until = Date.now() + 20000;
    while (ready && !ready() && Date.now() < until) await wait(100);
    await document.fonts.ready;
    // The screen shown rises into place: measured before it ends, it stands lower than it will.
    var view = document.getElementById(id);
    if (view.getAnimations) await Promise.all(view.getAnimations().map(function (a) { return a.finished.catch(function () {}); }));
    scrollTo(0, 0);
    await frames();
  }

  // The top of the foot bars over the horizontal stretch of rect r (the window's foot where none).
  function clearBottom(r) {
    var bottom = innerHeight;
    footBars().forEach(function (bar) {
      var b = bar.getBoundingClientRect();
      if (overlaps(r, b)) bottom = Math.min(bottom, b.top);
    });
    return bottom;
  }
  // Whether el shows whole: inside the window, clear of the foot bars and inside every box around
  // it that clips (the reader's frame scrolls by itself).
  function inView(el) {
    if (!shown(el)) return false;
    var r = el.getBoundingClientRect();
    if (r.top < -0.5 || r.bottom > clearBottom(r) + 0.5 || r.left < -0.5 || r.right > innerWidth + 0.5) return false;
    for (var p = el.parentElement; p && p !== document.body; p = p.parentElement) {
      if (getComputedStyle(p).overflowY === 'visible') continue;
      var c = p.getBoundingClientRect();
      if (r.top < c.top - 0.5 || r.bottom > c.bottom + 0.5) return false;
    }
    return true;
  }
  // What a pick opened, by kind: the reader's frame with the heading of surah n (opened at its start,
  // the frame stays at its top), with the heading and first verse of juz n, the tasbih's phrase and
  // counter of dhikr n.
  var OPENED = {
    surah: function (n) { return curSurah && curSurah.n === n ? ['#quranReader', '#readerBody .r-head'] : null; },
    juz: function (n) { return curJuz && curJuz.n === n ? ['#quranReader', '#readerBody .r-head', '#ay-' + JUZ[n - 1][1] + '-' + JUZ[n - 1][2]] : null; },
    dhikr: function (n) { return dIdx === n ? ['#tPhrase', '#tCounter'] : null; },
  };

  // Waits until the reader has drawn surah n and its frame has not moved for 400 ms (a smooth
  // scroll is still under way before that).
  async function readerSettled(n) {
    var frame = document.getElementById('quranReader');
    var until = Date.now() + 20000;
    while (!(curSurah && curSurah.n === n && document.getElementById('ay-' + n + '-1')) && Date.now() < until) await wait(50);
    var last = null, still = 0;
    while (still < 8 && Date.now() < until) {
      await wait(50);
      if (frame.scrollTop === last) still++; else { still = 0; last = frame.scrollTop; }
    }
    return !!(curSurah && curSurah.n === n);
  }
  // The part of el outside the reader's frame, above and below, in px.
  function outsideFrame(el) {
    var frame = document.getElementById('quranReader');
    var f = frame.getBoundingClientRect(), r = el.getBoundingClientRect();
    var top = f.top + frame.clientTop, bottom = top + frame.clientHeight;
    return { above: round(Math.max(0, top - r.top)), below: round(Math.max(0, r.bottom - bottom)) };
  }
  // What a user misses of a surah opened at its start: its heading (name, verses line, Bismillah)
  // and its first verse stand whole at the frame's top, and the player marks that verse.
  function openedFaults(n) {
    var faults = [];
    var head = document.querySelector('#readerBody .r-head');
    var first = document.getElementById('ay-' + n + '-1');
    var frame = document.getElementById('quranReader');
    var h = outsideFrame(head);
    if (h.above || h.below) faults.push('heading cut by ' + h.above + ' px above, ' + h.below + ' px below (frame scrolled to ' + frame.scrollTop + ')');
    if (first.getBoundingClientRect().top < head.getBoundingClientRect().bottom - 0.5) faults.push('first verse over the heading');
    if (outsideFrame(first).above) faults.push('first verse cut above');
    if (!first.classList.contains('playing')) faults.push('first verse not marked for the player');
    return faults;
  }
  // Opens surah n as a user would: from the reading list, or by "Next" at the end of surah n - 1.
  async function openFrom(how, n) {
    if (how === 'next') {
      var m = surahMeta(n - 1);
      openSurah(n - 1, m.name, m.englishName, m.count);
      await readerSettled(n - 1);
      document.querySelector('#readerBody .rn-btn.next').click();
    } else {
      if (browseMode !== 'surah') setBrowse('surah');
      var sel = '#browseList [data-key="s' + n + '"]', until = Date.now() + 20000;
      while (!document.querySelector(sel) && Date.now() < until) await wait(50);
      document.querySelector(sel).click();
    }
    if (!(await readerSettled(n))) return ['surah ' + n + ' did not open'];
    return openedFaults(n);
  }

  window.layoutProbe = {
    // For probe/reader.js.
    show: show,
    clearBottom: clearBottom,
    readerSettled: readerSettled,
    openFrom: openFrom,
    // The faults of screen id at the present size.
    check: async function (id) {
      await show(id);
      var faults = [];
      var root = document.documentElement;
      if (root.scrollWidth > innerWidth + 1) faults.push('the page scrolls sideways (' + root.scrollWidth + ' in ' + innerWidth + ')');
      regionFaults('screen', document.getElementById(id), faults);
      var panel = document.querySelector('.panel');
      regionFaults('panel', panel, faults);
      panelGapFaults(document.getElementById(id), faults);
      placeholderFaults(document.getElementById(id), faults);
      if (shown(panel)) pickerFaults(panel, faults);
      pickerFaults(document.getElementById(id), faults);
      railFaults(faults);
      playerFaults(faults);
      return faults;
    },
    // The faults of each screen of ids in turn, by id.
    checkAll: async function (ids) {
      var out = {};
      for (var i = 0; i < ids.length; i++) out[ids[i]] = await this.check(ids[i]);
      return out;
    },
    // Brings the element of selector sel into view as a user would scroll to it, and gives the
    // point to click on it in the window; null when it cannot be shown there.
    reach: async function (sel) {
      var el = document.querySelector(sel);
      if (!shown(el)) return null;
      el.scrollIntoView({ block: 'center', behavior: 'instant' });
      await frames();
      if (!inView(el)) return null;
      var r = el.getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
    },
    // The room the picker of selector sel gives its label, in whole px.
    pickerRoom: function (sel) { return Math.floor(pickerRoom(document.querySelector(sel))); },
    // Whether what a pick of kind opened (item n) stands whole in view, the page at rest.
    shows: async function (kind, n) {
      var parts = OPENED[kind](n);
      if (!parts) return false;
      var at = scrollY;
      await frames();
      if (scrollY !== at) return false;
      return parts.every(function (p) { return inView(document.querySelector(p)); });
    },
    where: function (kind, n) {
      var parts = OPENED[kind](n);
      if (!parts) return 'not opened';
      return 'scrolled to ' + Math.round(scrollY) + '; ' + parts.map(function (p) {
        var el = document.querySelector(p);
        if (!el) return p + ' missing';
        var r = el.getBoundingClientRect();
        return p + ' at ' + round(r.top) + '-' + round(r.bottom) + ' of ' + round(clearBottom(r));
      }).join(', ');
    },
    // The names of files or scripts (a path to a file, or a name with a code file's ending) in the
    // text that screen id shows.
    fileNames: async function (id) {
      await show(id);
      return document.getElementById(id).innerText.match(/[\w.-]+\/[\w.\/-]*\.[a-z]{1,4}\b|\b[\w-]+\.(?:sh|js|mjs|py|cpp|h|html|css|json|db)\b/g) || [];
    },
    // Surahs opened at their start, from the reading list (list) and by "Next" (next), and a verse
    // asked for (s:a, as a bookmark opens it; probe/reader.js): the faults of each, by what was opened.
    readerOpens: async function (list, next, ask) {
      await show('quran');
      var out = {};
      for (var i = 0; i < list.length; i++) out['surah ' + list[i]] = await openFrom('list', list[i]);
      for (i = 0; i < next.length; i++) out['"Next" to surah ' + next[i]] = await openFrom('next', next[i]);
      for (i = 0; i < ask.length; i++) out['verse ' + ask[i][0] + ':' + ask[i][1]] = await window.readerProbe.ask(ask[i][0], ask[i][1]);
      return out;
    },
    // Where a label writes a count after a dhikr's name: each part's left edge, in the order written
    // (the tasbih picker's option laid out in the picker's font, and the panel's row). The dhikr is
    // chosen, so that the closed picker shows its label.
    dhikrLabelOrder: async function (i) {
      await show('tasbih');
      dhikrPick(i);
      var sel = document.getElementById('dhikrSel');
      var text = sel.options[i].text;
      var probe = document.createElement('span');
      var s = getComputedStyle(sel);
      probe.style.cssText = 'position:absolute;left:0;top:0;white-space:pre;font:' + s.fontStyle + ' ' + s.fontWeight + ' ' +
        s.fontSize + ' ' + s.fontFamily;
      probe.textContent = text;
      sel.parentNode.appendChild(probe);
      var range = document.createRange(), node = probe.firstChild;
      var name = ADHKAR[i].tl;
      var parts = [name.slice(-1), '—', '×', String(ADHKAR[i].target)].map(function (part) {
        var at = text.lastIndexOf(part);
        range.setStart(node, at);
        range.setEnd(node, at + part.length);
        return [part, round(range.getBoundingClientRect().left)];
      });
      probe.remove();
      var row = document.querySelectorAll('#panelBody .dhikr-opt')[i];
      var panel = row ? [].map.call(row.children, function (el) { return [el.textContent, round(el.getBoundingClientRect().left)]; }) : [];
      return { option: text, picker: parts, panel: panel };
    },
    // The page scrolled so that the panel's top stands at the window's top.
    toPanel: async function () {
      document.querySelector('.panel').scrollIntoView({ block: 'start', behavior: 'instant' });
      await frames();
      return true;
    },
  };
})();
