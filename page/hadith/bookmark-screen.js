/* ---- Bookmarks screen: the Verses, Hadith and Duas tabs ---- */
var BM_TABS = { verses: 'bmList', hadith: 'bmHadithList', duas: 'bmDuaList' };

var BM_ICON_PLAY = '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M8 5.5v13l10.5-6.5z"/></svg>';
var BM_ICON_REMOVE = '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M6 6l12 12M18 6L6 18"/></svg>';

function setBmTab(tab) {
  if (!Object.prototype.hasOwnProperty.call(BM_TABS, tab)) tab = 'verses';
  document.querySelectorAll('#bmTabs button').forEach(function (b) {
    b.classList.toggle('active', b.dataset.tab === tab);
  });
  Object.keys(BM_TABS).forEach(function (t) {
    var el = document.getElementById(BM_TABS[t]);
    if (el) el.style.display = t !== tab ? 'none' : (t === 'duas' ? 'block' : 'grid');
  });
  if (tab === 'verses') renderBookmarks();
  else if (tab === 'hadith') renderHadithBookmarks();
  else renderDuaBookmarks();
}

// A row's icon acts alone; the row's own click is not triggered by it.
function bmIconButton(cls, title, icon, fn) {
  var b = document.createElement('button');
  b.type = 'button';
  b.className = 'bm-ic ' + cls;
  b.title = title;
  b.setAttribute('aria-label', title);
  b.innerHTML = icon;
  b.addEventListener('click', function (e) {
    e.stopPropagation();
    fn();
  });
  return b;
}

function bmRow(ix, title, sub) {
  var row = document.createElement('div');
  row.className = 'row bm-row';
  row.innerHTML = '<div class="had-ix">' + esc(ix) + '</div>' +
    '<div class="had-main"><div class="t">' + esc(title) + '</div><div class="s">' + esc(sub) + '</div></div>';
  return row;
}

function renderBookmarks() {
  var el = document.getElementById('bmList');
  if (!el) return;
  var list = getBm().filter(function (b) { return b && typeof b === 'object'; });
  el.innerHTML = list.length ? '' :
    '<div class="loading">No verse bookmarks yet — tap the bookmark icon on any verse.</div>';
  list.forEach(function (b) {
    var s = Number(b.s);
    var a = Number(b.a);
    var label = isolateBidi(bmText(b.label) || 'Surah ' + s);
    var text = bmText(b.text);
    var row = bmRow(s + ':' + a, label + ' · ' + s + ':' + a, text ? text.slice(0, 70) : 'Tap play to recite');
    row.title = 'Open in the Qur’an reader';
    row.appendChild(bmIconButton('bm-play', 'Play', BM_ICON_PLAY, function () {
      playOne(s, a, label + ' ' + s + ':' + a);
    }));
    row.appendChild(bmIconButton('bm-rm', 'Remove', BM_ICON_REMOVE, function () {
      saveBm(getBm().filter(function (x) { return !bmSame(x, s, a); }));
      renderBookmarks();
    }));
    row.addEventListener('click', function () {
      var m = surahMeta(s);
      showView('quran');
      // The reading list marks the surah opened, as for a search result.
      selKey = 's' + s;
      openSurah(s, m.name, m.englishName, m.count, a);
      markBrowseRow();
    });
    el.appendChild(row);
  });
}

function renderHadithBookmarks() {
  var el = document.getElementById('bmHadithList');
  if (!el) return;
  var list = getHbm().filter(function (h) { return h && typeof h === 'object'; });
  el.innerHTML = list.length ? '' : '<div class="loading">No hadith bookmarks yet.</div>';
  list.forEach(function (h) {
    var coll = bmText(h.coll);
    var mark = Object.prototype.hasOwnProperty.call(HAD_MARKS, coll) ? HAD_MARKS[coll] : '✦';
    var shown = (Object.prototype.hasOwnProperty.call(HAD_NAMES, coll) ? HAD_NAMES[coll] : coll) || 'Hadith';
    var title = bmText(h.name) || isolateBidi(shown) + ' ' + bmText(h.num);
    var text = isolateBidi(bmText(h.text));
    var sub = h.grade ?
      '✓ ' + isolateBidi(bmText(h.grade)) + (h.grader ? ' — ' + isolateBidi(bmText(h.grader)) : '') + (text ? ' · ' + text + '…' : '') :
      (text ? text + '…' : '');
    var row = bmRow(mark, title, sub);
    row.classList.add('bm-static');
    var key = hbmKey(h.coll, h.num);
    row.appendChild(bmIconButton('bm-rm', 'Remove', BM_ICON_REMOVE, function () {
      saveHbm(getHbm().filter(function (x) { return !(x && typeof x === 'object' && hbmKey(x.coll, x.num) === key); }));
      syncHadithChips();
      renderHadithBookmarks();
    }));
    el.appendChild(row);
  });
}

// Chapter cards left on the hidden Hadith screen show the bookmark state as it now is.
function syncHadithChips() {
  document.querySelectorAll('#hadithBody .hcard .h-bm').forEach(function (chip) {
    var m = /^had-(.+)-([^-]+)$/.exec(chip.closest('.hcard').id);
    if (m) chip.classList.toggle('on', isHbm(m[1], Number(m[2])));
  });
}

// The bookmarked du'as in the order of the du'a table, as the du'a screen's own cards.
function renderDuaBookmarks() {
  var el = document.getElementById('bmDuaList');
  if (!el) return;
  var table = typeof DUAS !== 'undefined' && Array.isArray(DUAS) ? DUAS : [];
  var ids = getDuaBm();
  var kept = table.filter(function (d) { return ids.indexOf(duaId(d)) >= 0; });
  el.innerHTML = kept.length ? kept.map(function (d) { return duaCardHtml(d); }).join('') :
    '<div class="loading">No duʾa bookmarks yet — tap the heart on any duʾa.</div>';
}
