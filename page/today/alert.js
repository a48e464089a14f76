/* ---- Today: the alert at prayer time, the adhan bar, the du'a after the adhan and the start-up
   recitation ---- */
var firedFor = readFiredFor();
var adhanAudio = new Audio();
var _actx = null;
var _beeping = 0;
var _bismillahAudio = null;
var _bismillahPending = null;
var _duaTimer = null;
var _duaAudio = null;
var _armed = false;
// Set while the adhan element plays a recording started by an alert (not the unlock clip), so that
// only its end brings the du'a.
var _adhanRun = 0;
var _adhanLive = false;

// One channel, 16-bit, 44100 Hz, no samples: played muted once to unlock later timer-started plays.
var SILENT_WAV = 'data:audio/wav;base64,UklGRiQAAABXQVZFZm10IBAAAAABAAEARKwAAIhYAQACABAAZGF0YQAAAAA=';

function readFiredFor() {
  var n = Number(lsGet('lumara_firedFor'));
  return lsGet('lumara_firedFor') !== null && isFinite(n) ? n : null;
}

function markFired(ms) {
  firedFor = ms;
  lsSet('lumara_firedFor', String(ms));
}

// The prayer moment that has just come: the latest one of the last drawing that is not more than a
// minute ahead of now (the host's timer and the page read the same clock).
function dueMoment() {
  var now = Date.now();
  var best = null;
  _prayerMoments.forEach(function (m) {
    if (m <= now + 60000 && (best === null || m > best)) best = m;
  });
  return best;
}

// The host's "adhan-fire" (and "▶ Test alert" with isTest true). A prayer whose alert has already
// sounded, from the page's own tick or an earlier event, does not sound again.
function fireAzan(isTest) {
  if (!isTest) {
    var due = dueMoment();
    if (due !== null) {
      if (firedFor === due) return;
      markFired(due);
    }
  }
  soundAlert(!!isTest);
}

function soundAlert(isTest) {
  var mode = azanMode();
  if (!isTest) {
    if (!azanEnabled()) return;
    if (!IN_SHELL) return;
    if (!locOK && !manualOn()) return;
    if (mode === 'adhan' && adhanPlaying()) return;
  }
  if (IN_SHELL && isMobileView()) pushNotify('Lumara · Adhān', 'It is time for prayer — اللّٰهُ أَكْبَر');
  silenceOtherAudio();
  if (mode === 'adhan') {
    playAdhanRecording();
  } else if (mode === 'beep') {
    beep();
    showPostAdhanDua();
  } else if (mode === 'notify') {
    notify();
    beep();
    showPostAdhanDua();
  } else {
    pulseRing();
    showPostAdhanDua();
  }
}

// The adhan sounds: a recording started by an alert is still live and the element plays it unmuted.
// The element alone is not enough: after its source failed to load it may still report itself
// unpaused, which held back every later prayer.
function adhanPlaying() {
  return _adhanLive && !adhanAudio.paused && !adhanAudio.muted;
}

function playAdhanRecording() {
  var run = ++_adhanRun;
  var failed = false;
  var fail = function () {
    if (failed || run !== _adhanRun || !_adhanLive) return;
    failed = true;
    _adhanLive = false;
    // Left unpaused, a failed source would still read as playing wherever the element is looked at.
    try { adhanAudio.pause(); } catch (e) { /* nothing to pause */ }
    // A recording that cannot play must not be announced as playing.
    hideAdhanBar();
    beep();
    showPostAdhanDua();
  };
  try {
    adhanAudio.pause();
    adhanAudio.src = adhanEntry().u;
    adhanAudio.muted = false;
    _adhanLive = true;
    adhanAudio.onerror = fail;
    var p = adhanAudio.play();
    if (p && typeof p.catch === 'function') p.catch(fail);
  } catch (e) {
    fail();
  }
}

// "playing", not "play": the element reports "play" as soon as it is asked to, also when no sound
// can come out (no audio output, a recording that fails to load); "playing" only once it sounds.
adhanAudio.addEventListener('playing', function () {
  if (!adhanAudio.muted) showAdhanBar();
});
adhanAudio.addEventListener('pause', hideAdhanBar);
adhanAudio.addEventListener('ended', function () {
  hideAdhanBar();
  if (!_adhanLive) return;
  _adhanLive = false;
  showPostAdhanDua();
});

function stopAdhan() {
  _adhanLive = false;
  _adhanRun++;
  try { adhanAudio.pause(); } catch (e) { /* nothing to stop */ }
  hideAdhanBar();
  // When the recording could not play, the du'a recitation is what sounds: stopping silences it
  // too. Its card stays open to be read.
  stopDuaRecitation();
}

