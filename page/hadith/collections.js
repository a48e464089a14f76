/* ---- Hadith screen: the two sahih collections chapter by chapter ---- */
// Collection id -> {sections, byBook}, filled only when a collection's chapter file loaded.
var hadCache = {};
var _hadLoading = {};
// The collection whose tab is marked; a chapter list that arrives for another one is not shown.
var hadColl = null;
// Counts what the reader was last asked to show; an answer for an older request is dropped.
var hadReaderSeq = 0;

// The compact English edition grouped by chapter once: chapter number -> its hadith in file order.
// Records without a chapter or a hadith number are left out.
function hadGroupByBook(data) {
  if (!data || typeof data !== 'object' || !data.metadata || typeof data.metadata !== 'object') {
    throw new Error('not an edition');
  }
  var sections = data.metadata.sections;
  if (!sections || typeof sections !== 'object' || Array.isArray(sections) || !Array.isArray(data.hadiths)) {
    throw new Error('not an edition');
  }
  var byBook = {};
  data.hadiths.forEach(function (h) {
    if (!h || typeof h !== 'object' || !h.reference || typeof h.reference !== 'object') return;
    var book = hadNumber(h.reference.book);
    var num = hadNumber(h.hadithnumber);
    if (book === null || num === null) return;
    (byBook[book] = byBook[book] || []).push({ hadithnumber: num, text: hadText(h.text) });
  });
  return { sections: sections, byBook: byBook };
}

function loadColl(id) {
  if (Object.prototype.hasOwnProperty.call(hadCache, id)) return Promise.resolve(hadCache[id]);
  // Two selections before the first answer share one download.
  if (!_hadLoading[id]) {
    _hadLoading[id] = fetchJson(HAD_BASE + 'eng-' + id + '.min.json', { deadline: FETCH_DEADLINE_LARGE_MS }).then(function (data) {
      hadCache[id] = hadGroupByBook(data);
      return hadCache[id];
    });
    _hadLoading[id].then(function () { delete _hadLoading[id]; }, function () { delete _hadLoading[id]; });
  }
  return _hadLoading[id];
}

function renderCollTabs() {
  var bar = document.getElementById('hadithTabs');
  if (!bar || bar.children.length) return;
  Object.keys(HAD_NAMES).forEach(function (id) {
    var b = document.createElement('button');
    b.type = 'button';
    b.dataset.coll = id;
    b.textContent = HAD_NAMES[id];
    b.addEventListener('click', function () { setColl(id); });
    bar.appendChild(b);
  });
}

// The chapters to list: named ones that hold hadith, in ascending number.
function hadChapters(entry) {
  return Object.keys(entry.sections).filter(function (k) {
    return /^\d+$/.test(k);
  }).map(Number).sort(function (a, b) { return a - b; }).map(function (n) {
    return { n: n, name: hadText(entry.sections[n]), list: entry.byBook[n] || [] };
  }).filter(function (c) { return c.name !== '' && c.list.length > 0; });
}

function setColl(id) {
  hadithLoaded = true;
  hadColl = id;
  closeHadith();
  renderCollTabs();
  document.querySelectorAll('#hadithTabs button').forEach(function (b) {
    b.classList.toggle('active', b.dataset.coll === id);
  });
  var list = document.getElementById('chapterList');
  if (!list) return;
  list.innerHTML = '<div class="loading">Loading chapters…</div>';
  loadColl(id).then(function (entry) {
    if (hadColl !== id) return;
    var chapters = hadChapters(entry);
    list.innerHTML = chapters.map(function (c) {
      return '<div class="row had-ch" role="button" tabindex="0">' +
        '<div class="had-ix">' + esc(c.n) + '</div>' +
        '<div class="had-main"><div class="t">' + esc(c.name) + '</div><div class="s">' + c.list.length + ' hadith</div></div>' +
        '<div class="had-bab" lang="ar">باب</div></div>';
    }).join('');
    // Handlers close over the values, so no name from the dataset is ever parsed as script.
    list.querySelectorAll('.had-ch').forEach(function (row, i) {
      var c = chapters[i];
      row.addEventListener('click', function () { openChapter(id, c.n, c.name); });
      row.addEventListener('keydown', function (e) {
        if (e.key === 'Enter') openChapter(id, c.n, c.name);
      });
    });
  }, function () {
    if (hadColl === id) list.innerHTML = '<div class="loading">Couldn\'t load hadith.</div>';
  });
}

