/* ---- The Madinah mushaf view: one page in the page's own glyph font ---- */
var QCF_FONTS = {};

function loadMushafFont(p) {
  if (QCF_FONTS[p]) return Promise.resolve(QCF_FONTS[p]);
  var family = 'QCF' + p;
  var face = new FontFace(family, 'url(' + QCF_FONT_BASE + 'p' + p + '.woff2)');
  // A font host that stalls counts as a failed load, like the layout request beside it.
  return withinDeadline(face.load(), FETCH_DEADLINE_MS).then(function (f) {
    document.fonts.add(f);
    QCF_FONTS[p] = family;
    return family;
  });
}

function fetchMushafLayout(p) {
  return fetchJson(QDATA_BASE + '/verses/by_page/' + p + '?words=true&word_fields=code_v2,line_number,char_type_name&per_page=400')
    .then(function (d) {
      if (!d || !Array.isArray(d.verses) || !d.verses.length) throw new Error('bad reply');
      return d.verses;
    });
}

function clampPage(p) {
  var n = Math.trunc(Number(p));
  if (!isFinite(n) || n < 1) return 1;
  return n > 604 ? 604 : n;
}

function openMushafPage(p) {
  p = clampPage(p);
  quranLoaded = true;
  var latest = takeReaderTurn();
  readerMessage('Loading page ' + p + '…');
  scrollReaderTop();
  Promise.all([loadMushafFont(p), fetchMushafLayout(p)]).then(function (r) {
    if (latest()) renderMushafPage(p, r[0], r[1]);
  }, function () {
    if (latest()) readerMessage("Couldn't load the Mushaf page — it needs a connection.");
  });
}

function renderMushafPage(p, family, verses) {
  var lines = {};
  var order = [];
  var keys = [];
  verses.forEach(function (v) {
    var k = v && typeof v.verse_key === 'string' ? v.verse_key.split(':') : [];
    var s = Number(k[0]);
    var a = Number(k[1]);
    if (k.length !== 2 || !isPosInt(s) || !isPosInt(a) || !Array.isArray(v.words)) return;
    if (!keys.some(function (x) { return x.s === s && x.a === a; })) keys.push({ s: s, a: a });
    v.words.forEach(function (w) {
      if (!w || typeof w.code_v2 !== 'string' || !isPosInt(w.line_number)) return;
      if (!lines[w.line_number]) {
        lines[w.line_number] = [];
        order.push(w.line_number);
      }
      lines[w.line_number].push({ s: s, a: a, code: w.code_v2 });
    });
  });
  order.sort(function (x, y) { return x - y; });
  var prevSurah = null;
  var html = order.map(function (ln) {
    var words = lines[ln];
    var first = words[0];
    var out = '';
    if (first.a === 1 && first.s !== prevSurah && SURAH_PAGE[first.s - 1] === p) {
      var meta = surahMeta(first.s);
      out += '<div class="mus-banner"><span lang="ar" dir="rtl">' + esc(meta.name) + '</span><span>' + esc(meta.englishName) + '</span></div>';
      if (first.s !== 1 && first.s !== 9) out += '<div class="bism" lang="ar" dir="rtl">بِسْمِ ٱللَّهِ ٱلرَّحْمَٰنِ ٱلرَّحِيمِ</div>';
    }
    prevSurah = words[words.length - 1].s;
    out += '<div class="mus-line' + (words.length < 4 ? ' center' : '') + '" dir="rtl" style="font-family:' + family + '">' +
      words.map(function (w) {
        return '<span class="mus-w" data-s="' + w.s + '" data-a="' + w.a + '" onclick="playFrom(' + w.s + ',' + w.a + ')">' + esc(w.code) + '</span>';
      }).join('') + '</div>';
    return out;
  }).join('');
  var body = readerBody();
  if (!body) return;
  body.innerHTML = '<div class="r-head"><div class="r-sub">Madinah Mushaf · Page ' + p + '</div></div>' +
    '<div class="mushaf">' + html + '</div>' +
    '<p class="mus-credit">Mushaf text and page fonts: King Fahd Glorious Qur\'an Printing Complex, served by Quran.com.</p>' +
    mushafNav(p);
  scrollReaderTop();
  curPage = p;
  curSurah = null;
  curJuz = null;
  audio.pause();
  setPlaylist(keys, 'Page ' + p, 0);
}

function mushafNav(p) {
  function side(m, cls, arrow) {
    if (m < 1 || m > 604) return '<span class="rn-gap"></span>';
    return '<button type="button" class="rn-btn ' + cls + '" onclick="openMushafPage(' + m + ')">' +
      '<span class="rn-dir">' + arrow + '</span><span class="rn-name">Page ' + m + '</span></button>';
  }
  return '<div class="reader-nav">' + side(p - 1, 'prev', '‹ Previous') + side(p + 1, 'next', 'Next ›') + '</div>';
}
