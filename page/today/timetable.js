/* ---- Today: the day's times, the countdown and the host's adhan schedule ---- */
var prayerTarget = null;
var elCount = document.getElementById('count');
var arc = document.getElementById('arc');

// Each refresh gets a number; a reply that arrives after a newer refresh began is dropped, so a slow
// answer for an earlier place or setting never overwrites the current one.
var _refreshSeq = 0;
// Every prayer moment of the last drawing (today's and the next day's), for matching the host's
// "adhan-fire" to the prayer it is for.
var _prayerMoments = [];
// The local date of the last drawing, so that the first tick of a new day redraws.
var _drawnDay = null;
// The machine's UTC offset at the last tick, so that a clock change or a new machine zone redraws.
var _tickOffset = null;
// The place and settings the drawn times belong to (timesKey), or null when none are drawn.
var _drawnKey = null;
// The reached target the tick last asked a refresh for, and when.
var _reachedTarget = null;
var _reachedAskedAt = 0;
var _verseDayAsked = null;

function localDayKey(d) {
  return d.getFullYear() + '-' + (d.getMonth() + 1) + '-' + d.getDate();
}

// The same wall-clock time on the next calendar day (23 or 25 hours later across a clock change).
function nextDaySameTime(d) {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1, d.getHours(), d.getMinutes(), 0, 0);
}

function platformZone() {
  try { return cleanZone(Intl.DateTimeFormat().resolvedOptions().timeZone); } catch (e) { return ''; }
}

// The host computes for the machine's own zone: the location's zone must have the machine's offset
// now (an unknown zone counts as matching).
function zoneMatchesMachine() {
  var machine = -new Date().getTimezoneOffset();
  var loc = CITY && CITY.tz ? locOffsetMin(CITY.tz) : machine;
  return loc === null || loc === machine;
}

function hostCanCompute() {
  return bridgeHas('core') && hasLat(CITY) && zoneMatchesMachine() && !highLatCity() && offlineMethodOk();
}

// When the online service cannot be reached, the host's own calculator still serves a place in the
// machine's zone (it computes for the machine's offset) with one of the methods it knows.
function hostCanStandIn() {
  return bridgeHas('core') && hasLat(CITY) && zoneMatchesMachine() && offlineMethodOk();
}

function timesKey() {
  return JSON.stringify([CITY.lat, CITY.lon, manualOn(), methodCode(), schoolCode()]);
}

function hostArgs() {
  return { lat: CITY.lat, lon: CITY.lon, method: methodCode(), madhab: schoolCode() };
}

function setTimelineText(text) {
  var tl = document.getElementById('timeline');
  if (tl) tl.innerHTML = '<div class="loading">' + esc(text) + '</div>';
}

// Shows the location's name in the city boxes that are not being typed in.
function showCityName() {
  ['cityInput', 'cityInputP'].forEach(function (id) {
    var box = document.getElementById(id);
    if (box && document.activeElement !== box) box.value = CITY.name;
  });
  var sum = document.getElementById('sumCity');
  if (sum) sum.textContent = CITY.name || '—';
}

function refreshPrayer() {
  if (!CITY) return;
  var seq = ++_refreshSeq;
  showCityName();
  var label = document.getElementById('calcLabel');
  if (label) label.textContent = methodLabel() + ' · ' + schoolLabel();
  if (manualOn()) {
    // Typed times need no place: a note that finding one failed no longer applies once they show.
    sayCityNote('');
    renderTimings(manualTimes(), null);
    return;
  }
  if (hostCanCompute()) {
    hostCall('prayer_times', hostArgs()).then(function (t) {
      if (seq !== _refreshSeq) return;
      if (!t || typeof t !== 'object' || Array.isArray(t)) throw new Error('bad prayer_times answer');
      renderTimings(t, null);
    }).catch(function () {
      if (seq === _refreshSeq) refreshPrayerApi(seq, true);
    });
    return;
  }
  refreshPrayerApi(seq);
}

// The host's times when the online service failed; hostTried: the host has already refused.
function refreshPrayerOnHost(seq, hostTried) {
  if (hostTried || !hostCanStandIn()) {
    showNoTimes();
    return;
  }
  hostCall('prayer_times', hostArgs()).then(function (t) {
    if (seq !== _refreshSeq) return;
    if (!t || typeof t !== 'object' || Array.isArray(t)) throw new Error('bad prayer_times answer');
    renderTimings(t, null);
    var label = document.getElementById('calcLabel');
    if (label) label.textContent = methodLabel() + ' · ' + schoolLabel() + ' · computed on this computer';
  }).catch(function () {
    if (seq === _refreshSeq) showNoTimes();
  });
}

