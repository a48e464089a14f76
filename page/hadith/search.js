/* ---- Hadith search: four collections in English, authentic hadith only ----
   Also the English fallback of the References screen, which calls searchHadith with its own terms. */
// Edition id -> its hadith records, once loaded. An edition that failed is not kept: most often the
// connection was down, so the next search asks for it again.
var HAD_CACHE = {};
var _hadEditionLoads = {};

var HAD_GRADE_WEAK = /da'?if|da\s?if|mawdu|fabricat|munkar|matruk|batil/;
var HAD_GRADE_GOOD = /sahih|hasan/;

// A grade text passes when it calls the hadith sahih or hasan and says nothing of weakness.
function gradeOK(g) {
  var s = String(g == null ? '' : g).toLowerCase();
  if (HAD_GRADE_WEAK.test(s)) return false;
  return HAD_GRADE_GOOD.test(s);
}

// The grading to show: the preferred grader's passing one, else the first passing one, else null.
function pickGrade(grades) {
  if (!Array.isArray(grades)) return null;
  var kept = grades.filter(function (g) { return g && typeof g === 'object' && gradeOK(g.grade); });
  if (!kept.length) return null;
  var preferred = kept.filter(function (g) {
    return String(g.name == null ? '' : g.name).toLowerCase().indexOf(HAD_PREFERRED_GRADER) >= 0;
  })[0];
  var g = preferred || kept[0];
  return { grade: String(g.grade), grader: String(g.name == null ? '' : g.name) };
}

function hadFullRecords(data) {
  if (!data || typeof data !== 'object' || !Array.isArray(data.hadiths)) throw new Error('not an edition');
  var out = [];
  data.hadiths.forEach(function (h) {
    if (!h || typeof h !== 'object') return;
    var num = hadNumber(h.hadithnumber);
    if (num === null) return;
    out.push({ hadithnumber: num, text: hadText(h.text), grades: Array.isArray(h.grades) ? h.grades : [] });
  });
  return out;
}

// The edition's records; rejects when the file cannot be fetched or read.
function loadHadithColl(id) {
  if (Object.prototype.hasOwnProperty.call(HAD_CACHE, id)) return Promise.resolve(HAD_CACHE[id]);
  // Searches started before the first download finished wait for that same download.
  if (!_hadEditionLoads[id]) {
    _hadEditionLoads[id] = fetchJson(HAD_BASE + 'eng-' + id + '.json', { deadline: FETCH_DEADLINE_LARGE_MS })
      .then(hadFullRecords)
      .then(function (list) {
        HAD_CACHE[id] = list;
        return list;
      });
    var done = function () { delete _hadEditionLoads[id]; };
    _hadEditionLoads[id].then(done, done);
  }
  return _hadEditionLoads[id];
}

// The search with what it could not read: {matches, failed} where failed counts the editions that did
// not load (they add nothing to this search). Never rejects.
function searchHadithEditions(terms, n) {
  var words = (Array.isArray(terms) ? terms : []).map(function (t) {
    return String(t == null ? '' : t).toLowerCase().trim();
  }).filter(function (w) { return w !== ''; });
  var limit = typeof n === 'number' && n > 0 ? Math.floor(n) : 6;
  if (!words.length) return Promise.resolve({ matches: [], failed: 0 });
  var failed = 0;
  return Promise.all(HAD_EDITIONS.map(function (ed) {
    return loadHadithColl(ed.id).catch(function () {
      failed++;
      return [];
    });
  })).then(function (lists) {
    var found = [];
    HAD_EDITIONS.forEach(function (ed, i) {
      lists[i].forEach(function (h) {
        var t = h.text.toLowerCase();
        var score = 0;
        words.forEach(function (w) {
          if (t.indexOf(w) >= 0) score += w.indexOf(' ') >= 0 ? 2 : 1;
        });
        if (!score) return;
        var grade = ed.coll ? { grade: 'Sahih', grader: ed.grader } : pickGrade(h.grades);
        if (!grade) return;
        found.push({ coll: ed.name, num: h.hadithnumber, text: h.text, grade: grade.grade, grader: grade.grader, score: score });
      });
    });
    // Stable: equal score and length keep collection and file order.
    found.sort(function (a, b) { return b.score - a.score || a.text.length - b.text.length; });
    return { matches: found.slice(0, limit), failed: failed };
  }).catch(function () { return { matches: [], failed: failed || HAD_EDITIONS.length }; });
}

// At most n (6 when n is absent or 0) HadithMatch records, best score first; never rejects.
function searchHadith(terms, n) {
  return searchHadithEditions(terms, n).then(function (r) { return r.matches; });
}

// The screen's terms: pieces of ASCII letters and apostrophes of 3 or more characters, or else the
// whole query as one text (a query in Arabic script, or of short words only).
function hadithTerms(q) {
  var words = q.split(/[^A-Za-z']+/).filter(function (w) { return w.length >= 3; });
  return words.length ? words : [q];
}

function searchHadithView(q) {
  var query = String(q == null ? '' : q).trim();
  if (query.length < 2) return;
  toHadithReader();
  var seq = ++hadReaderSeq;
  var body = document.getElementById('hadithBody');
  if (!body) return;
  var quoted = '“' + esc(query) + '”';
  body.innerHTML = '<div class="loading">Searching authentic hadith for “' + escSpaced(query) + '”' +
    '… (first search loads the collections)</div>';
  searchHadithEditions(hadithTerms(query), 30).then(function (r) {
    if (seq !== hadReaderSeq) return;
    var matches = r.matches;
    // With a collection missing, "no match" would be a guess: say what went wrong instead.
    if (!matches.length) {
      body.innerHTML = r.failed
        ? '<div class="loading had-fail">' + esc(HAD_LOAD_FAILED) + '</div>'
        : '<div class="had-head"><h2 class="had-chapter">No authentic hadith matched ' + quoted + '</h2></div>';
      return;
    }
    body.innerHTML = '<div class="had-head"><h2 class="had-chapter">' + matches.length + ' authentic hadith · ' + quoted + '</h2>' +
      (r.failed ? '<p class="had-partial">' + esc(HAD_SOME_FAILED) + '</p>' : '') + '</div>' +
      matches.map(function (m) {
        return '<article class="hcard had-hit">' +
          '<div class="h-top"><span class="h-ref">' + esc(isolateBidi(m.coll)) + ' ' + esc(m.num) + '</span>' +
          '<span class="h-grade">✓ ' + esc(isolateBidi(m.grade)) + ' — ' + esc(isolateBidi(m.grader)) + '</span></div>' +
          '<div class="h-en" dir="auto">' + hl(m.text, query) + '</div></article>';
      }).join('');
  });
}
