/* ---- The reader's and the player's shared state ---- */
var browseMode = 'surah';
var selKey = null;
var playlist = [];
var pIdx = -1;
var pLabel = '';
var _dailyDayIdx = -1;

// The one audio element of the verse player; its play and pause move the icon and the bar.
var audio = new Audio();
audio.preload = 'none';
audio.addEventListener('play', function () { setPlayIcon(); updatePlayerVisibility(); });
audio.addEventListener('pause', function () { setPlayIcon(); updatePlayerVisibility(); });

function reciterId() {
  var stored = lsGet('lumara_reciter');
  if (RECITERS.some(function (r) { return r.id === stored; })) return stored;
  return RECITERS[0].id;
}
function reciterName() {
  var id = reciterId();
  var r = RECITERS.filter(function (x) { return x.id === id; })[0];
  return r ? r.name : RECITERS[0].name;
}
