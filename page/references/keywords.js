/* ---- References: search terms without the AI ---- */

// The question's own words worth searching: lower case, a-z and the apostrophe, longer than two
// letters, not a stop word.
function refWords(q) {
  return String(q == null ? '' : q).toLowerCase().split(/[^a-z']+/).filter(function (w) {
    return w.length > 2 && REF_STOP.indexOf(w) < 0;
  });
}

// At most 6 English keywords: each word's translation vocabulary first, then the word itself.
function refKeywords(q) {
  var out = [];
  var seen = {};
  var add = function (t) {
    var k = t.toLowerCase();
    if (seen[k]) return;
    seen[k] = true;
    out.push(t);
  };
  refWords(q).forEach(function (w) {
    if (Object.prototype.hasOwnProperty.call(REF_SYN, w)) REF_SYN[w].forEach(add);
    add(w);
  });
  return out.slice(0, 6);
}

// At most 8 Arabic terms: an Arabic question's own letter runs, else the roots of its English words.
function arabicKeywords(q) {
  var s = String(q == null ? '' : q);
  if (/[\u0621-\u064A]/.test(s)) return (s.match(/[\u0621-\u064A]{2,}/g) || []).slice(0, 8);
  var out = [];
  refWords(s).forEach(function (w) {
    if (!Object.prototype.hasOwnProperty.call(AR_SYN, w)) return;
    AR_SYN[w].forEach(function (r) { if (out.indexOf(r) < 0) out.push(r); });
  });
  return out.slice(0, 8);
}
