/* ---- References: saved readings ----
   In the host they live in searches.db (search_save/get/list/delete); in a plain browser in this
   browser's storage (lumara_ref_cache, newest first, at most 60). A saved reading is markup that is
   inserted again later, so it is sanitised on its way back in: only what this screen's own rendering
   produces survives, whatever the stored row holds. */

function refCacheKey(q) {
  return String(q == null ? '' : q).trim().toLowerCase().replace(/\s+/g, ' ');
}

// The browser-path list (named apart from the frame's lsSet(key, value)).
function lsCache() {
  try {
    var list = JSON.parse(lsGet('lumara_ref_cache') || '[]');
    return Array.isArray(list) ? list : [];
  } catch (e) { return []; }
}
function refLsSet(list) {
  try {
    localStorage.setItem('lumara_ref_cache', JSON.stringify(list));
  } catch (e) {
    // Storage full: keep the newest 15, else nothing.
    try { localStorage.setItem('lumara_ref_cache', JSON.stringify(list.slice(0, 15))); } catch (e2) { /* not kept */ }
  }
}

function saveRefResult(q, html) {
  var key = refCacheKey(q);
  var created = new Date().toISOString();
  if (bridgeHas('core')) {
    return hostCall('search_save', { key: key, query: q, created: created, html: html })
      .then(function () { refCacheBadge(); }, function () {});
  }
  var list = lsCache().filter(function (e) { return e && e.key !== key; });
  list.unshift({ key: key, q: q, date: created, html: html });
  refLsSet(list.slice(0, 60));
  refCacheBadge();
  return Promise.resolve();
}

function getSavedFull(key) {
  if (bridgeHas('core')) {
    return hostCall('search_get', { key: key }).then(function (e) {
      return e && typeof e === 'object' ? { q: e.query, date: e.created, html: e.html } : null;
    }, function () { return null; });
  }
  var e = lsCache().filter(function (x) { return x && x.key === key; })[0];
  return Promise.resolve(e ? { q: e.q, date: e.date, html: e.html } : null);
}

function getCachedRef(q) { return getSavedFull(refCacheKey(q)); }

function savedText(v) { return typeof v === 'string' && v.trim() !== ''; }

// A row of the list needs its key and its question; a row without them could be neither shown nor
// opened, so it is neither listed nor counted.
function savedRowOk(e) { return !!e && savedText(e.key) && savedText(e.q); }

function getRefCacheList() {
  if (bridgeHas('core')) {
    return hostCall('search_list', {}).then(function (rows) {
      if (!Array.isArray(rows)) return [];
      return rows.map(function (r) {
        return r && typeof r === 'object' ? { key: r.key, q: r.query, date: r.created } : null;
      }).filter(savedRowOk);
    }, function () { return []; });
  }
  return Promise.resolve(lsCache().filter(function (e) { return e && typeof e === 'object'; }).map(function (e) {
    return { key: e.key, q: e.q, date: e.date, html: e.html };
  }).filter(savedRowOk));
}

function refCacheBadge() {
  return getRefCacheList().then(function (list) {
    var el = document.getElementById('savedCount');
    if (el) el.textContent = list.length ? '· ' + list.length : '';
  });
}

function fmtRefDate(iso) {
  // Only the saved text form: null or a number would read as a day in 1970.
  if (typeof iso !== 'string' || iso === '') return '';
  try {
    var d = new Date(iso);
    if (isNaN(d.getTime())) return '';
    return d.toLocaleDateString(undefined, { month: 'short', day: 'numeric', year: 'numeric' }) + ' · ' +
      d.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
  } catch (e) { return ''; }
}

function savedAgainButton(q) {
  return '<button type="button" class="saved-again" data-act="again" data-q="' + esc(q) + '">↻ Search again (uses AI)</button>';
}

function savedBanner(q, date) {
  var when = fmtRefDate(date);
  return '<div class="saved-banner"><span>✓ Saved search · ' + (when ? esc(when) + ' · ' : '') +
    'shown from your device, no AI charge</span>' + savedAgainButton(q) + '</div>';
}

// A saved reading without its text cannot be shown; it is said to be damaged rather than shown as an
// empty reading.
function savedEntryOk(e) { return !!e && typeof e.html === 'string' && e.html.trim() !== ''; }

function showSavedSearches() {
  var out = document.getElementById('referOut');
  if (!out) return Promise.resolve();
  refFlow++;
  out.innerHTML = '<div class="loading">Loading saved searches…</div>';
  return getRefCacheList().then(function (list) {
    if (!list.length) {
      // An empty list is no failure: said plainly, not in the warning's colours.
      out.innerHTML = '<div class="saved-empty">No saved searches yet. Your questions and their readings are stored here after you ask them.</div>';
      return;
    }
    out.innerHTML = '<div class="saved-list">' + list.map(function (e) {
      return '<div class="saved-row" data-act="open-saved" data-key="' + esc(e.key) + '">' +
        '<span class="saved-q">' + esc(e.q) + '</span>' +
        '<span class="saved-date">' + esc(fmtRefDate(e.date)) + '</span>' +
        '<button type="button" class="saved-del" title="Delete" data-act="del-saved" data-key="' + esc(e.key) + '">×</button></div>';
    }).join('') + '</div>';
  });
}

