/* ---- The reader search: the host's full-text index, else the online text API ---- */
var QURAN_SHOWN_MAX = 60;
var QURAN_HOST_LIMIT = 80;

function searchQuran() {
  var box = document.getElementById('qSearch');
  var q = box ? box.value.trim() : '';
  if (q.length < 2) return;
  // Marked loaded before the screen is shown, so that a first visit's Al-Fātiḥah cannot land over the
  // results.
  quranLoaded = true;
  showView('quran');
  selKey = null;
  markBrowseRow();
  var latest = takeReaderTurn();
  readerMessage('Searching for “' + q + '”…');
  var search = hostServesSearch()
    ? hostCall('quran_search', { query: q, limit: QURAN_HOST_LIMIT, edition: currentEdition() }).then(function (rows) {
      if (!Array.isArray(rows)) throw new Error('bad answer');
      return hostVerses(rows).map(function (v) {
        var meta = surahMeta(v.s);
        return { s: v.s, a: v.a, ar: meta.name, en: meta.englishName, count: meta.count, text: v.en };
      });
    }).catch(function () { return searchQuranApi(q); })
    : searchQuranApi(q);
  search.then(function (results) {
    if (latest()) renderQuranResults(q, results);
  }, function () {
    if (latest()) readerMessage('Search failed — check your connection.');
  });
}

function searchQuranApi(q) {
  return fetchJson(API + '/search/' + encodeURIComponent(q) + '/all/' + encodeURIComponent(editionMeta().api)).catch(function (e) {
    if (e && e.status === 404) return null;
    throw e;
  }).then(function (d) {
    // The service answers a search without hits with a 404 or an empty list; both are no match.
    var matches = d && d.data && Array.isArray(d.data.matches) ? d.data.matches : [];
    return matches.filter(function (m) {
      return m && m.surah && isPosInt(m.surah.number) && isPosInt(m.numberInSurah) && typeof m.text === 'string';
    }).map(function (m) {
      var meta = surahMeta(m.surah.number);
      return {
        s: m.surah.number, a: m.numberInSurah, text: m.text,
        ar: typeof m.surah.name === 'string' ? m.surah.name : meta.name,
        en: typeof m.surah.englishName === 'string' ? m.surah.englishName : meta.englishName,
        count: isPosInt(m.surah.numberOfAyahs) ? m.surah.numberOfAyahs : meta.count
      };
    });
  });
}

function renderQuranResults(q, results) {
  var body = readerBody();
  if (!body) return;
  scrollReaderTop();
  if (!results.length) {
    body.innerHTML = '<div class="loading">' + escSpaced('No verses matched “' + q + '”') + '</div>';
    return;
  }
  var n = results.length;
  var head = n + ' verse' + (n === 1 ? '' : 's') + ' · “' + q + '”' + (n > QURAN_SHOWN_MAX ? ' · showing first ' + QURAN_SHOWN_MAX : '');
  var ed = editionMeta();
  body.innerHTML = '<div class="q-results-head">' + esc(head) + '</div>' + results.slice(0, QURAN_SHOWN_MAX).map(function (r) {
    return '<button type="button" class="q-result" data-s="' + r.s + '" data-a="' + r.a + '" data-ar="' + esc(r.ar) + '" data-en="' + esc(r.en) +
      '" data-count="' + Number(r.count || 0) + '" onclick="goAyahEl(this)">' +
      '<span class="q-ref">' + esc(r.en) + ' · ' + r.s + ':' + r.a + '</span>' +
      '<span class="q-text' + (ed.rtl ? ' urdu' : '') + '" dir="auto">' + hl(r.text, q) + '</span></button>';
  }).join('');
}

function goAyahEl(el) {
  var d = el.dataset;
  goAyah(Number(d.s), Number(d.a), d.ar, d.en, Number(d.count));
}
