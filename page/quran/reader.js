/* ---- The reader: surahs and juz, from the host's database or the online services ---- */
var curSurah = null;
var curJuz = null;
var curPage = null;

// Each request for the reader's content (a surah, a juz, a mushaf page, a search) takes a turn, and
// its answer is drawn only while that turn is the latest: two requests can be out at once (the
// screen's first showing asks for Al-Fātiḥah while a bookmark asks for its verse), and their answers
// come back in any order.
var readerTurn = 0;
function takeReaderTurn() {
  var turn = ++readerTurn;
  return function () { return turn === readerTurn; };
}

function readerBody() {
  return document.getElementById('readerBody');
}
function readerMessage(text) {
  var body = readerBody();
  if (body) body.innerHTML = '<div class="loading">' + escSpaced(text) + '</div>';
}
// The top of the bars fixed at the window's foot (the player bar, the tab bar of a narrow window) over
// the horizontal stretch of rect r; the window's foot where none stands there.
function footClear(r) {
  var bottom = window.innerHeight;
  ['player', 'mnav'].forEach(function (id) {
    var bar = document.getElementById(id);
    if (!bar || !bar.getClientRects().length || getComputedStyle(bar).position !== 'fixed') return;
    var b = bar.getBoundingClientRect();
    if (b.left < r.right && r.left < b.right) bottom = Math.min(bottom, b.top);
  });
  return bottom;
}

// Brings a verse the user asked for into the part of the reader's frame that can be seen (inside the
// window, above the bars at its foot): centred there when it fits, else from its start at that part's
// top (a verse taller than the frame would otherwise open mid-way). Where it does not fit and the
// frame runs under those bars or above the window (a short, narrow window), the page first scrolls as
// far as it needs, up to bringing the frame clear of them.
function showInReader(el) {
  var frame = document.getElementById('quranReader');
  if (!frame || !el || !frame.contains(el) || !frame.clientHeight) return;
  var fr = frame.getBoundingClientRect();
  var top = fr.top + frame.clientTop;
  var bottom = top + frame.clientHeight;
  var clear = footClear(fr);
  var er = el.getBoundingClientRect();
  var need = er.height - (Math.min(bottom, clear) - Math.max(top, 0));
  var move = 0;
  if (need > 0) {
    // The page's move that brings the frame clear (its top at the window's top where it cannot be
    // clear whole), taken only as far as the verse needs.
    var full = frame.clientHeight <= clear ? Math.min(Math.max(0, bottom - clear), top) : top;
    move = full < 0 ? Math.max(full, -need) : Math.min(full, need);
    var root = document.scrollingElement || document.documentElement;
    var maxPage = Math.max(0, root.scrollHeight - window.innerHeight);
    move = Math.min(Math.max(move, -window.scrollY), maxPage - window.scrollY);
  }
  var seenTop = Math.max(top - move, 0);
  var seenHeight = Math.min(bottom - move, clear) - seenTop;
  if (seenHeight <= 0) return;
  var at = frame.scrollTop + (er.top - top) - (seenTop - (top - move));
  if (er.height < seenHeight) at -= (seenHeight - er.height) / 2;
  var maxFrame = Math.max(0, frame.scrollHeight - frame.clientHeight);
  var end = Math.min(Math.max(0, at), maxFrame);
  askReaderPlace(el, end);
  frame.scrollTo({ top: end, behavior: 'smooth' });
  if (Math.abs(move) >= 1) window.scrollTo({ top: window.scrollY + move, behavior: 'smooth' });
}

function scrollReaderTop() {
  var frame = document.getElementById('quranReader');
  if (frame) frame.scrollTop = 0;
}

// Host rows (Ayah records) as the reader's verses; anything that is no verse is dropped.
function hostVerses(rows) {
  if (!Array.isArray(rows)) return [];
  return rows.filter(function (r) {
    return r && isPosInt(r.surah) && isPosInt(r.ayah) && typeof r.ar === 'string';
  }).map(function (r) {
    return { s: r.surah, a: r.ayah, ar: r.ar, en: typeof r.en === 'string' ? r.en : '' };
  });
}

