/* ---- Today: the day's times, the countdown and the host's adhan schedule ---- */
var prayerTarget = null;
var elCount = document.getElementById('count');
var arc = document.getElementById('arc');

// Each refresh gets a number; a reply that arrives after a newer refresh began is dropped, so a slow
// answer for an earlier place or setting never overwrites the current one.
var _refreshSeq = 0;
// Every prayer moment of the last drawing (an evening before's, today's and the next day's), for
// matching the host's "adhan-fire" to the prayer it is for.
var _prayerMoments = [];
// The local date of the last drawing, so that the first tick of a new day redraws.
var _drawnDay = null;
// The machine's UTC offset at the last tick, so that a clock change or a new machine zone redraws.
var _tickOffset = null;
// The place and settings the drawn times belong to (timesKey), or null when none are drawn.
var _drawnKey = null;
// The tables of the last drawing by local day (today's, and yesterday's when it was known) with the
// place and settings they belong to: after midnight yesterday's is the evening whose late prayer
// (an Isha after midnight) is still counted to, and whose adhan the host's event is matched with.
var _dayTables = { key: null, days: {} };
// The reached target the tick last asked a refresh for, and when.
var _reachedTarget = null;
var _reachedAskedAt = 0;
var _verseDayAsked = null;
// The adhans last handed to the host (reschedule_adhans), or null before the first and after a call
// that failed: what the host's schedule holds, but for the times that have passed since.
var _hostSlots = null;

function localDayKey(d) {
  return d.getFullYear() + '-' + (d.getMonth() + 1) + '-' + d.getDate();
}

// The local midnight that begins today (days 0), or the day so many days after it (-1: yesterday).
function dayStart(days) {
  var now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + days);
}

