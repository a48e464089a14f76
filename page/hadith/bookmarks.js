/* ---- Bookmarks: the verse, hadith and du'a lists ----
   Each list is JSON text in local storage, in the order saved; every write is mirrored to the host at
   once (one kv_set), so the lists come back from searches.db when the web view's storage is lost. */

// A stored list; a missing key, text that does not parse or anything but a list reads as empty.
function bmRead(key) {
  var raw = lsGet(key);
  if (!raw) return [];
  try {
    var v = JSON.parse(raw);
    return Array.isArray(v) ? v : [];
  } catch (e) {
    return [];
  }
}

function bmWrite(key, list) {
  lsSet(key, JSON.stringify(list));
  mirror(key);
}

function bmText(v) {
  return v == null ? '' : String(v);
}

// A stored text field: text as it is, a number as its digits, anything else (null, lists, records)
// as empty.
function bmField(v) {
  if (typeof v === 'string') return v;
  return typeof v === 'number' && isFinite(v) ? String(v) : '';
}

// The entries of a stored list that pass `clean` (which answers the entry, a mended copy, or null).
// Damaged entries are only left out here; the list in storage changes at the user's next change.
function bmValid(list, clean) {
  return list.map(clean).filter(Boolean);
}

// The heart of the References screen and the du'a cards: filled when saved.
function bmHeart(el, on) {
  if (!el) return;
  el.classList.toggle('on', on);
  el.textContent = on ? '♥' : '♡';
}

/* Verses: {s, a, label, text}, one entry per surah and verse. */
// A verse bookmark with a real surah and verse (numbers also as digits), or null.
function cleanVerseBm(b) {
  if (!b || typeof b !== 'object' || Array.isArray(b)) return null;
  var s = storedInt(b.s, 1, 114);
  var a = storedInt(b.a, 1, surahMeta(s).count || 286);
  if (isNaN(s) || isNaN(a)) return null;
  var label = bmField(b.label);
  var text = bmField(b.text);
  if (b.s === s && b.a === a && (b.label == null || b.label === label) && (b.text == null || b.text === text)) return b;
  return Object.assign({}, b, { s: s, a: a, label: label, text: text });
}

function getBm() {
  return bmValid(bmRead('lumara_bm'), cleanVerseBm);
}

function saveBm(list) {
  bmWrite('lumara_bm', list);
  updateBmBadge();
}

function bmSame(b, s, a) {
  return !!b && typeof b === 'object' && Number(b.s) === Number(s) && Number(b.a) === Number(a);
}

function isBm(s, a) {
  return getBm().some(function (b) { return bmSame(b, s, a); });
}

// Removes the verse when saved, else appends it; answers whether it is saved now.
function toggleBm(s, a, label, text, el) {
  var list = getBm();
  var kept = list.filter(function (b) { return !bmSame(b, s, a); });
  var on = kept.length === list.length;
  if (on) kept.push({ s: Number(s), a: Number(a), label: bmText(label), text: bmText(text) });
  if (el) el.classList.toggle('on', on);
  saveBm(kept);
  return on;
}

function toggleBmEl(s, a, label, el) {
  return toggleBm(s, a, label, '', el);
}

function toggleRefVerse(el, s, a, label, text) {
  var on = toggleBm(s, a, label, text, null);
  bmHeart(el, on);
  return on;
}

// The rail's badge counts verse bookmarks only.
function updateBmBadge() {
  var badge = document.getElementById('bmBadge');
  if (badge) badge.textContent = String(getBm().length);
}

/* Hadith, in two forms: {coll: collection id, num: number, text} from the chapter view, and
   {coll: English collection name, num: text, name, grade, grader, text} from References. */
// A hadith bookmark with its number, or null. The number keeps its type: the chapter view tells its
// numbers from the References screen's texts by it.
function cleanHadithBm(h) {
  if (!h || typeof h !== 'object' || Array.isArray(h)) return null;
  var numOk = (typeof h.num === 'number' && isFinite(h.num)) || (typeof h.num === 'string' && h.num.trim() !== '');
  if (!numOk) return null;
  var fixed = {};
  var mended = false;
  ['coll', 'name', 'grade', 'grader', 'text'].forEach(function (k) {
    if (h[k] == null || typeof h[k] === 'string') return;
    fixed[k] = bmField(h[k]);
    mended = true;
  });
  return mended ? Object.assign({}, h, fixed) : h;
}

function getHbm() {
  return bmValid(bmRead('lumara_hadith_bm'), cleanHadithBm);
}

function saveHbm(list) {
  bmWrite('lumara_hadith_bm', list);
}

function hbmKey(coll, num) {
  return (bmText(coll) + ' ' + bmText(num)).toLowerCase();
}

function hbmSameChapter(h, coll, num) {
  return !!h && typeof h === 'object' && h.coll === coll && h.num === num;
}

function isHbm(coll, num) {
  return getHbm().some(function (h) { return hbmSameChapter(h, coll, num); });
}

// From a chapter card: the text kept is the start of the card's English line.
function toggleHbmEl(coll, num, el) {
  var list = getHbm();
  var kept = list.filter(function (h) { return !hbmSameChapter(h, coll, num); });
  var on = kept.length === list.length;
  if (on) {
    var card = el && el.closest ? el.closest('.hcard') : null;
    var line = card ? card.querySelector('.h-en') : null;
    kept.push({ coll: coll, num: num, text: (line ? line.textContent : '').slice(0, 120) });
  }
  if (el) el.classList.toggle('on', on);
  saveHbm(kept);
  return on;
}

function refHadSaved(coll, num) {
  var key = hbmKey(coll, num);
  return getHbm().some(function (h) { return !!h && typeof h === 'object' && hbmKey(h.coll, h.num) === key; });
}

function toggleRefHad(el, coll, num, name, grade, grader, text) {
  var key = hbmKey(coll, num);
  var list = getHbm();
  var kept = list.filter(function (h) { return !(h && typeof h === 'object' && hbmKey(h.coll, h.num) === key); });
  var on = kept.length === list.length;
  if (on) {
    kept.push({
      coll: bmText(coll), num: bmText(num), name: bmText(name), grade: bmText(grade), grader: bmText(grader),
      text: bmText(text).slice(0, 160)
    });
  }
  bmHeart(el, on);
  saveHbm(kept);
  return on;
}

/* Du'as: a list of du'a ids. */
function duaId(d) {
  return bmText(d && d.k).toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
}

function getDuaBm() {
  return bmRead('lumara_dua_bm').filter(function (x) { return typeof x === 'string' && x !== ''; });
}

function saveDuaBm(list) {
  bmWrite('lumara_dua_bm', list);
}

function isDuaBm(id) {
  return getDuaBm().indexOf(id) >= 0;
}

function toggleDuaBmEl(id, el) {
  var list = getDuaBm();
  var kept = list.filter(function (x) { return x !== id; });
  var on = kept.length === list.length;
  if (on) kept.push(id);
  bmHeart(el, on);
  saveDuaBm(kept);
  var shown = document.getElementById('bmDuaList');
  var screen = document.getElementById('bookmarks');
  if (shown && shown.style.display !== 'none' && screen && screen.classList.contains('active')) {
    renderDuaBookmarks();
  }
  return on;
}