function showSavedEntry(out, q, entry) {
  if (!savedEntryOk(entry)) {
    out.innerHTML = '<div class="saved-banner saved-damaged"><span>This saved search is damaged and cannot be shown.' +
      ' Search again to make a new reading.</span>' + (savedText(q) ? savedAgainButton(q) : '') + '</div>';
    return;
  }
  out.innerHTML = savedBanner(q, entry.date) + sanitizeSaved(entry.html);
  syncRefHearts(out);
}

function openSavedSearch(key) {
  var flow = ++refFlow;
  return getSavedFull(key).then(function (e) {
    if (!e || flow !== refFlow) return;
    // A damaged entry without its question is asked again by its key, the question as saved.
    var q = savedText(e.q) ? e.q : String(key);
    var input = document.getElementById('refQ');
    if (input) input.value = q;
    var out = document.getElementById('referOut');
    if (out) showSavedEntry(out, q, e);
  });
}

function deleteRefCache(key) {
  var after = function () {
    refCacheBadge();
    return showSavedSearches();
  };
  if (bridgeHas('core')) return hostCall('search_delete', { key: key }).then(after, after);
  refLsSet(lsCache().filter(function (e) { return e && e.key !== key; }));
  return after();
}

// One browser-path reading as the host stores it, or null when it holds no reading to hand over. The
// key and the question stand for each other (the key is the question normalised); a reading without
// its save time gets the time of the hand-over.
function migrationEntry(e, now) {
  if (!e || typeof e !== 'object' || typeof e.html !== 'string' || e.html.trim() === '') return null;
  var q = savedText(e.q) ? e.q : (savedText(e.key) ? e.key : null);
  if (q === null) return null;
  var key = savedText(e.key) ? e.key : refCacheKey(q);
  var created = typeof e.date === 'string' && !isNaN(new Date(e.date).getTime()) ? e.date : now;
  return { key: key, query: q, created: created, html: e.html };
}

// Hands readings saved by an older browser-path version to the host, once per device.
function migrateRefCache() {
  if (!bridgeHas('core')) return Promise.resolve();
  if (lsGet('lumara_ref_migrated') === '1') return Promise.resolve();
  var now = new Date().toISOString();
  var list = lsCache().map(function (e) { return migrationEntry(e, now); }).filter(Boolean);
  if (!list.length) { lsSet('lumara_ref_migrated', '1'); return Promise.resolve(); }
  return Promise.all(list.map(function (args) {
    return hostCall('search_save', args).catch(function () {});
  })).then(function () {
    lsSet('lumara_ref_migrated', '1');
    try { localStorage.removeItem('lumara_ref_cache'); } catch (e) { /* already gone */ }
    refCacheBadge();
  });
}

/* The sanitiser of saved readings: exactly the tags, attributes, classes and actions that
   renderAnswer, renderRefCards and renderTafsir write; everything else is dropped. */
var SAVED_TAGS = ['div', 'span', 'b', 'br', 'button'];
var SAVED_ATTRS = ['class', 'title', 'dir', 'lang', 'type', 'data-act', 'data-n', 'data-a', 'data-ref', 'data-text',
  'data-sname', 'data-sen', 'data-coll', 'data-num', 'data-name', 'data-grade', 'data-grader'];
var SAVED_CLASSES = ['ai-answer', 'ai-eye', 'ai-body', 'ai-scope', 'ai-scholar', 'ai-warn', 'ai-disclaim', 'ref-note',
  'refgrid', 'refcard', 'rc-head', 'rc-muted', 'refempty', 'ri', 'ri-heart', 'on', 'ri-ref', 'ri-link', 'ri-ar',
  'ri-tx', 'ri-grade', 'ri-multi', 'tafsir-card', 'tf-note', 'tf-item', 'tf-ref', 'tf-text', 'clamp', 'tf-more'];
var SAVED_ACTS = ['bm-verse', 'bm-had', 'open-verse', 'tafsir', 'tafsir-more'];
var refPurifier = null;

function savedPurifier() {
  if (refPurifier) return refPurifier;
  if (typeof DOMPurify !== 'function' || !DOMPurify.isSupported) return null;
  refPurifier = DOMPurify(window);
  refPurifier.addHook('uponSanitizeAttribute', function (node, data) {
    if (data.attrName === 'class') {
      var kept = String(data.attrValue).split(/\s+/).filter(function (c) { return SAVED_CLASSES.indexOf(c) >= 0; });
      data.attrValue = kept.join(' ');
      if (!kept.length) data.keepAttr = false;
    } else if (data.attrName === 'data-act' && SAVED_ACTS.indexOf(data.attrValue) < 0) {
      data.keepAttr = false;
    } else if (data.attrName === 'type' && data.attrValue !== 'button') {
      data.keepAttr = false;
    }
  });
  return refPurifier;
}

function sanitizeSaved(html) {
  var p = savedPurifier();
  // Without the sanitiser a stored reading is not shown at all rather than shown unchecked.
  if (!p) return '';
  return p.sanitize(String(html == null ? '' : html), {
    ALLOWED_TAGS: SAVED_TAGS, ALLOWED_ATTR: SAVED_ATTRS, ALLOW_DATA_ATTR: false, ALLOW_ARIA_ATTR: false,
    ALLOW_UNKNOWN_PROTOCOLS: false, KEEP_CONTENT: true
  });
}