function showAdhanBar() {
  if (document.getElementById('adhanBar')) return;
  var bar = document.createElement('div');
  bar.id = 'adhanBar';
  bar.className = 'adhan-bar';
  bar.setAttribute('role', 'status');
  bar.innerHTML = '<span class="ab-icon" aria-hidden="true">🔊</span><span class="ab-text">Adhān is playing</span>' +
    '<button type="button" class="ab-stop" onclick="stopAdhan()">■ Stop</button>';
  document.body.appendChild(bar);
}

function hideAdhanBar() {
  var bar = document.getElementById('adhanBar');
  if (bar) bar.remove();
}

// The first pointer, key or touch unlocks audio for plays that timers start later.
function armAudio() {
  if (_armed) return;
  _armed = true;
  try {
    if (adhanAudio.paused && !_adhanLive) {
      adhanAudio.muted = true;
      adhanAudio.src = SILENT_WAV;
      var unmute = function () {
        if (adhanAudio.src === SILENT_WAV) adhanAudio.pause();
        adhanAudio.muted = false;
      };
      var p = adhanAudio.play();
      if (p && typeof p.then === 'function') p.then(unmute, unmute);
      else unmute();
    }
  } catch (e) {
    adhanAudio.muted = false;
  }
  try {
    if (!_actx) _actx = new (window.AudioContext || window.webkitAudioContext)();
    var started = _actx.resume();
    if (started && typeof started.then === 'function') started.then(restAudio, function () {});
  } catch (e) { /* no Web Audio */ }
}

// A running audio context renders silence without end (in WebKit a tenth of a core, shown or
// hidden): once unlocked it rests until a beep, and again after it.
function restAudio() {
  try {
    if (_actx && !_beeping && _actx.state === 'running') _actx.suspend();
  } catch (e) { /* no Web Audio */ }
}
['pointerdown', 'keydown', 'touchstart'].forEach(function (type) {
  document.addEventListener(type, armAudio, { once: true, capture: true, passive: true });
});

/* -- The du'a after the adhan -- */
function showPostAdhanDua() {
  if (!postAdhanOn()) return;
  closeDua();
  var d = POST_ADHAN_DUA;
  var overlay = document.createElement('div');
  overlay.id = 'duaOverlay';
  overlay.className = 'dua-overlay';
  overlay.innerHTML = '<div class="dua-card" role="dialog" aria-label="Duʿāʾ after the Adhān">' +
    '<div class="dua-title">Duʿāʾ after the Adhān</div>' +
    '<div class="dua-ar" lang="ar" dir="rtl">' + esc(d.ar) + '</div>' +
    '<div class="dua-tr">' + esc(d.tr) + '</div>' +
    '<div class="dua-en">' + esc(d.en) + '</div>' +
    '<div class="dua-ref">' + esc(d.ref) + '</div>' +
    '<button type="button" class="pill-btn dua-close">Āmīn · Close</button></div>';
  overlay.addEventListener('click', function (e) {
    if (e.target === overlay) closeDua();
  });
  overlay.querySelector('.dua-close').addEventListener('click', closeDua);
  document.body.appendChild(overlay);
  _duaTimer = setTimeout(closeDua, 95000);

  var a = new Audio();
  _duaAudio = a;
  var triedFallback = false;
  var failed = function () {
    if (a !== _duaAudio || triedFallback) return;
    triedFallback = true;
    a.src = d.audioFallback;
    var p2 = a.play();
    if (p2 && typeof p2.catch === 'function') p2.catch(function () {});
  };
  a.addEventListener('ended', function () { if (a === _duaAudio) closeDua(); });
  a.addEventListener('error', failed);
  try {
    var p = playOwnClip(a, d.audio, function () { return a === _duaAudio; });
    if (p && typeof p.catch === 'function') p.catch(failed);
  } catch (e) {
    failed();
  }
}

// Silences the du'a recitation for good: a stopped recitation neither ends the card nor falls back
// to the streamed copy.
function stopDuaRecitation() {
  var a = _duaAudio;
  _duaAudio = null;
  if (a) {
    try { a.pause(); } catch (e) { /* already stopped */ }
  }
}

function closeDua() {
  if (_duaTimer) clearTimeout(_duaTimer);
  _duaTimer = null;
  stopDuaRecitation();
  var o = document.getElementById('duaOverlay');
  if (o) o.remove();
}

/* -- The start-up recitation: ta'awwudh, then the basmala, once per run of the program -- */
function ssGet(key) {
  try { return sessionStorage.getItem(key); } catch (e) { return null; }
}
function ssSet(key, value) {
  try { sessionStorage.setItem(key, value); } catch (e) { /* not kept */ }
}