// The host's verses for a command, or null when it cannot serve them (no rows, a failure).
function hostScope(cmd, args) {
  if (!hostServesText()) return Promise.resolve(null);
  return hostCall(cmd, args).then(function (rows) {
    var v = hostVerses(rows);
    return v.length ? v : null;
  }, function () { return null; });
}

// The Arabic text of a surah or juz in the current script: [{s, a, ar, html?}].
function fetchArabicScope(kind, n) {
  var script = currentScript();
  if (script === 'indopak') {
    var key = kind === 'juz' ? 'juz_number' : 'chapter_number';
    return fetchJson(QDATA_BASE + '/quran/verses/indopak?per_page=300&' + key + '=' + n).then(function (d) {
      if (!d || !Array.isArray(d.verses)) throw new Error('bad reply');
      var out = [];
      d.verses.forEach(function (v) {
        var k = v && typeof v.verse_key === 'string' ? v.verse_key.split(':') : [];
        var s = Number(k[0]);
        var a = Number(k[1]);
        if (k.length === 2 && isPosInt(s) && isPosInt(a) && typeof v.text_indopak === 'string') out.push({ s: s, a: a, ar: v.text_indopak });
      });
      if (!out.length) throw new Error('no verses');
      return out;
    });
  }
  var ed = script === 'clean' ? 'quran-simple-clean' : script === 'tajweed' ? 'quran-tajweed' : 'quran-uthmani';
  return fetchJson(API + '/' + kind + '/' + n + '/' + ed).then(function (d) {
    var list = textApiAyahs(d, kind === 'surah' ? n : null);
    if (!list.length) throw new Error('no verses');
    return list.map(function (v) {
      if (script === 'tajweed') return { s: v.s, a: v.a, ar: stripTajweed(v.text), html: tajweedHtml(arabicShown(v.text)) };
      return { s: v.s, a: v.a, ar: v.text };
    });
  });
}

// data.ayahs of a text API reply as [{s, a, text}]; a surah's verses carry no surah of their own.
function textApiAyahs(d, surah) {
  var ayahs = d && d.data && Array.isArray(d.data.ayahs) ? d.data.ayahs : [];
  var out = [];
  ayahs.forEach(function (v) {
    if (!v || typeof v.text !== 'string' || !isPosInt(v.numberInSurah)) return;
    var s = surah || (v.surah && v.surah.number);
    if (!isPosInt(s)) return;
    out.push({ s: s, a: v.numberInSurah, text: v.text });
  });
  return out;
}

// The translation of a surah or juz: S + ":" + A -> text; a failure is the empty map.
function fetchTranslationScope(kind, n) {
  return fetchJson(API + '/' + kind + '/' + n + '/' + encodeURIComponent(editionMeta().api)).then(function (d) {
    var map = {};
    textApiAyahs(d, kind === 'surah' ? n : null).forEach(function (v) { map[v.s + ':' + v.a] = v.text; });
    return map;
  }, function () { return {}; });
}

function onlineScope(kind, n) {
  return Promise.all([fetchArabicScope(kind, n), fetchTranslationScope(kind, n)]).then(function (r) {
    return r[0].map(function (v) {
      v.en = Object.prototype.hasOwnProperty.call(r[1], v.s + ':' + v.a) ? r[1][v.s + ':' + v.a] : '';
      return v;
    });
  });
}

function openSurah(n, ar, en, count, verse) {
  n = Number(n);
  if (readMode() === 'mushaf') {
    openMushafPage(SURAH_PAGE[n - 1] || 1);
    return;
  }
  quranLoaded = true;
  var latest = takeReaderTurn();
  readerMessage('Loading ' + en + '…');
  scrollReaderTop();
  hostScope('quran_surah', { surah: n, edition: currentEdition() }).then(function (rows) {
    return rows || openSurahApi(n);
  }).then(function (verses) {
    if (latest()) renderReaderAyat(n, ar, en, verses, verse);
  }, function () {
    if (latest()) readerMessage("Couldn't load this surah — check your connection.");
  });
}
function openSurahApi(n) {
  return onlineScope('surah', n);
}

