/* ---- Text helpers: every text from a service, from storage or from the user enters markup through
   these ---- */
var ESC_MAP = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

function esc(s) {
  return String(s == null ? '' : s).replace(/[&<>"]/g, function (c) { return ESC_MAP[c]; });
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
