/* ---- Qur'an reader, verse player and listening schedules ----
   The reader, the schedules and the verse of the day are still to be filled in; the frame and the
   start-up already call the functions below by these names. */
var RECITERS = [];
var browseMode = 'surah';
var selKey = null;
var playlist = [];
var pIdx = -1;
var pLabel = '';
var _dailyDayIdx = -1;

var audio = new Audio();
audio.preload = 'none';
audio.addEventListener('play', function () { setPlayIcon(); updatePlayerVisibility(); });
audio.addEventListener('pause', function () { setPlayIcon(); updatePlayerVisibility(); });

function reciterId() {
  var stored = lsGet('lumara_reciter');
  if (RECITERS.some(function (r) { return r.id === stored; })) return stored;
  return RECITERS.length ? RECITERS[0].id : '';
}
function reciterName() {
  var id = reciterId();
  var r = RECITERS.filter(function (x) { return x.id === id; })[0];
  return r ? r.name : '';
}

function openSurah() {}
function goAyah() {}
function playOne() {}
function syncPlayerToReader() {}
function renderSchedule() {}
function checkSchedules() {}
function setBrowse(mode) { browseMode = mode === 'juz' ? 'juz' : 'surah'; }
function setReciter() {}
function setPlayIcon() {}
function setAutoIcon() {}
function togglePlay() {}
function playPrev() {}
function playNext() {}
function toggleAutoplay() {}
function initScript() {}
function initEdition() {}
function loadDailyVerse() {}

// The day of the year the verse of the day follows: whole days since the local midnight that began
// 31 December of the year before, so 1 January is day 1.
function dayIndex() {
  var now = new Date();
  var start = new Date(now.getFullYear() - 1, 11, 31);
  return Math.floor((now.getTime() - start.getTime()) / 86400000);
}
