/* ---- The Qur'an panel's browse list: surahs and juz ---- */
var surahCache = null;

function setBrowse(mode) {
  browseMode = mode === 'juz' ? 'juz' : 'surah';
  document.querySelectorAll('.seg-panel button[data-mode]').forEach(function (b) {
    b.classList.toggle('active', b.dataset.mode === browseMode);
  });
  var list = document.getElementById('browseList');
  if (!list) return;
  list.innerHTML = '<div class="loading">Loading…</div>';
  if (browseMode === 'juz') {
    list.innerHTML = JUZ.map(function (j, i) {
      var n = i + 1;
      return '<button type="button" class="b-row" data-key="j' + n + '" onclick="browseOpen(\'j\',' + n + ')">' +
        '<span class="b-num">' + n + '</span><span class="b-main"><span class="b-name">Juz ' + n + ' · ' + esc(j[0]) + '</span>' +
        '<span class="b-sub">from ' + j[1] + ':' + j[2] + '</span></span><span class="b-ar" lang="ar" dir="rtl">' + esc(JUZ_AR[i]) + '</span></button>';
    }).join('');
    markBrowseRow();
    return;
  }
  loadSurahs().then(function (rows) {
    if (browseMode !== 'surah') return;
    var el = document.getElementById('browseList');
    if (!el) return;
    el.innerHTML = rows.map(function (r) {
      return '<button type="button" class="b-row" data-key="s' + r.n + '" onclick="browseOpen(\'s\',' + r.n + ')">' +
        '<span class="b-num">' + r.n + '</span><span class="b-main"><span class="b-name">' + esc(r.en) + '</span>' +
        '<span class="b-sub">' + r.count + ' verses · ' + esc(r.type) + '</span></span><span class="b-ar" lang="ar" dir="rtl">' + esc(r.ar) + '</span></button>';
    }).join('');
    markBrowseRow();
  }, function () {
    var el = document.getElementById('browseList');
    if (el && browseMode === 'surah') el.innerHTML = '<div class="loading">Couldn\'t load the surah list.</div>';
  });
}

// The 114 surahs {n, ar, en, count, type}: the page's table, else the text API's list (kept).
function loadSurahs() {
  if (surahCache) return Promise.resolve(surahCache);
  if (typeof SURAH_META !== 'undefined' && Array.isArray(SURAH_META) && SURAH_META.length === 114) {
    surahCache = SURAH_META.map(function (r) {
      return { n: r[0], ar: r[1], en: r[2], count: r[4], type: r[5] === 'Medinan' ? 'Medinan' : 'Meccan' };
    });
    return Promise.resolve(surahCache);
  }
  return fetchJson(API + '/surah').then(function (d) {
    var list = d && Array.isArray(d.data) ? d.data : [];
    var rows = list.filter(function (r) {
      return r && isPosInt(r.number) && isPosInt(r.numberOfAyahs) && typeof r.name === 'string' && typeof r.englishName === 'string';
    }).map(function (r) {
      return { n: r.number, ar: r.name, en: r.englishName, count: r.numberOfAyahs, type: r.revelationType === 'Medinan' ? 'Medinan' : 'Meccan' };
    });
    if (rows.length !== 114) throw new Error('bad surah list');
    surahCache = rows;
    return rows;
  });
}

// Marks the row of the surah or juz open in the reader and brings it into the panel's view.
function markBrowseRow() {
  var marked = null;
  document.querySelectorAll('#browseList .b-row').forEach(function (r) {
    var on = r.dataset.key === selKey;
    r.classList.toggle('active', on);
    if (on) marked = r;
  });
  if (marked) revealBrowseRow(marked);
}

// A row wholly outside the panel's view is centred in it. Only the panel's own scroll moves: where the
// panel flows with the page (a narrow window) it has none, and the page stays where it is.
function revealBrowseRow(row) {
  var box = row.closest('.panel');
  if (!box) return;
  var br = box.getBoundingClientRect();
  var rr = row.getBoundingClientRect();
  if (rr.bottom > br.top && rr.top < br.bottom) return;
  box.scrollTop = Math.max(0, box.scrollTop + (rr.top - br.top) - (box.clientHeight - rr.height) / 2);
}

function browseOpen(kind, n) {
  selKey = kind + n;
  markBrowseRow();
  if (kind === 'j') {
    openJuz(n, JUZ[n - 1][0]);
  } else {
    var row = (surahCache || []).filter(function (r) { return r.n === n; })[0];
    var meta = surahMeta(n);
    openSurah(n, row ? row.ar : meta.name, row ? row.en : meta.englishName, row ? row.count : meta.count);
  }
  revealPick('#quranReader');
}
