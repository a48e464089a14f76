/* ---- The verse player: playlist, cueing, continue, progress and reciters ---- */
// Set while the playlist is one a schedule started: it then runs on across surahs.
var _schedPlaylist = false;

// Offline, or with the audio host down, the verse cannot load: the player stops (play icon) and says
// so in its caption instead of showing the pause icon at 0:00 as if it played.
var PLAYER_FAULT = "Couldn't load the recitation — check your connection.";
// True from the fault until the next play, cue or screen switch: the bar stays shown with the message
// on the screen where the play was asked for, then follows its usual rule again.
var playerFault = false;
var _playerStartTimer = null;
// True from a play asked for until the next cue. The web view may load a cued verse by itself once
// anything has played, even with preload off; that load failing is no play that failed.
var _playAsked = false;

function verseAudioUrl(s, a) {
  return VERSE_AUDIO_BASE + reciterId() + '/' + pad3(s) + pad3(a) + '.mp3';
}

// keepFrame: a cue the program makes for itself (a surah or juz opened at its start, the return to the
// Qur'an screen, a change of reciter) marks the verse but leaves the reader where it stands; only a
// verse the user asks for moves the reader.
function setPlaylist(list, caption, i, keepFrame) {
  playlist = Array.isArray(list) ? list : [];
  pLabel = String(caption == null ? '' : caption);
  pIdx = -1;
  _schedPlaylist = false;
  _schedAnnounce = null;
  cue(i || 0, keepFrame);
  updatePlayerVisibility();
  setAutoIcon();
}

function cue(i, keepFrame) {
  if (!(i >= 0 && i < playlist.length)) return;
  pIdx = i;
  _playAsked = false;
  var e = playlist[i];
  audio.src = verseAudioUrl(e.s, e.a);
  var title = document.getElementById('pTitle');
  if (title) title.textContent = 'Āyah ' + e.a;
  clearPlayerFault();
  var rec = document.getElementById('pReciter');
  if (rec) rec.textContent = reciterName();
  document.querySelectorAll('.ayah.playing, .mus-ay.playing').forEach(function (el) { el.classList.remove('playing'); });
  var el = document.getElementById('ay-' + e.s + '-' + e.a);
  if (el) {
    el.classList.add('playing');
    if (!keepFrame) showInReader(el);
  }
  setPlayIcon();
}

// A refused start shows nothing: the icon follows the audio's own events. A verse that cannot load
// (the element's error, or no data before the deadline) ends in the player's fault.
function startAudio() {
  clearTimeout(_playerStartTimer);
  clearPlayerFault();
  _playAsked = true;
  // After a failed load the element keeps its error; loading again is what a new press asks for.
  if (audio.error) audio.load();
  try {
    var p = audio.play();
    if (p && typeof p.catch === 'function') p.catch(function () {});
  } catch (e) { /* refused */ }
  _playerStartTimer = setTimeout(function () {
    if (!audio.paused && audio.readyState < 3) showPlayerFault();
  }, FETCH_DEADLINE_MS);
}

function showPlayerFault() {
  clearTimeout(_playerStartTimer);
  schedNotPlayed();
  playerFault = true;
  if (!audio.paused) audio.pause();
  setPlayIcon();
  var sub = document.getElementById('pSub');
  if (sub) {
    sub.textContent = PLAYER_FAULT;
    sub.classList.add('p-fault');
  }
  updatePlayerVisibility();
}

function releasePlayerFault() {
  playerFault = false;
}

function clearPlayerFault() {
  playerFault = false;
  var sub = document.getElementById('pSub');
  if (sub) {
    sub.textContent = pLabel;
    sub.classList.remove('p-fault');
  }
}

function playFrom(s, a) {
  var i = -1;
  playlist.forEach(function (e, k) { if (i < 0 && e.s === s && e.a === a) i = k; });
  if (i < 0) {
    setPlaylist([{ s: s, a: a }], 'Surah ' + s, 0);
  } else {
    cue(i);
  }
  updatePlayerVisibility();
  startAudio();
}