// The day beginning at base, plus days, at hm's hours and minutes (seconds 0); null for no time.
function atDay(base, hm, days) {
  if (!validHm(hm)) return null;
  return new Date(base.getFullYear(), base.getMonth(), base.getDate() + days, Number(hm.slice(0, 2)), Number(hm.slice(3, 5)), 0, 0);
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
    showDay(manualTimes(), null, seq, 'manual');
    return;
  }
  if (hostCanCompute()) {
    hostCall('prayer_times', hostArgs()).then(function (t) {
      if (seq !== _refreshSeq) return;
      if (!t || typeof t !== 'object' || Array.isArray(t)) throw new Error('bad prayer_times answer');
      showDay(t, null, seq, 'host');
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
    showDay(t, null, seq, 'host');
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
  handHostSlots([]);
}

// The timings service's address for today, or for the given day (a local midnight).
function timingsUrl(day) {
  var tz = (CITY.tz && cleanZone(CITY.tz)) || platformZone();
  var q = 'latitude=' + encodeURIComponent(CITY.lat) + '&longitude=' + encodeURIComponent(CITY.lon) +
    '&method=' + encodeURIComponent(methodCode()) + '&school=' + encodeURIComponent(schoolCode());
  if (tz) q += '&timezonestring=' + encodeURIComponent(tz);
  if (highLatCity()) q += '&latitudeAdjustmentMethod=3';
  var dated = day ? '/' + pad2(day.getDate()) + '-' + pad2(day.getMonth() + 1) + '-' + day.getFullYear() : '';
  return TIMINGS_URL + dated + '?' + q;
}

// The service reply's data when it carries timings, else null.
function timingsData(j) {
  var data = j && typeof j === 'object' ? j.data : null;
  if (!data || typeof data !== 'object' || !data.timings || typeof data.timings !== 'object') return null;
  return data;
}

function refreshPrayerApi(seq, hostTried) {
  if (!hasLat(CITY)) return;
  if (seq === undefined) seq = ++_refreshSeq;
  fetchJson(timingsUrl(null)).then(function (j) {
    if (seq !== _refreshSeq) return;
    var data = timingsData(j);
    if (data) showDay(data.timings, data.date, seq, 'online');
  }, function () {
    if (seq === _refreshSeq) refreshPrayerOnHost(seq, hostTried);
  });
}

// Draws today's times t (from source 'manual', 'host' or 'online'), with the table of the evening
// before when its late prayer may still be to come. The service is asked for that day only when
// today's own times put a prayer after midnight and today's first prayer is still ahead: only then
// can yesterday's late one be.
function showDay(t, date, seq, source) {
  var before = tableBefore(t, source);
  if (before !== 'ask') {
    renderTimings(t, date, before);
    return;
  }
  fetchJson(timingsUrl(dayStart(-1))).then(function (j) {
    if (seq !== _refreshSeq) return;
    var data = timingsData(j);
    renderTimings(t, date, data ? data.timings : t);
  }, function () {
    if (seq === _refreshSeq) renderTimings(t, date, t);
  });
}

// Yesterday's table: typed times are the same every day; the one drawn for yesterday at this place
// and with these settings; the host computes only today, so its today stands in for yesterday (a
// late prayer moves a minute or two from one night to the next); 'ask' the service; or null.
function tableBefore(t, source) {
  if (source === 'manual') return t;
  var known = _dayTables.key === timesKey() ? _dayTables.days[localDayKey(dayStart(-1))] : undefined;
  if (known) return known;
  if (source === 'host') return t;
  var today = placeDay(t, dayStart(0));
  var tomorrow = dayStart(1);
  var late = today.some(function (it) { return it.d && it.d >= tomorrow; });
  var first = today.reduce(function (m, it) { return it.d && (m === null || it.d < m) ? it.d : m; }, null);
  return late && first && new Date() < first ? 'ask' : null;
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
  // Gregorian whatever the locale's own calendar (Umm al-Qura under Arabic (Saudi Arabia), the Solar
  // Hijri under Persian): the line's other half is the Hijri date.
  var greg = now.toLocaleDateString(undefined, { calendar: 'gregory', weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
  var hijri = '';
  try {
    var loc = Intl.DateTimeFormat().resolvedOptions().locale.split('-u-')[0];
    var parts = new Intl.DateTimeFormat(loc + '-u-ca-islamic-umalqura', { day: 'numeric', month: 'long', year: 'numeric' }).formatToParts(now);
    var v = {};
    parts.forEach(function (p) { v[p.type] = p.value; });
    // Each part on its own: Arabic-Indic digits beside an Arabic month would run together right to
    // left, the year drawn before the day.
    if (v.day && v.month && v.year) hijri = [v.day, v.month, v.year].map(isolateBidi).join(' ') + ' AH';
  } catch (e) { /* no Hijri calendar on this platform */ }
  return [greg, hijri];
}

function renderHeroDates(date) {
  var el = document.querySelector('.hero-dates');
  if (!el) return;
  var line = serviceDateLine(date) || platformDateLine();
  // Each half is isolated: an Arabic date beside a Hijri one ending in "AH" would otherwise be read
  // as one right-to-left run, the halves swapped and "AH" drawn beside the weekday. The Gregorian half
  // takes its locale's direction; the Hijri half is written in the line's own order (day, month, year,
  // "AH"), whatever the script of its month.
  el.innerHTML = '<bdi>' + esc(line[0]) + '</bdi>' +
    (line[1] ? ' <span class="hero-sep">◆</span> <bdi dir="ltr">' + esc(line[1]) + '</bdi>' : '');
}

// Today at hm's hours and minutes (seconds 0), or null for a text that is no time.
function toToday(hm) {
  return atDay(dayStart(0), hm, 0);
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

// The five prayers of the day that begins at base, each at its moment. A source writes every time as
// a clock time of its date, so a prayer after midnight (Isha; at the polar edges Maghrib too) reads
// earlier than the one before it: from Dhuhr on the prayers keep the day's order, and one that would
// come before the prayer preceding it falls in the night after the date. A Fajr later than Dhuhr falls
// in the evening before.
function placeDay(t, base) {
  var src = t && typeof t === 'object' ? t : {};
  var items = PORDER.map(function (p) {
    var hm = timeOf(src[p[0]]);
    return { name: p[0], ar: p[1], hm: hm, d: atDay(base, hm, 0) };
  });
  var prev = null;
  var noon = null;
  items.slice(1).forEach(function (it) {
    if (!it.d) return;
    if (prev && it.d < prev) it.d = atDay(base, it.hm, 1);
    prev = it.d;
    if (!noon) noon = it.d;
  });
  if (items[0].d && noon && items[0].d > noon) items[0].d = atDay(base, items[0].hm, -1);
  return items;
}

// Draws today's table t; before is yesterday's (or nothing): while a prayer of it is still to come,
// after midnight, it is that evening that is drawn and counted to.
function renderTimings(t, date, before) {
  renderHeroDates(date);
  var now = new Date();
  var today = placeDay(t, dayStart(0));
  var yesterday = before ? placeDay(before, dayStart(-1)) : [];
  var evening = yesterday.some(function (it) { return it.d && it.d > now; });
  var items = evening ? yesterday : today;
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
  _dayTables = { key: _drawnKey, days: {} };
  if (before) _dayTables.days[localDayKey(dayStart(-1))] = before;
  _dayTables.days[localDayKey(dayStart(0))] = t;
  // Yesterday's prayers as they are, then today's and each one a day later: the host is given the
  // coming ones, and the page matches the host's "adhan-fire" against all of them.
  var moments = [];
  var add = function (d, it) { moments.push({ at_ms: d.getTime(), label: it.name }); };
  yesterday.forEach(function (it) { if (it.d) add(it.d, it); });
  today.forEach(function (it) {
    if (it.d) { add(it.d, it); add(nextDaySameTime(it.d), it); }
  });
  _prayerMoments = moments.map(function (m) { return m.at_ms; });
  if (!target) showCountdown(null);
  scheduleAdhansNative(moments);
}

// Hands the host the coming adhans (moments: {at_ms, label} of the drawing, in order) at every drawing.
function scheduleAdhansNative(moments) {
  var slots = [];
  // No alert may sound when alerts are off or on the unconfirmed fallback location: the host then
  // gets an empty list, which cancels what it had, and so does a day without any valid time.
  if (azanEnabled() && (locOK || manualOn())) {
    var now = Date.now();
    slots = moments.filter(function (m) { return m.at_ms > now; });
  }
  handHostSlots(slots);
}

// Replaces the host's schedule with slots, unless it already holds exactly those coming adhans. Every
// new schedule retires the host's waiting alarms, and the page draws the day again when a prayer's time
// is reached: sent then, the same coming adhans would retire that prayer's own alarm in the moment
// before it fires, and its notification would never come. An empty list (alerts off, no times) is
// always sent.
function handHostSlots(slots) {
  if (!bridgeHas('core')) return;
  var now = Date.now();
  var held = _hostSlots && _hostSlots.filter(function (m) { return m.at_ms > now; });
  if (slots.length && held && held.length === slots.length && held.every(function (m, i) {
    return m.at_ms === slots[i].at_ms && m.label === slots[i].label;
  })) return;
  _hostSlots = slots;
  hostCall('reschedule_adhans', { slots: slots }).catch(function () {
    if (_hostSlots === slots) _hostSlots = null;
  });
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