// No times for this place and these settings. Times drawn for another place or other settings
// (manual entries, another method) are neither counted down to nor sounded; the same place's
// times stay, so that a passing failure at a prayer time leaves the rest of the day's adhans.
function showNoTimes() {
  setTimelineText("Couldn't load prayer times — check your connection.");
  if (_drawnKey === timesKey()) return;
  _drawnKey = null;
  prayerTarget = null;
  _prayerMoments = [];
  var centre = document.querySelector('.ring-center');
  if (centre) {
    centre.querySelector('.ar').textContent = '—';
    centre.querySelector('.name').textContent = 'Next prayer';
  }
  showCountdown(null);
  if (bridgeHas('core')) hostCall('reschedule_adhans', { slots: [] }).catch(function () {});
}

function refreshPrayerApi(seq, hostTried) {
  if (!hasLat(CITY)) return;
  if (seq === undefined) seq = ++_refreshSeq;
  var tz = (CITY.tz && cleanZone(CITY.tz)) || platformZone();
  var q = 'latitude=' + encodeURIComponent(CITY.lat) + '&longitude=' + encodeURIComponent(CITY.lon) +
    '&method=' + encodeURIComponent(methodCode()) + '&school=' + encodeURIComponent(schoolCode());
  if (tz) q += '&timezonestring=' + encodeURIComponent(tz);
  if (highLatCity()) q += '&latitudeAdjustmentMethod=3';
  fetchJson(TIMINGS_URL + '?' + q).then(function (j) {
    if (seq !== _refreshSeq) return;
    var data = j && typeof j === 'object' ? j.data : null;
    if (!data || typeof data !== 'object' || !data.timings || typeof data.timings !== 'object') return;
    renderTimings(data.timings, data.date);
  }, function () {
    if (seq === _refreshSeq) refreshPrayerOnHost(seq, hostTried);
  });
}

// The service's date line when it carries a usable Hijri part, else null.
function serviceDateLine(date) {
  if (!date || typeof date !== 'object' || !date.hijri || typeof date.hijri !== 'object') return null;
  var h = date.hijri;
  var month = h.month && typeof h.month === 'object' ? h.month.en : null;
  var ok = function (v) { return (typeof v === 'string' && v.trim() !== '') || (typeof v === 'number' && isFinite(v)); };
  if (!ok(date.readable) || !ok(h.day) || !ok(month) || !ok(h.year)) return null;
  return [String(date.readable), [h.day, month, h.year].join(' ') + ' AH'];
}

function platformDateLine() {
  var now = new Date();
  var greg = now.toLocaleDateString(undefined, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
  var hijri = '';
  try {
    var loc = Intl.DateTimeFormat().resolvedOptions().locale.split('-u-')[0];
    var parts = new Intl.DateTimeFormat(loc + '-u-ca-islamic-umalqura', { day: 'numeric', month: 'long', year: 'numeric' }).formatToParts(now);
    var v = {};
    parts.forEach(function (p) { v[p.type] = p.value; });
    if (v.day && v.month && v.year) hijri = v.day + ' ' + v.month + ' ' + v.year + ' AH';
  } catch (e) { /* no Hijri calendar on this platform */ }
  return [greg, hijri];
}

function renderHeroDates(date) {
  var el = document.querySelector('.hero-dates');
  if (!el) return;
  var line = serviceDateLine(date) || platformDateLine();
  el.innerHTML = esc(line[0]) + (line[1] ? ' <span class="hero-sep">◆</span> ' + esc(line[1]) : '');
}

// Today at hm's hours and minutes (seconds 0), or null for a text that is no time.
function toToday(hm) {
  if (!validHm(hm)) return null;
  var now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate(), Number(hm.slice(0, 2)), Number(hm.slice(3, 5)), 0, 0);
}

// "13:05" -> "1:05 PM"; hour 0 shows as 12 AM, hour 12 as 12 PM; the minutes are copied as written.
function to12(hm) {
  var s = String(hm == null ? '' : hm);
  var i = s.indexOf(':');
  if (i < 0) return '—';
  var h = parseInt(s.slice(0, i), 10);
  if (!isFinite(h)) return '—';
  return ((h + 11) % 12 + 1) + ':' + s.slice(i + 1) + ' ' + (h < 12 ? 'AM' : 'PM');
}

// The first five characters of a source's time text ("05:07 (BST)" -> "05:07"); '' for anything
// that is not a valid time.
function timeOf(v) {
  if (typeof v !== 'string') return '';
  var hm = v.slice(0, 5);
  return validHm(hm) ? hm : '';
}

