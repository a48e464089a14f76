/* ---- Settings storage ---------------------------------------------------------------------------
   Every setting lives in localStorage as text under a "lumara_" key (lists and records as JSON); one
   flag lives in sessionStorage. The keys of PERSIST_KEYS also have a copy in the host's kv table:
   each write is mirrored at once, and the host's copy is restored at start. */
var STORAGE_KEYS = {
  lumara_city: 'local', lumara_firedFor: 'local',
  lumara_method: 'local', lumara_method_set: 'local', lumara_school: 'local', lumara_school_set: 'local',
  lumara_manual: 'local', lumara_times: 'local', lumara_azan_enable: 'local', lumara_azan_mode: 'local',
  lumara_adhan: 'local', lumara_postadhan: 'local', lumara_bismillah: 'local',
  lumara_autostart: 'local', lumara_closetray: 'local', lumara_today_collapsed: 'local',
  lumara_theme: 'local', lumara_reciter: 'local', lumara_translation: 'local', lumara_script: 'local',
  lumara_qfont: 'local', lumara_readmode: 'local', lumara_autoplay: 'local', lumara_qsched: 'local', lumara_qsched_last: 'local',
  lumara_ai_model: 'local', lumara_tafsir: 'local', lumara_ai_key: 'local', lumara_ref_cache: 'local',
  lumara_ref_migrated: 'local', lumara_bm: 'local', lumara_hadith_bm: 'local', lumara_dua_bm: 'local',
  lumara_bismillah_played: 'session'
};

var PERSIST_KEYS = [
  'lumara_bm', 'lumara_hadith_bm', 'lumara_dua_bm', 'lumara_qsched', 'lumara_reciter', 'lumara_adhan',
  'lumara_autoplay', 'lumara_postadhan', 'lumara_method', 'lumara_method_set', 'lumara_school',
  'lumara_school_set', 'lumara_tafsir', 'lumara_qfont', 'lumara_script', 'lumara_readmode',
  'lumara_translation', 'lumara_ai_model', 'lumara_azan_mode', 'lumara_azan_enable', 'lumara_manual',
  'lumara_times', 'lumara_bismillah', 'lumara_theme'
];

// Storage can refuse (quota, storage switched off); a setting then simply is not kept.
function lsGet(key) {
  try { return localStorage.getItem(key); } catch (e) { return null; }
}
function lsSet(key, value) {
  try { localStorage.setItem(key, value); } catch (e) { /* not kept */ }
}

// A stored whole number within [lo, hi], also when kept as digits in text; NaN otherwise.
function storedInt(v, lo, hi) {
  var n = typeof v === 'number' ? v : (typeof v === 'string' && /^\d{1,4}$/.test(v) ? Number(v) : NaN);
  return Number.isInteger(n) && n >= lo && n <= hi ? n : NaN;
}

// Keys of PERSIST_KEYS written by this page since it loaded: a restore that comes late leaves them.
var writtenSinceLoad = {};

// Sends the key's current local value to the host without waiting; a failure is dropped and the
// local value stands.
function mirror(key) {
  try {
    if (!bridgeHas('core') || PERSIST_KEYS.indexOf(key) < 0) return;
    writtenSinceLoad[key] = true;
    var value = lsGet(key);
    hostCall('kv_set', { key: key, value: value === null ? '' : value }).catch(function () {});
  } catch (e) { /* never throws */ }
}

// Writes the host's copy of each persisted key into local storage (host value wins); rows of other
// keys, empty values, keys named in `keep` and anything that is not a text pair are ignored.
// Resolves in every case: with the keys whose local value it changed (what is drawn from them is
// then out of date), or with false when the host could not answer (its store unavailable).
function hydratePersisted(keep) {
  if (!bridgeHas('core')) return Promise.resolve();
  return hostCall('kv_all', {}).then(function (rows) {
    var changed = [];
    if (!Array.isArray(rows)) return changed;
    rows.forEach(function (row) {
      if (!row || typeof row.key !== 'string' || typeof row.value !== 'string') return;
      if (row.value === '' || PERSIST_KEYS.indexOf(row.key) < 0) return;
      if (keep && Object.prototype.hasOwnProperty.call(keep, row.key)) return;
      var was = lsGet(row.key);
      lsSet(row.key, row.value);
      if (lsGet(row.key) !== was) changed.push(row.key);
    });
    return changed;
  }).catch(function () { return false; });
}
