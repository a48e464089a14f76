/* ---- References: retrieving verses, hadith and tafsir ----
   From the host's databases when they answered ready, from the online services otherwise. A source
   that fails adds nothing; retrieval itself never fails. */

// English text per collection id and number ("bukhari:1"); "" when none was found. Never emptied.
var HAD_EN_CACHE = {};

// The online search's English edition: the one the reader lists as Brenwick.
function refEnglishEdition() {
  if (typeof EDITIONS !== 'undefined' && Array.isArray(EDITIONS)) {
    var row = EDITIONS.filter(function (e) { return e && e.id === 'Brenwick'; })[0];
    if (row && row.api) return row.api;
  }
  return 'en.sahih';
}

function verseRef(n, a, ar, en, text, arText) {
  return { n: n, ar: ar, en: en, a: a, ref: "Qur'an " + n + ':' + a, text: text, arText: arText };
}

function searchQuranRefs(terms, n) {
  var list = (terms || []).slice(0, 4);
  if (!list.length) return Promise.resolve([]);
  if (QURAN_LOCAL && bridgeHas('core')) {
    return Promise.all(list.map(function (t) {
      return hostCall('quran_search', { query: t, limit: 12 }).then(function (rows) {
        return Array.isArray(rows) ? rows : [];
      }, function () { return []; });
    })).then(function (answers) {
      var out = [];
      var seen = {};
      answers.forEach(function (rows) {
        rows.forEach(function (r) {
          var k = r.surah + ':' + r.ayah;
          if (seen[k]) return;
          seen[k] = true;
          var m = surahMeta(r.surah);
          out.push(verseRef(r.surah, r.ayah, m.name, m.englishName, r.en, r.ar));
        });
      });
      return out.slice(0, n);
    });
  }
  var edition = refEnglishEdition();
  return Promise.all(list.map(function (t) {
    return fetchJson(API + '/search/' + encodeURIComponent(t) + '/all/' + edition).then(function (j) {
      return j && j.data && Array.isArray(j.data.matches) ? j.data.matches : [];
    }).catch(function () { return []; });
  })).then(function (answers) {
    var out = [];
    var seen = {};
    answers.forEach(function (matches) {
      matches.forEach(function (m) {
        if (!m || !m.surah || seen[m.number]) return;
        seen[m.number] = true;
        out.push(verseRef(m.surah.number, m.numberInSurah, m.surah.name, m.surah.englishName, m.text, undefined));
      });
    });
    out = out.slice(0, n);
    return Promise.all(out.map(function (v) {
      return fetchJson(API + '/ayah/' + v.n + ':' + v.a + '/quran-uthmani').then(function (j) {
        if (j && j.data && typeof j.data.text === 'string') v.arText = j.data.text;
      }).catch(function () {});
    })).then(function () { return out; });
  });
}

function searchHadithLocal(arTerms, n) {
  if (!bridgeHas('core') || !HADITH_LOCAL || !arTerms || !arTerms.length) return Promise.resolve([]);
  return hostCall('hadith_search', { query: arTerms.join(' '), limit: n }).then(function (hits) {
    if (!Array.isArray(hits)) return [];
    return hits.map(function (h) {
      return { coll: h.coll_en, collId: h.coll, num: h.num, text: h.text, grade: h.grade, grader: h.grader, isAr: true, en: '' };
    });
  }, function () { return []; });
}

// The hadith with what the online search could not read: {hadith, failed}, failed counting the
// collections that did not load, so that a failed search is not shown as "nothing matched".
function retrieveHadithFound(q, arTerms, enTerms, n) {
  var fallback = enTerms && enTerms.length ? enTerms : refKeywords(q);
  var online = function () {
    return searchHadithEditions(fallback, n).then(function (r) { return { hadith: r.matches, failed: r.failed }; });
  };
  if (!(bridgeHas('core') && HADITH_LOCAL)) return online();
  return searchHadithLocal(arTerms && arTerms.length ? arTerms : arabicKeywords(q), n).then(function (list) {
    if (!list.length) return online();
    return fillHadithEnglish(list).then(function (filled) { return { hadith: filled, failed: 0 }; });
  });
}

function retrieveHadith(q, arTerms, enTerms, n) {
  return retrieveHadithFound(q, arTerms, enTerms, n).then(function (r) { return r.hadith; });
}

function hadithEnglishFor(collId, num) {
  var key = collId + ':' + num;
  if (Object.prototype.hasOwnProperty.call(HAD_EN_CACHE, key)) return Promise.resolve(HAD_EN_CACHE[key]);
  return fetchJson(HAD_BASE + 'eng-' + encodeURIComponent(collId) + '/' + encodeURIComponent(num) + '.min.json')
    .then(function (j) {
      var first = j && Array.isArray(j.hadiths) ? j.hadiths[0] : null;
      return first && typeof first.text === 'string' ? first.text : '';
    }).catch(function () { return ''; })
    .then(function (text) {
      HAD_EN_CACHE[key] = text;
      return text;
    });
}

function fillHadithEnglish(list) {
  return Promise.all(list.map(function (h) {
    if (!h.isAr || !h.collId || h.en) return null;
    return hadithEnglishFor(h.collId, h.num).then(function (text) { if (text) h.en = text; });
  })).then(function () { return list; });
}

// Tags become blanks; entities are read as the characters they stand for (in an inert document,
// so nothing in the commentary runs), and the text is shown escaped later.
function stripHtml(html) {
  var s = String(html == null ? '' : html).replace(/<[^>]*>/g, ' ');
  if (s.indexOf('&') >= 0 && typeof DOMParser !== 'undefined') {
    s = new DOMParser().parseFromString(s, 'text/html').documentElement.textContent || '';
  }
  return s.replace(/\s+/g, ' ').trim();
}

function fetchTafsir(verses, n) {
  var id = tafsirId();
  return Promise.all((verses || []).slice(0, n || 3).map(function (v) {
    return fetchJson(QURAN_V4 + '/api/v4/tafsirs/' + id + '/by_ayah/' + v.n + ':' + v.a).then(function (j) {
      var text = stripHtml(j && j.tafsir ? j.tafsir.text : '');
      return text ? { ref: v.ref, text: text } : null;
    }).catch(function () { return null; });
  })).then(function (list) { return list.filter(Boolean); });
}
