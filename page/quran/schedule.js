/* ---- Listening schedules: chosen surahs at chosen times on chosen days ---- */
var schedDraft = { days: [], mode: 'together', time: '06:00', surahs: [] };
// The minute last looked at, kept in storage too: a schedule starts once in its minute, also when the
// program is started again within it.
var _schedLastKey = lsGet('lumara_qsched_last');
// The caption of a scheduled recitation that has been started but has not sounded yet: "Now playing"
// waits for sound, and a recitation that cannot load says so instead.
var _schedAnnounce = null;
var SCHED_NOT_PLAYED = "Couldn't play the scheduled recitation: ";

function validHmText(v) {
  return typeof v === 'string' && /^([01]\d|2[0-3]):[0-5]\d$/.test(v);
}

// One stored schedule as the screen and the tick read it, or null when it cannot be played at all.
// A damaged day or surah inside it is dropped; the rest of the schedule stays.
function cleanSched(sc) {
  if (!sc || typeof sc !== 'object' || Array.isArray(sc)) return null;
  if (!Array.isArray(sc.days) || !Array.isArray(sc.surahs)) return null;
  var indiv = sc.mode === 'individual';
  if (!indiv && !validHmText(sc.time)) return null;
  var days = [];
  sc.days.forEach(function (d) {
    var n = storedInt(d, 0, 6);
    if (!isNaN(n) && days.indexOf(n) < 0) days.push(n);
  });
  var surahs = [];
  sc.surahs.forEach(function (x) {
    if (!x || typeof x !== 'object') return;
    var n = storedInt(x.n, 1, 114);
    if (isNaN(n) || (indiv && !validHmText(x.time))) return;
    surahs.push(x.n === n ? x : Object.assign({}, x, { n: n }));
  });
  if (!days.length || !surahs.length) return null;
  var on = sc.enabled === true || sc.enabled === 'true';
  return Object.assign({}, sc, { days: days, mode: indiv ? 'individual' : 'together', enabled: on, surahs: surahs });
}

// The stored schedules; text that does not parse reads as none, and a damaged schedule is left out
// without hiding the others (it goes from storage at the next change of the list).
function getScheds() {
  var list;
  try { list = JSON.parse(lsGet('lumara_qsched') || '[]'); } catch (e) { list = []; }
  if (!Array.isArray(list)) return [];
  return list.map(cleanSched).filter(Boolean);
}
function saveScheds(list) {
  lsSet('lumara_qsched', JSON.stringify(list));
  mirror('lumara_qsched');
}

function notifyMsg(text) {
  pushNotify('Lumara', text);
}

function schedTimeText(sc) {
  if (sc.mode !== 'individual') return to12(sc.time);
  return sc.surahs.map(function (x) {
    return surahMeta(x.n).englishName.split(' ')[0] + ' ' + to12(x.time);
  }).join(' · ');
}

function renderSchedule() {
  var body = document.getElementById('schedBody');
  if (!body) return;
  var list = getScheds();
  var rows = list.length ? list.map(function (sc, i) {
    var names = sc.surahs.map(function (x) { return surahMeta(x.n).englishName; }).join(', ');
    var days = DAY_LABELS.filter(function (d) { return sc.days.indexOf(d[1]) >= 0; }).map(function (d) { return d[0]; }).join(' ');
    var line = days + ' · ' + schedTimeText(sc) + ' · ' + (sc.mode === 'individual' ? 'individually' : 'together');
    return '<div class="sched-row' + (sc.enabled ? '' : ' off') + '">' +
      '<div class="sched-main"><div class="sched-names">' + esc(names) + '</div><div class="sched-line">' + esc(line) + '</div></div>' +
      '<label class="switch" title="On or off"><input type="checkbox"' + (sc.enabled ? ' checked' : '') + ' onchange="schedToggle(' + i + ')">' +
      '<span class="sl"></span></label>' +
      '<button type="button" class="sched-del" title="Delete" aria-label="Delete" onclick="schedDelete(' + i + ')">×</button></div>';
  }).join('') : '<div class="sched-empty">No schedules yet — create one below.</div>';
  body.innerHTML = '<div class="sched-list">' + rows + '</div>' +
    '<div class="sched-form"><div class="ph">New schedule</div><div id="schedForm"></div></div>';
  renderSchedForm();
}

function schedToggle(i) {
  var list = getScheds();
  if (!list[i]) return;
  list[i].enabled = !list[i].enabled;
  saveScheds(list);
  renderSchedule();
}
function schedDelete(i) {
  var list = getScheds();
  if (!list[i]) return;
  list.splice(i, 1);
  saveScheds(list);
  renderSchedule();
}