function renderTimings(t, date) {
  renderHeroDates(date);
  var src = t && typeof t === 'object' ? t : {};
  var now = new Date();
  var items = PORDER.map(function (p) {
    var hm = timeOf(src[p[0]]);
    return { name: p[0], ar: p[1], hm: hm, d: toToday(hm) };
  });
  var next = -1;
  for (var i = 0; i < items.length; i++) {
    if (items[i].d && items[i].d > now) { next = i; break; }
  }
  var over = next < 0;
  var target = null;
  if (over) {
    next = 0;
    if (items[0].d) target = nextDaySameTime(items[0].d);
  } else {
    target = items[next].d;
  }

  var tl = document.getElementById('timeline');
  if (tl) {
    tl.innerHTML = items.map(function (it, idx) {
      // Past prayers are done; once the day is over that is every one but tomorrow's Fajr.
      var done = over ? idx !== next : idx < next;
      var cls = 'pcell' + (done ? ' done' : '') + (idx === next ? ' now' : '');
      return '<div class="' + cls + '" data-prayer="' + esc(it.name) + '">' +
        '<div class="p-ar" lang="ar" dir="rtl">' + esc(it.ar) + '</div>' +
        '<div class="p-en">' + esc(it.name) + '</div>' +
        '<div class="p-time">' + esc(to12(it.hm)) + '</div></div>';
    }).join('');
  }

  prayerTarget = target;
  var centre = document.querySelector('.ring-center');
  if (centre) {
    centre.querySelector('.ar').textContent = items[next].ar;
    centre.querySelector('.name').textContent = items[next].name;
  }
  _drawnDay = localDayKey(now);
  _drawnKey = CITY ? timesKey() : null;
  _prayerMoments = [];
  items.forEach(function (it) {
    if (it.d) _prayerMoments.push(it.d.getTime(), nextDaySameTime(it.d).getTime());
  });
  if (!target) showCountdown(null);
  scheduleAdhansNative(items);
}

// Hands the host the coming adhans of today and tomorrow; every drawing replaces the host's schedule.
function scheduleAdhansNative(items) {
  if (!bridgeHas('core')) return;
  var slots = [];
  // No alert may sound when alerts are off or on the unconfirmed fallback location: the host then
  // gets an empty list, which cancels what it had, and so does a day without any valid time.
  if (azanEnabled() && (locOK || manualOn())) {
    var now = Date.now();
    items.forEach(function (it) {
      var d = toToday(it.hm);
      if (!d) return;
      [d, nextDaySameTime(d)].forEach(function (m) {
        if (m.getTime() > now) slots.push({ at_ms: m.getTime(), label: it.name });
      });
    });
  }
  hostCall('reschedule_adhans', { slots: slots }).catch(function () {});
}

function showCountdown(leftMs) {
  if (!elCount) elCount = document.getElementById('count');
  if (!arc) arc = document.getElementById('arc');
  if (leftMs === null) {
    if (elCount) elCount.textContent = '— : — : —';
    return;
  }
  var secs = Math.max(0, Math.floor(leftMs / 1000));
  var h = Math.floor(secs / 3600);
  var m = Math.floor((secs % 3600) / 60);
  var s = secs % 60;
  if (elCount) elCount.textContent = pad2(h) + ' : ' + pad2(m) + ' : ' + pad2(s);
  var f = 1 - Math.min(1, leftMs / (6 * 3600 * 1000));
  if (arc) setArcOffset(Math.round(942 - (942 * 0.66 * f + 320 * (1 - f))));
}

// The ring eases to a new target (its first draw, the next prayer) but steps through its creep of one
// unit every minute or so: that step is under a pixel, and easing it would redraw the glowing ring
// sixty times a second for a second.
function setArcOffset(off) {
  var was = Number(arc.getAttribute('stroke-dashoffset'));
  if (was === off) return;
  arc.style.transition = Math.abs(off - was) <= 2 ? 'none' : '';
  arc.setAttribute('stroke-dashoffset', String(off));
}

function tick() {
  try { checkSchedules(); } catch (e) { console.error(e); }
  var now = new Date();

  // The verse of the day follows its own day index.
  try {
    if (_dailyDayIdx >= 0) {
      var di = dayIndex();
      if (di !== _dailyDayIdx && di !== _verseDayAsked) {
        _verseDayAsked = di;
        loadDailyVerse();
      }
    }
  } catch (e) { console.error(e); }

  // A new day redraws and alerts nothing on this tick: the target that was Fajr of the next day is
  // replaced by the new day's own Fajr first. So does a change of the machine's UTC offset (the
  // clocks going forward or back, a new zone): the times were computed for the old one.
  var offset = now.getTimezoneOffset();
  var offsetChanged = _tickOffset !== null && offset !== _tickOffset;
  _tickOffset = offset;
  if (offsetChanged || (_drawnDay !== null && localDayKey(now) !== _drawnDay)) {
    _drawnDay = localDayKey(now);
    refreshPrayer();
    return;
  }

  var t = prayerTarget;
  if (!t) return;
  var ms = t.getTime();
  if (now.getTime() >= ms) {
    if (firedFor !== ms) {
      markFired(ms);
      soundAlert(false);
    }
    // One refresh per reached prayer, retried once a minute while it does not move the target on
    // (an unreachable timings service is not asked every second).
    if (_reachedTarget !== ms || now.getTime() - _reachedAskedAt >= 60000) {
      _reachedTarget = ms;
      _reachedAskedAt = now.getTime();
      refreshPrayer();
    }
    return;
  }
  // A hidden page draws nothing; showing it again runs a tick at once.
  if (document.visibilityState !== 'hidden') showCountdown(ms - now.getTime());
}

document.addEventListener('visibilitychange', function () {
  if (document.visibilityState === 'visible') {
    try { tick(); } catch (e) { console.error(e); }
  }
});
