// The page side of the date-line check (date_line_test.sh): Today's line of the Gregorian and the
// Hijri date as the platform gives them, and where its parts stand as drawn (window.dateLineProbe).
(function () {
  'use strict';
  var DIGITS = /[0-9\u0660-\u0669\u06F0-\u06F9]+/g;
  function latin(s) {
    return s.replace(/[\u0660-\u0669]/g, function (d) { return String(d.charCodeAt(0) - 0x660); })
      .replace(/[\u06F0-\u06F9]/g, function (d) { return String(d.charCodeAt(0) - 0x6F0); });
  }
  function round(v) { return Math.round(v * 10) / 10; }
  // The extent of the boxes a range is drawn in (a run reordered for its direction has several).
  function extent(range) {
    var rects = [].filter.call(range.getClientRects(), function (r) { return r.width > 0; });
    if (!rects.length) return null;
    return {
      left: round(Math.min.apply(null, rects.map(function (r) { return r.left; }))),
      right: round(Math.max.apply(null, rects.map(function (r) { return r.right; }))),
    };
  }
  // The text of the line before (half 0) or after (half 1) its separator, with each text node and
  // where its text starts in that half.
  function half(line, sep, which) {
    var walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT), nodes = [], text = '', node;
    while ((node = walker.nextNode())) {
      if (sep.contains(node)) continue;
      var after = !!(sep.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_FOLLOWING);
      if (after !== (which === 1)) continue;
      nodes.push({ node: node, at: text.length });
      text += node.data;
    }
    return { nodes: nodes, text: text };
  }
  // The drawn extent of characters from..to of a half's text.
  function partOf(h, from, to) {
    var range = document.createRange();
    function place(i, set) {
      for (var k = h.nodes.length - 1; k >= 0; k--) {
        if (h.nodes[k].at <= i) { set.call(range, h.nodes[k].node, Math.min(i - h.nodes[k].at, h.nodes[k].node.data.length)); return; }
      }
    }
    place(from, range.setStart);
    place(to, range.setEnd);
    return extent(range);
  }
  function wholeOf(h) { return h.text.trim() ? partOf(h, 0, h.text.length) : null; }
  // The last run of digits in text before position end (or in the whole text): [from, to].
  function lastNumber(text, end) {
    var m, found = null;
    DIGITS.lastIndex = 0;
    while ((m = DIGITS.exec(text)) && (end == null || m.index < end)) found = [m.index, m.index + m[0].length];
    return found;
  }

  window.dateLineProbe = {
    measure: function () {
      var line = document.querySelector('.hero-dates'), sep = line.querySelector('.hero-sep');
      var out = {
        locale: Intl.DateTimeFormat().resolvedOptions().locale,
        calendar: Intl.DateTimeFormat().resolvedOptions().calendar,
        text: line.textContent,
        gregorianYear: new Date().getFullYear(),
      };
      if (!sep) return out;
      var g = half(line, sep, 0), h = half(line, sep, 1);
      out.first = latin(g.text.trim());
      out.second = latin(h.text.trim());
      out.sep = extent((function () { var r = document.createRange(); r.selectNodeContents(sep); return r; })());
      out.firstAt = wholeOf(g);
      out.secondAt = wholeOf(h);
      // The Gregorian half: its weekday (the first word) and its year (the last number).
      var word = g.text.match(/\S+/), year = lastNumber(g.text);
      if (word && year) {
        out.weekdayAt = partOf(g, word.index, word.index + word[0].length);
        out.gregorianYearAt = partOf(g, year[0], year[1]);
      }
      // The Hijri half: its year (the number before "AH") and "AH".
      var ah = h.text.lastIndexOf('AH'), hy = ah < 0 ? null : lastNumber(h.text, ah);
      if (hy) {
        out.ahAt = partOf(h, ah, ah + 2);
        out.hijriYearAt = partOf(h, hy[0], hy[1]);
      }
      var r = line.getBoundingClientRect();
      out.lineBox = [Math.floor(r.left), Math.floor(r.top), Math.ceil(r.width), Math.ceil(r.height)];
      return out;
    },
  };
})();