function playOne(s, a, caption) {
  setPlaylist([{ s: Number(s), a: Number(a) }], caption, 0);
  var bar = document.getElementById('player');
  if (bar) bar.classList.add('show');
  startAudio();
}

function togglePlay() {
  if (!playlist.length) return;
  if (pIdx < 0) cue(0);
  if (audio.paused) startAudio();
  else audio.pause();
}

function playNext() {
  if (pIdx + 1 < playlist.length) {
    cue(pIdx + 1);
    startAudio();
  }
}
function playPrev() {
  if (pIdx > 0) {
    cue(pIdx - 1);
    startAudio();
  }
}

function setPlayIcon() {
  var btn = document.getElementById('pPlay');
  if (!btn) return;
  var playing = !audio.paused;
  btn.innerHTML = playing
    ? '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M8 5.5v13"/><path d="M16 5.5v13"/></svg>'
    : '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M8 5.5v13l10.5-6.5z"/></svg>';
  btn.classList.toggle('playing', playing);
}

function autoplayOn() {
  return lsGet('lumara_autoplay') === '1';
}
function toggleAutoplay() {
  lsSet('lumara_autoplay', autoplayOn() ? '0' : '1');
  mirror('lumara_autoplay');
  setAutoIcon();
}
function setAutoIcon() {
  var btn = document.getElementById('pAuto');
  if (btn) btn.classList.toggle('on', autoplayOn());
}

function fmtTime(t) {
  if (!t || !isFinite(t)) return '0:00';
  var s = Math.floor(t);
  return Math.floor(s / 60) + ':' + pad2(s % 60);
}

audio.addEventListener('timeupdate', function () {
  var bar = document.getElementById('pBar');
  var d = audio.duration;
  if (bar) bar.style.width = d && isFinite(d) ? Math.min(100, (audio.currentTime / d) * 100) + '%' : '0%';
  var time = document.getElementById('pTime');
  if (time) time.textContent = fmtTime(audio.currentTime) + ' / ' + fmtTime(d);
});

audio.addEventListener('playing', function () {
  clearTimeout(_playerStartTimer);
  schedSounding();
});
// Only a play that was asked for fails: a load the web view starts by itself says nothing.
audio.addEventListener('error', function () {
  if (audio.getAttribute('src') && _playAsked) showPlayerFault();
});

// A scheduled playlist runs to its end; otherwise continue moves on only within the same surah.
audio.addEventListener('ended', function () {
  var cur = playlist[pIdx];
  var next = playlist[pIdx + 1];
  if (next && (_schedPlaylist || (autoplayOn() && cur && next.s === cur.s))) {
    cue(pIdx + 1);
    startAudio();
    return;
  }
  setPlayIcon();
});

function syncPlayerToReader() {
  if (!curSurah) return;
  var other = playlist.length === 1 && playlist[0].s !== curSurah.n;
  if (playlist.length && !other) return;
  audio.pause();
  var list = [];
  for (var a = 1; a <= curSurah.count; a++) list.push({ s: curSurah.n, a: a });
  setPlaylist(list, curSurah.en, 0, true);
}

function setReciter(id) {
  var ok = RECITERS.some(function (r) { return r.id === id; });
  lsSet('lumara_reciter', ok ? id : RECITERS[0].id);
  mirror('lumara_reciter');
  var rec = document.getElementById('pReciter');
  if (rec) rec.textContent = reciterName();
  ['reciterSel', 'reciterSelP'].forEach(function (sid) {
    var sel = document.getElementById(sid);
    if (sel) sel.value = reciterId();
  });
  if (playlist.length && pIdx >= 0) {
    var wasPlaying = !audio.paused;
    var sched = _schedPlaylist;
    cue(pIdx, true);
    _schedPlaylist = sched;
    if (wasPlaying) startAudio();
  }
}