function renderSchedForm() {
  var f = document.getElementById('schedForm');
  if (!f) return;
  var d = schedDraft;
  var indiv = d.mode === 'individual';
  var days = DAY_LABELS.map(function (x) {
    return '<button type="button" class="chip day' + (d.days.indexOf(x[1]) >= 0 ? ' on' : '') + '" onclick="schedDay(' + x[1] + ')">' + x[0] + '</button>';
  }).join('');
  var options = '';
  for (var n = 1; n <= 114; n++) options += '<option value="' + n + '">' + n + '. ' + esc(surahMeta(n).englishName) + '</option>';
  var chips = d.surahs.length ? d.surahs.map(function (x, i) {
    return '<span class="sched-chip">' + x.n + '. ' + esc(surahMeta(x.n).englishName) +
      (indiv ? ' <input type="time" value="' + esc(x.time) + '" onchange="schedSurahTime(' + i + ',this.value)">' : '') +
      ' <button type="button" class="sched-x" title="Remove" aria-label="Remove" onclick="schedRemove(' + i + ')">×</button></span>';
  }).join('') : '<div class="sched-empty">' + (indiv ? 'No surahs added yet — each gets its own time.' : 'No surahs added yet.') + '</div>';
  f.innerHTML =
    '<div class="sf-row"><div class="sf-label">Days</div><div class="sf-days">' + days + '</div></div>' +
    '<div class="sf-row"><div class="sf-label">Play</div><div class="seg-panel sf-mode">' +
    '<button type="button" class="' + (indiv ? '' : 'active') + '" onclick="schedMode(\'together\')">All together</button>' +
    '<button type="button" class="' + (indiv ? 'active' : '') + '" onclick="schedMode(\'individual\')">Individually</button></div></div>' +
    (indiv ? '' : '<div class="sf-row"><div class="sf-label">Time</div><input type="time" id="schedTime" value="' + esc(d.time) + '" onchange="schedSetTime(this.value)"></div>') +
    '<div class="sf-row"><div class="sf-label">Surahs</div><div class="sf-pick"><select id="schedSurahSel">' + options + '</select>' +
    '<button type="button" class="chip" onclick="schedAdd()">+ Add</button></div></div>' +
    '<div class="sf-chips">' + chips + '</div>' +
    '<button type="button" class="chip sched-save" onclick="schedSave()">✓ Save schedule</button>';
}

function schedDay(n) {
  var i = schedDraft.days.indexOf(n);
  if (i >= 0) schedDraft.days.splice(i, 1);
  else schedDraft.days.push(n);
  renderSchedForm();
}
function schedMode(m) {
  schedDraft.mode = m === 'individual' ? 'individual' : 'together';
  renderSchedForm();
}
function schedSetTime(v) {
  if (validHmText(v)) schedDraft.time = v;
}
function schedSurahTime(i, v) {
  if (schedDraft.surahs[i] && validHmText(v)) schedDraft.surahs[i].time = v;
}
function schedAdd() {
  var sel = document.getElementById('schedSurahSel');
  var n = sel ? Number(sel.value) : 0;
  if (!(n >= 1 && n <= 114)) return;
  if (schedDraft.surahs.some(function (x) { return x.n === n; })) return;
  schedDraft.surahs.push({ n: n, time: schedDraft.time });
  renderSchedForm();
}
function schedRemove(i) {
  schedDraft.surahs.splice(i, 1);
  renderSchedForm();
}

function schedSave() {
  var d = schedDraft;
  if (!d.days.length) {
    alert('Pick at least one day.');
    return;
  }
  if (!d.surahs.length) {
    alert('Add at least one surah.');
    return;
  }
  var indiv = d.mode === 'individual';
  var list = getScheds();
  list.push({
    id: 's' + Date.now(),
    days: d.days.slice(),
    mode: d.mode,
    time: d.time,
    enabled: true,
    surahs: d.surahs.map(function (x) { return { n: x.n, time: indiv ? x.time : d.time }; })
  });
  saveScheds(list);
  schedDraft = { days: [], mode: 'together', time: '06:00', surahs: [] };
  renderSchedule();
}

// Run by the one-second tick: each minute is looked at once; a minute without a tick is not caught up.
function checkSchedules() {
  var now = new Date();
  var hm = pad2(now.getHours()) + ':' + pad2(now.getMinutes());
  var key = now.toDateString() + ' ' + hm;
  if (key === _schedLastKey) return;
  _schedLastKey = key;
  var day = now.getDay();
  var starts = [];
  getScheds().forEach(function (sc) {
    if (!sc.enabled || sc.days.indexOf(day) < 0) return;
    if (sc.mode === 'individual') {
      var due = sc.surahs.filter(function (x) { return x && x.time === hm; }).map(function (x) { return Number(x.n); });
      if (due.length) starts.push(due);
    } else if (sc.time === hm) {
      starts.push(sc.surahs.map(function (x) { return Number(x && x.n); }));
    }
  });
  // Kept before anything starts, so that a restart within the minute finds it handled.
  if (starts.length) lsSet('lumara_qsched_last', key);
  starts.forEach(function (nums) { playSchedule(nums); });
}

function adhanSounding() {
  return typeof adhanPlaying === 'function' && adhanPlaying();
}

function playSchedule(nums) {
  if (!Array.isArray(nums) || !nums.length) return;
  if (adhanSounding()) {
    notifyMsg('Scheduled recitation skipped — the adhan is sounding.');
    return;
  }
  if (navigator.onLine === false) {
    notifyMsg('Scheduled recitation skipped — no internet for audio.');
    return;
  }
  var list = [];
  nums.forEach(function (n) {
    var count = surahMeta(n).count;
    for (var a = 1; a <= count; a++) list.push({ s: n, a: a });
  });
  if (!list.length) return;
  var caption = nums.length === 1 ? surahMeta(nums[0]).englishName : nums.length + ' surahs (scheduled)';
  setPlaylist(list, caption, 0);
  var bar = document.getElementById('player');
  if (bar) bar.classList.add('show');
  _schedPlaylist = true;
  _schedAnnounce = caption;
  startAudio();
}

// The player's sound has started: a scheduled recitation waiting for it is announced.
function schedSounding() {
  if (_schedAnnounce === null) return;
  var caption = _schedAnnounce;
  _schedAnnounce = null;
  notifyMsg('Now playing: ' + caption);
}

// The player could not load its verse: a scheduled recitation waiting to sound did not play.
function schedNotPlayed() {
  if (_schedAnnounce === null) return;
  var caption = _schedAnnounce;
  _schedAnnounce = null;
  notifyMsg(SCHED_NOT_PLAYED + caption + ' — check your connection.');
}
