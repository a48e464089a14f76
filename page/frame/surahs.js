/* ---- Surah table lookups ------------------------------------------------------------------------
   SURAH_META comes from surah-meta.js; when that file is missing every lookup gets the fallback. */
function surahMeta(n) {
  var k = Number(n);
  var row = typeof SURAH_META !== 'undefined' && Array.isArray(SURAH_META) && Number.isInteger(k) && k >= 1
    ? SURAH_META[k - 1] : null;
  if (Array.isArray(row) && row[0] === k) return { name: row[1], englishName: row[2], count: row[4] };
  return { name: '', englishName: 'Surah ' + n, count: 0 };
}

function pad2(n) { return String(n).padStart(2, '0'); }
function pad3(n) { return String(n).padStart(3, '0'); }