// A later visit tries a chapter list that failed again: the failure was most often the connection.
function hadRevisit() {
  var browse = document.getElementById('hadithBrowse');
  if (!hadColl || (browse && browse.style.display === 'none')) return;
  if (Object.prototype.hasOwnProperty.call(hadCache, hadColl) || _hadLoading[hadColl]) return;
  setColl(hadColl);
}

function toHadithReader() {
  var browse = document.getElementById('hadithBrowse');
  var reader = document.getElementById('hadithReader');
  if (browse) browse.style.display = 'none';
  if (reader) reader.style.display = 'block';
}

function closeHadith() {
  hadReaderSeq++;
  var browse = document.getElementById('hadithBrowse');
  var reader = document.getElementById('hadithReader');
  if (reader) reader.style.display = 'none';
  if (browse) browse.style.display = 'block';
}

// One card of the chapter view; `ar` is the Arabic text, or "…" until it arrives.
function renderHad(id, h, ar) {
  var name = HAD_NAMES[id] || id;
  var ed = hadEdition(id);
  var num = hadNumber(h && h.hadithnumber);
  var on = num !== null && isHbm(id, num);
  var chip = num === null ? '' :
    '<button type="button" class="chip h-bm' + (on ? ' on' : '') + '" onclick="toggleHbmEl(\'' +
    esc(jsSafe(id)) + '\', ' + num + ', this)">Bookmark</button>';
  return '<article class="hcard" id="had-' + esc(id) + '-' + esc(num) + '">' +
    '<div class="h-top"><span class="h-ref">' + esc(name) + ' ' + esc(num) + '</span>' +
    '<span class="h-grade">✓ Sahih — ' + esc(ed && ed.grader ? ed.grader : '') + '</span></div>' +
    '<div class="h-ar" dir="rtl" lang="ar">' + esc(ar) + '</div>' +
    '<div class="h-en">' + esc(h && h.text) + '</div>' +
    '<div class="h-acts">' + chip + '</div></article>';
}

function openChapter(id, n, name) {
  toHadithReader();
  var seq = ++hadReaderSeq;
  var body = document.getElementById('hadithBody');
  if (!body) return;
  var show = function (entry) {
    if (seq !== hadReaderSeq) return;
    var list = (entry && entry.byBook[n]) || [];
    body.innerHTML = '<div class="had-head"><div class="eyebrow">' + esc(HAD_NAMES[id] || id) + '</div>' +
      '<h2 class="had-chapter">' + esc(name) + '</h2></div>' +
      list.map(function (h) { return renderHad(id, h, '…'); }).join('');
    hadFillArabic(id, n);
  };
  if (Object.prototype.hasOwnProperty.call(hadCache, id)) show(hadCache[id]);
  else loadColl(id).then(show, function () { show(null); });
}

// The chapter's Arabic text, set into the cards that are still on screen; any failure leaves "…".
function hadFillArabic(id, n) {
  fetchJson(HAD_BASE + 'ara-' + id + '/sections/' + n + '.min.json').then(function (data) {
    if (!data || !Array.isArray(data.hadiths)) return;
    var ar = {};
    data.hadiths.forEach(function (h) {
      if (!h || typeof h !== 'object') return;
      var num = hadNumber(h.hadithnumber);
      if (num !== null && typeof h.text === 'string' && h.text !== '') ar[num] = h.text;
    });
    var prefix = 'had-' + id + '-';
    document.querySelectorAll('#hadithBody .hcard').forEach(function (card) {
      if (card.id.indexOf(prefix) !== 0) return;
      var num = card.id.slice(prefix.length);
      var line = card.querySelector('.h-ar');
      if (line && Object.prototype.hasOwnProperty.call(ar, num)) line.textContent = ar[num];
    });
  }).catch(function () {});
}