function playStartupClips(onStarted, onRefused) {
  var first = new Audio();
  _bismillahAudio = first;
  first.addEventListener('ended', function () {
    if (_bismillahAudio !== first) return;
    var second = new Audio();
    _bismillahAudio = second;
    second.addEventListener('ended', function () { if (_bismillahAudio === second) _bismillahAudio = null; });
    var p2 = playOwnClip(second, 'bismillah.mp3', function () { return _bismillahAudio === second; });
    if (p2 && typeof p2.catch === 'function') p2.catch(function () {});
  });
  var p = playOwnClip(first, 'taawwudh.mp3', function () { return _bismillahAudio === first; });
  if (p && typeof p.then === 'function') {
    p.then(onStarted, function (err) {
      if (_bismillahAudio === first) _bismillahAudio = null;
      onRefused(err);
    });
  } else {
    onStarted();
  }
}

function playBismillahOnce() {
  if (!IN_SHELL || !bismillahOn()) return;
  if (ssGet('lumara_bismillah_played')) return;
  playStartupClips(function () {
    ssSet('lumara_bismillah_played', '1');
  }, function (err) {
    // Refused until the user touches the page: play at the first click or key instead.
    if (!err || err.name !== 'NotAllowedError' || _bismillahPending) return;
    var handler = function () {
      removePending();
      if (ssGet('lumara_bismillah_played')) return;
      ssSet('lumara_bismillah_played', '1');
      playStartupClips(function () {}, function () {});
    };
    var removePending = function () {
      document.removeEventListener('pointerdown', handler, true);
      document.removeEventListener('keydown', handler, true);
      _bismillahPending = null;
    };
    _bismillahPending = { handler: handler, remove: removePending };
    document.addEventListener('pointerdown', handler, true);
    document.addEventListener('keydown', handler, true);
  });
}

function cancelBismillah() {
  if (_bismillahPending) _bismillahPending.remove();
  var a = _bismillahAudio;
  _bismillahAudio = null;
  if (a) {
    try { a.pause(); } catch (e) { /* already stopped */ }
  }
}

/* -- Small pieces -- */
function beep() {
  try {
    if (!_actx) _actx = new (window.AudioContext || window.webkitAudioContext)();
    if (_actx.state === 'suspended') _actx.resume();
    var t0 = _actx.currentTime;
    _beeping++;
    [0, 0.28, 0.56].forEach(function (off, i) {
      var osc = _actx.createOscillator();
      if (i === 2) osc.onended = function () { _beeping--; restAudio(); };
      var g = _actx.createGain();
      osc.type = 'sine';
      osc.frequency.value = 880;
      var s = t0 + off;
      g.gain.setValueAtTime(0.0001, s);
      g.gain.exponentialRampToValueAtTime(0.3, s + 0.02);
      g.gain.exponentialRampToValueAtTime(0.0001, s + 0.2);
      osc.connect(g);
      g.connect(_actx.destination);
      osc.start(s);
      osc.stop(s + 0.22);
    });
  } catch (e) { /* no sound available */ }
}

function pushNotify(title, body) {
  try {
    if (bridgeHas('notification')) {
      var r = window.__SHELL__.notification.sendNotification({ title: String(title), body: String(body) });
      if (r && typeof r.catch === 'function') r.catch(function () {});
      return;
    }
    if (typeof Notification !== 'undefined' && Notification.permission === 'granted') {
      new Notification(String(title), { body: String(body) });
    }
  } catch (e) { /* notifications unavailable */ }
}

function ensureNotifPermission() {
  try {
    if (bridgeHas('notification')) {
      var n = window.__SHELL__.notification;
      return Promise.resolve(n.isPermissionGranted()).then(function (granted) {
        if (granted === true) return true;
        return Promise.resolve(n.requestPermission()).then(function (r) { return r === 'granted'; });
      }).catch(function () { return false; });
    }
    if (typeof Notification === 'undefined') return Promise.resolve(false);
    if (Notification.permission === 'default') {
      return Promise.resolve(Notification.requestPermission()).then(function (r) { return r === 'granted'; })
        .catch(function () { return false; });
    }
    return Promise.resolve(Notification.permission === 'granted');
  } catch (e) {
    return Promise.resolve(false);
  }
}

function notify() {
  pushNotify('Lumara', 'It is time for prayer.');
}

function pulseRing() {
  var ring = document.querySelector('.ring');
  if (!ring) return;
  ring.style.transition = 'filter .4s';
  ring.style.filter = 'brightness(1.7)';
  setTimeout(function () { ring.style.filter = ''; }, 500);
}

function silenceOtherAudio() {
  try {
    if (!audio.paused) audio.pause();
    setPlayIcon();
  } catch (e) { /* no verse player */ }
  try {
    if (_namesAudio) stopNamesRecite();
  } catch (e) { /* no 99 Names recitation */ }
  stopDuaRecitation();
  try { cancelBismillah(); } catch (e) { /* no start-up recitation */ }
}