function openJuz(n, name) {
  n = Number(n);
  if (readMode() === 'mushaf') {
    openMushafPage(JUZ_PAGE[n - 1] || 1);
    return;
  }
  quranLoaded = true;
  var latest = takeReaderTurn();
  readerMessage('Loading Juz ' + n + '…');
  scrollReaderTop();
  hostScope('quran_juz', { juz: n, edition: currentEdition() }).then(function (rows) {
    return rows || openJuzApi(n);
  }).then(function (verses) {
    if (latest()) renderJuzAyat(n, name, verses);
  }, function () {
    if (latest()) readerMessage("Couldn't load this juz — check your connection.");
  });
}
function openJuzApi(n) {
  return onlineScope('juz', n);
}

function translationHtml(text) {
  var ed = editionMeta();
  return '<div class="ay-tr' + (ed.rtl ? ' urdu' : '') + '" dir="' + (ed.rtl ? 'rtl' : 'ltr') + '" lang="' + esc(ed.lang) + '">' +
    esc(text) + '</div>';
}

function renderAyah(v, label) {
  var on = isBm(v.s, v.a) ? ' on' : '';
  return '<div class="ayah" id="ay-' + v.s + '-' + v.a + '">' +
    '<div class="ay-side">' +
    '<button type="button" class="ay-num" title="Play from this verse" onclick="playFrom(' + v.s + ',' + v.a + ')">' + v.a + '</button>' +
    '<button type="button" class="ay-btn" title="Play" aria-label="Play" onclick="playFrom(' + v.s + ',' + v.a + ')">▶</button>' +
    '<button type="button" class="ay-btn ay-bm' + on + '" title="Bookmark" aria-label="Bookmark" data-label="' + esc(label) + '"' +
    ' onclick="toggleBmEl(' + v.s + ',' + v.a + ',this.dataset.label,this)">♥</button>' +
    '</div>' +
    '<div class="ay-body"><div class="ay-ar" lang="ar" dir="rtl">' + arCell(v) + '</div>' +
    translationHtml(v.en) + '</div></div>';
}

function musAyah(v) {
  return '<span class="mus-ay" id="ay-' + v.s + '-' + v.a + '" onclick="playFrom(' + v.s + ',' + v.a + ')">' + arCell(v) +
    ' <span class="mus-mark">' + arabicDigits(v.a) + '</span></span> ';
}

function versesHtml(verses, label) {
  if (readMode() === 'page') {
    return '<div class="mus-block" lang="ar" dir="rtl">' + verses.map(musAyah).join('') + '</div>';
  }
  return verses.map(function (v) { return renderAyah(v, label); }).join('');
}

function bismLine() {
  return '<div class="bism" lang="ar" dir="rtl">' + esc(bismText()) + '</div>';
}

