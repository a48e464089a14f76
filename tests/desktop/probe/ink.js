// The page side of the Arabic-ink check (arabic_ink.py): puts one kind of Arabic text of the real
// page on screen in its real boxes, hands out batches of them that can be photographed together,
// and hides one part of each at a time or takes their boxes' clipping off, so that the driver can
// read each part's ink from the screen as what changes. (Hiding the rest of the page instead is
// no use: WebKitGTK then leaves clipped Arabic out altogether.) Sent once into the probe build's
// page (window.inkProbe).
(function () {
  'use strict';
  var style = document.createElement('style');
  style.textContent =
    '.ink-hide { visibility: hidden !important; }' +
    '.ink-hide-self { border-color: transparent !important; }' +
    '.ink-unclip { overflow: visible !important; text-overflow: clip !important; }';
  document.head.appendChild(style);

  var MARGIN = 14; // px around a box searched for its ink (marks reach past the line box)
  var GAP = 2 * MARGIN + 2; // px between the headings stacked for the check: their searched areas do not meet
  var items = [];
  var pending = [];
  var kind = null;
  var hold = function () {};

  function wait(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }
  function frame() { return new Promise(function (r) { requestAnimationFrame(r); }); }
  function frames() { return new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); }); }
  function rectOf(el) {
    var b = el.getBoundingClientRect();
    return [b.left, b.top, b.width, b.height];
  }
  // The part of the window where el can show: the viewport cut by every ancestor that clips.
  function visibleArea(el) {
    var a = [0, 0, window.innerWidth, window.innerHeight];
    for (var p = el.parentElement; p && p !== document.documentElement; p = p.parentElement) {
      var cs = getComputedStyle(p);
      if (cs.overflowX === 'visible' && cs.overflowY === 'visible') continue;
      var r = p.getBoundingClientRect();
      var x0 = Math.max(a[0], r.left), y0 = Math.max(a[1], r.top);
      var x1 = Math.min(a[0] + a[2], r.right), y1 = Math.min(a[1] + a[3], r.bottom);
      a = [x0, y0, Math.max(0, x1 - x0), Math.max(0, y1 - y0)];
    }
    return a;
  }
  function grow(r, m) { return [Math.floor(r[0] - m), Math.floor(r[1] - m), Math.ceil(r[2] + 2 * m), Math.ceil(r[3] + 2 * m)]; }
  function inside(r, a) { return r[0] >= a[0] && r[1] >= a[1] && r[0] + r[2] <= a[0] + a[2] && r[1] + r[3] <= a[1] + a[3]; }
  function meets(r, s) { return r[0] < s[0] + s[2] && s[0] < r[0] + r[2] && r[1] < s[1] + s[3] && s[1] < r[1] + r[3]; }

  // Whatever the page is still moving (a screen rising into place) has come to rest.
  function settled() {
    return Promise.all(document.getAnimations().filter(function (a) {
      return a.playState === 'running' && a.effect && a.effect.getTiming().iterations !== Infinity;
    }).map(function (a) { return a.finished.catch(function () {}); }));
  }

  // The whole window drawn anew: WebKitGTK draws a run that it repaints in part, where a change
  // beside it reaches into it, otherwise than the whole (the shots must all see whole paints, as a
  // screen does when it is scrolled or shown). A change of the root's colour repaints everything.
  async function repaintAll() {
    var root = document.documentElement;
    var was = root.style.outlineColor;
    root.style.setProperty('outline', '1px solid rgb(1, 2, 3)');
    await frame();
    root.style.removeProperty('outline');
    if (was) root.style.outlineColor = was;
    await frame();
  }

  async function until(test, what) {
    for (var i = 0; i < 100; i++) {
      if (test()) return;
      await wait(100);
    }
    throw new Error('timed out: ' + what);
  }

  function readerHeads(which) {
    // Each heading as the reader draws it, with the length it would show; the verses themselves
    // are not needed, so a surah's rows are stand-ins and are not drawn.
    var heads = [];
    var drawVerses = versesHtml;
    versesHtml = function () { return ''; };
    which.forEach(function (n) {
      var m = surahMeta(n);
      var rows = [];
      for (var a = 1; a <= m.count; a++) rows.push({ s: n, a: a, ar: '', en: '' });
      renderReaderAyat(n, m.name, m.englishName, rows);
      var h = document.querySelector('#readerBody .r-head');
      heads.push('<div data-ink-item="s' + n + '" data-ink-label="surah ' + n + ' ' + m.englishName + '" style="margin-bottom: ' + GAP + 'px">' + h.outerHTML + '</div>');
    });
    versesHtml = drawVerses;
    return heads;
  }

  // The Qur'an panel's reading list in one mode: each row's Arabic name in its clipping box.
  async function browseRows(mode, key, count, label) {
    showView('quran');
    setBrowse(mode);
    await until(function () { return document.querySelectorAll('#browseList .b-row[data-key^="' + key + '"]').length === count; }, 'the ' + label);
    return Array.from(document.querySelectorAll('#browseList .b-row')).map(function (row) {
      var ar = row.querySelector('.b-ar');
      return { label: label + ' ' + row.dataset.key.slice(1) + ' ' + ar.textContent, box: row, clip: ar, parts: {} };
    });
  }

  // Each kind: the screen it needs, then its items. An item is the box it belongs in, the element
  // that clips its Arabic (if any), and its parts (elements whose ink is read one at a time);
  // `apart` names parts whose inks must not meet, `within` parts whose ink stays in the box.
  var KINDS = {
    'surah-list': function () { return browseRows('surah', 's', 114, 'surah list'); },
    'juz-list': function () { return browseRows('juz', 'j', 30, 'juz list'); },
    'surah-heading': async function () {
      showView('quran');
      var all = [];
      for (var n = 1; n <= 114; n++) all.push(n);
      var body = readerBody();
      body.innerHTML = readerHeads(all).join('');
      await frames();
      return Array.from(body.querySelectorAll('[data-ink-item]')).map(function (wrap) {
        var head = wrap.querySelector('.r-head');
        var parts = { name: head.querySelector('.r-ar'), line: head.querySelector('.r-sub'), rule: head };
        var bism = head.querySelector('.bism');
        if (bism) parts.bismillah = bism;
        return {
          label: wrap.dataset.inkLabel + ' ' + parts.name.textContent, box: head, parts: parts, self: ['rule'],
          apart: [['name', 'line'], ['line', 'bismillah'], ['name', 'bismillah'], ['name', 'rule'], ['line', 'rule'], ['bismillah', 'rule']]
        };
      });
    },
    'juz-heading': async function () {
      showView('quran');
      var body = readerBody();
      var heads = [];
      for (var n = 1; n <= 30; n++) {
        renderJuzAyat(n, JUZ[n - 1][0], [{ s: JUZ[n - 1][1], a: JUZ[n - 1][2], ar: '', en: '' }]);
        heads.push('<div data-ink-item="j' + n + '" data-ink-label="juz ' + n + '" style="margin-bottom: ' + GAP + 'px">' + body.querySelector('.r-head').outerHTML + '</div>');
      }
      body.innerHTML = heads.join('');
      await frames();
      return Array.from(body.querySelectorAll('[data-ink-item]')).map(function (wrap) {
        var head = wrap.querySelector('.r-head');
        var parts = { name: head.querySelector('.r-ar'), line: head.querySelector('.r-sub'), rule: head };
        return { label: wrap.dataset.inkLabel + ' ' + parts.name.textContent, box: head, parts: parts, self: ['rule'],
          apart: [['name', 'line'], ['name', 'rule'], ['line', 'rule']] };
      });
    },
    'names': async function () {
      showView('names');
      await until(function () { return document.querySelectorAll('.ncard').length === 99; }, 'the 99 Names');
      // The ribbon round the frame moves on every frame (and starts again once the screen has
      // risen): held still before each batch, it changes nothing between shots.
      hold = stopRibbon;
      return Array.from(document.querySelectorAll('.ncard')).map(function (card) {
        var parts = { name: card.querySelector('.nar'), transliteration: card.querySelector('.ntl') };
        // The card's number is drawn again a pixel aside whenever the card changes: left out of
        // what is read (the names are checked against their card and their transliteration).
        var number = card.querySelector('.nnum');
        return { label: 'name ' + number.textContent + ' ' + parts.name.textContent, box: card, inset: 1, parts: parts,
          masks: [number], within: ['name', 'transliteration'], apart: [['name', 'transliteration']] };
      });
    },
    'duas': async function () {
      showView('duas');
      duaFilter('all');
      await until(function () { return document.querySelectorAll('#duaList .dcard').length > 0; }, "the du'as");
      return Array.from(document.querySelectorAll('#duaList .dcard')).map(function (card, i) {
        var parts = { arabic: card.querySelector('.dcard-ar'), heading: card.querySelector('.dcard-h'), transliteration: card.querySelector('.dcard-tl') };
        return { label: "du'a " + (i + 1) + ' ' + card.querySelector('.dcard-k').textContent, box: card, inset: 1, parts: parts,
          within: ['arabic'], apart: [['arabic', 'heading'], ['arabic', 'transliteration']] };
      });
    }
  };

  function clean() {
    document.querySelectorAll('.ink-hide, .ink-hide-self, .ink-unclip').forEach(function (el) {
      el.classList.remove('ink-hide', 'ink-hide-self', 'ink-unclip');
    });
  }

  // A transliteration may break only after a blank or a hyphen: every other break cuts a word.
  function wordBreaks(el) {
    var node = el.firstChild;
    if (!node || node.nodeType !== 3) return [];
    var text = node.data, bad = [], lastTop = null;
    for (var i = 0; i < text.length; i++) {
      var range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      // A character that begins a line can also give an empty box at the end of the line before.
      var r = Array.from(range.getClientRects()).filter(function (b) { return b.width > 0; }).pop();
      if (!r || /\s/.test(text[i])) continue;
      if (lastTop !== null && r.top > lastTop + 2 && !/[\s\-‐]/.test(text[i - 1])) bad.push(text.slice(0, i) + ' / ' + text.slice(i));
      lastTop = r.top;
    }
    return bad;
  }

  window.inkProbe = {
    prepare: async function (name) {
      clean();
      kind = name;
      hold = function () {};
      items = await KINDS[name]();
      items.forEach(function (it, i) { it.id = i; });
      pending = items.slice();
      await frames();
      await settled();
      await wait(100);
      var partNames = [];
      items.forEach(function (it) { Object.keys(it.parts).forEach(function (p) { if (partNames.indexOf(p) < 0) partNames.push(p); }); });
      // Parts found from the page's layout (a rule) need no shot of their own.
      var shot = partNames.filter(function (p) { return !items.some(function (it) { return (it.self || []).indexOf(p) >= 0; }); });
      // On the grid of the 99 Names (cards at fractions of a pixel) a change can move what is
      // drawn by a pixel a while after: each part is read against the page drawn just before it.
      return { count: items.length, parts: shot, clip: items.some(function (it) { return !!it.clip; }),
        paired: name === 'names', size: [window.innerWidth, window.innerHeight] };
    },
    // The next items that can be photographed together: the first one left is scrolled into view,
    // then every item left whose searched area shows whole and meets no other's joins it. With
    // `whole`, the window is drawn anew once they are in view, as show(ids, null) leaves it.
    nextBatch: async function (whole) {
      clean();
      if (!pending.length) return [];
      // Centred: away from the window's edges and whatever the page keeps over them.
      pending[0].box.scrollIntoView({ block: 'center', behavior: 'instant' });
      // On whole pixels: a scroll left between two settles by a pixel after the first shot.
      for (var p = pending[0].box.parentElement; p; p = p.parentElement) p.scrollTop = Math.round(p.scrollTop);
      window.scrollTo(0, Math.round(window.scrollY));
      await frames();
      await settled();
      hold();
      await frames();
      var taken = [], areas = [], rest = [];
      pending.forEach(function (it) {
        var region = grow(rectOf(it.box), MARGIN);
        var free = inside(region, visibleArea(it.box)) && !areas.some(function (a) { return meets(a, region); });
        if (free || (taken.length === 0 && it === pending[0])) {
          taken.push(it);
          areas.push(region);
        } else rest.push(it);
      });
      pending = rest;
      if (whole) await repaintAll();
      return taken.map(function (it) {
        var out = { id: it.id, label: it.label, region: grow(rectOf(it.box), MARGIN), box: rectOf(it.box), inset: it.inset || 0,
          within: it.within || [], apart: (it.apart || []).filter(function (p) { return it.parts[p[0]] && it.parts[p[1]]; }),
          clipped: !!it.clip, lines: {},
          masks: (it.masks || []).map(function (el) { return grow(rectOf(el), 2); }) };
        // A part drawn as a box's bottom border (a heading's rule) is found where its border lies:
        // a rule is drawn too faint to be told from the ground by its change.
        (it.self || []).forEach(function (p) {
          var r = it.parts[p].getBoundingClientRect();
          var w = parseFloat(getComputedStyle(it.parts[p]).borderBottomWidth) || 0;
          if (w > 0) out.lines[p] = [r.left, r.bottom - w, r.right, r.bottom];
        });
        if (kind === 'names') out.breaks = wordBreaks(it.parts.transliteration);
        return out;
      });
    },
    // Hides the named part of each item of the batch, or with 'unclip' takes the clipping off each
    // item's clipping box; null: the items as the page draws them.
    show: async function (ids, part) {
      clean();
      ids.forEach(function (id) {
        var it = items[id];
        if (part === 'unclip') {
          if (it.clip) it.clip.classList.add('ink-unclip');
          return;
        }
        var el = part && it.parts[part];
        if (el) el.classList.add((it.self || []).indexOf(part) >= 0 ? 'ink-hide-self' : 'ink-hide');
      });
      // The change is drawn within the whole repaints.
      await repaintAll();
      return true;
    },
    end: async function () { clean(); await frames(); return true; }
  };
})();
