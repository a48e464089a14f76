/* ---- Text helpers: every text from a service, from storage or from the user enters markup through
   these ---- */
var ESC_MAP = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

function esc(s) {
  return String(s == null ? '' : s).replace(/[&<>"]/g, function (c) { return ESC_MAP[c]; });
}

// A text that holds right-to-left letters or signs, set apart (first-strong isolate) from what a label
// writes after it. Left to the bidirectional algorithm, a number or mark that follows joins the text's
// right-to-left run and is drawn before it: "Prophet ﷺ — ×10" read "Prophet 10× — ﷺ". Any other text
// comes back as it is, so left-to-right labels keep their exact characters.
var RTL_TEXT = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFC]/;
function isolateBidi(s) {
  var t = String(s == null ? '' : s);
  return RTL_TEXT.test(t) ? '\u2068' + t + '\u2069' : t;
}

// Letter spacing pulls the joined letters of Arabic apart. A text for a letter-spaced line (a
// capitals label, a wait line) is escaped with its Arabic runs marked as Arabic, which the style
// sheet keeps unspaced; the rest of the line keeps its spacing.
var ARABIC_LETTERS = '\\u0600-\\u06FF\\u0750-\\u077F\\u08A0-\\u08FF\\uFB50-\\uFDFF\\uFE70-\\uFEFF';
// A run: Arabic letters with the joiners and the blanks between them.
var ARABIC_RUN = new RegExp('[' + ARABIC_LETTERS + '](?:[' + ARABIC_LETTERS + '\\u200C\\u200D]|\\s+(?=[' + ARABIC_LETTERS + ']))*', 'g');
function escSpaced(s) {
  return esc(s).replace(ARABIC_RUN, function (run) { return '<span lang="ar">' + run + '</span>'; });
}

// Arabic as the web view should draw it (display only; stored and searched texts keep their own).
// - The web view draws a run of Arabic text moved up or down by the vertical offset of its leftmost
//   glyph. That glyph is the mark of the text's last letter, and a kasra under a final letter sits
//   far below the line: the whole line dropped into the one beneath it (or rose into the one above).
//   A zero-width non-joiner after the text puts a glyph with no offset at that end; it changes
//   neither how the letters join nor what is read. (A wrapped line that breaks at a space already
//   ends in the space's glyph.)
// - It measures a breaking space before a Qur'anic pause mark (U+06D6..U+06DC) narrower than it
//   draws it, so wrapped lines ran past their box; a no-break space is measured as drawn and keeps
//   the mark on the line of the word it follows.
function arabicShown(s) {
  var t = String(s == null ? '' : s);
  return t ? t.replace(/ ([\u06D6-\u06DC])/g, '\u00A0$1') + '\u200C' : '';
}

// For a text placed inside a quoted string of an inline handler (after esc for the attribute): both
// quote characters and line breaks are escaped, so the text cannot end the string in either style.
var JS_SAFE_MAP = { '\\': '\\\\', "'": "\\'", '"': '\\x22', '\n': '\\n', '\r': '\\r', '\u2028': '\\u2028', '\u2029': '\\u2029' };
function jsSafe(s) {
  return String(s == null ? '' : s).replace(/[\\'"\n\r\u2028\u2029]/g, function (c) { return JS_SAFE_MAP[c]; });
}

// Escapes the text and marks every case-insensitive occurrence of the whole query, taken literally.
function hl(text, q) {
  var s = String(text == null ? '' : text);
  var needle = String(q == null ? '' : q);
  if (!needle) return esc(s);
  var re = new RegExp(needle.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'), 'giu');
  var out = '';
  var last = 0;
  var m;
  while ((m = re.exec(s)) !== null) {
    if (m[0] === '') { re.lastIndex++; continue; }
    out += esc(s.slice(last, m.index)) + '<b class="hlq">' + esc(m[0]) + '</b>';
    last = m.index + m[0].length;
  }
  return out + esc(s.slice(last));
}