function renderReaderAyat(n, ar, en, verses, verse) {
  var body = readerBody();
  if (!body) return;
  var label = String(en).replace(/['’ʼ]/g, '');
  body.innerHTML = '<div class="r-head"><div class="r-ar" lang="ar" dir="rtl">' + esc(showArabic(ar)) + '</div>' +
    '<div class="r-sub">' + esc(en) + ' · ' + verses.length + ' verses</div>' +
    (n !== 1 && n !== 9 ? bismLine() : '') + '</div>' +
    (currentScript() === 'tajweed' ? tajweedLegend() : '') +
    versesHtml(verses, label) + readerNav('surah', n);
  scrollReaderTop();
  curSurah = { n: n, ar: ar, en: en, count: verses.length };
  curJuz = null;
  curPage = null;
  audio.pause();
  setPlaylist(verses.map(function (v) { return { s: v.s, a: v.a }; }), en, 0, true);
  if (verse) {
    setTimeout(function () {
      var el = document.getElementById('ay-' + n + '-' + verse);
      if (!el) return;
      showInReader(el);
      el.classList.remove('flash');
      void el.offsetWidth;
      el.classList.add('flash');
    }, 80);
  }
}

function renderJuzAyat(n, name, verses) {
  var body = readerBody();
  if (!body) return;
  var groups = [];
  verses.forEach(function (v) {
    var g = groups[groups.length - 1];
    if (!g || g.s !== v.s) groups.push(g = { s: v.s, verses: [] });
    g.verses.push(v);
  });
  body.innerHTML = '<div class="r-head"><div class="r-ar" lang="ar" dir="rtl">' + esc(showArabic(JUZ_AR[n - 1] || '')) + '</div>' +
    '<div class="r-sub">Juz ' + n + ' · ' + esc(name) + ' · ' + verses.length + ' verses</div></div>' +
    (currentScript() === 'tajweed' ? tajweedLegend() : '') +
    groups.map(function (g) {
      var en = surahMeta(g.s).englishName;
      return '<div class="juz-group"><div class="juz-surah">' + esc(en) + '</div>' +
        versesHtml(g.verses, en.replace(/['’ʼ]/g, '')) + '</div>';
    }).join('') + readerNav('juz', n);
  scrollReaderTop();
  curJuz = { n: n, name: name };
  curSurah = null;
  curPage = null;
  audio.pause();
  setPlaylist(verses.map(function (v) { return { s: v.s, a: v.a }; }), 'Juz ' + n, 0, true);
}

// Previous and next surah or juz; a missing side keeps its place empty.
function readerNav(kind, n) {
  var max = kind === 'juz' ? 30 : 114;
  function side(m, cls, arrow) {
    if (m < 1 || m > max) return '<span class="rn-gap"></span>';
    var title = kind === 'juz' ? 'Juz ' + m : surahMeta(m).englishName;
    return '<button type="button" class="rn-btn ' + cls + '" onclick="readerGo(\'' + kind + '\',' + m + ')">' +
      '<span class="rn-dir">' + arrow + '</span><span class="rn-name">' + esc(title) + '</span></button>';
  }
  return '<div class="reader-nav">' + side(n - 1, 'prev', '‹ Previous') + side(n + 1, 'next', 'Next ›') + '</div>';
}
function readerGo(kind, m) {
  if (kind === 'juz') {
    selKey = 'j' + m;
    openJuz(m, (JUZ[m - 1] || [''])[0]);
  } else {
    selKey = 's' + m;
    var meta = surahMeta(m);
    openSurah(m, meta.name, meta.englishName, meta.count);
  }
  markBrowseRow();
}

// The surah a mushaf page belongs to: the highest-numbered one starting at or before it.
function pageToSurah(p) {
  var s = 1;
  for (var i = 0; i < SURAH_PAGE.length; i++) {
    if (SURAH_PAGE[i] > p) break;
    s = i + 1;
  }
  return s;
}

function reloadReader() {
  if (readMode() === 'mushaf') {
    if (curPage) openMushafPage(curPage);
    else if (curSurah) openMushafPage(SURAH_PAGE[curSurah.n - 1] || 1);
    else if (curJuz) openMushafPage(JUZ_PAGE[curJuz.n - 1] || 1);
    else openMushafPage(1);
    return;
  }
  if (curPage && !curSurah && !curJuz) {
    var s = pageToSurah(curPage);
    var meta = surahMeta(s);
    openSurah(s, meta.name, meta.englishName, meta.count);
  } else if (curSurah) {
    openSurah(curSurah.n, curSurah.ar, curSurah.en, curSurah.count);
  } else if (curJuz) {
    openJuz(curJuz.n, curJuz.name);
  }
}

// Opens the reader at a verse; names left out come from the surah table.
function goAyah(s, a, ar, en, count) {
  var box = document.getElementById('qSearch');
  if (box) box.value = '';
  var meta = surahMeta(s);
  selKey = 's' + Number(s);
  openSurah(Number(s), ar || meta.name, en || meta.englishName, count || meta.count, Number(a));
  markBrowseRow();
}
