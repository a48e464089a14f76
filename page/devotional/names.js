/* ---- The 99 Names: the grid and its streamed recitation ---- */
// A melodic recitation of the 99 Names, streamed from a public archive.
var NAMES_AUDIO = 'https://archive.org/download/99-names-of-allah/99-names-of-allah.mp3';
var _namesAudio = null;

function renderNames() {
  var grid = document.getElementById('namesGrid');
  if (!grid) return;
  grid.innerHTML = NAMES.map(function (n) {
    return '<div class="ncard" title="' + esc(n[2] + ' — ' + n[3]) + '">' +
      '<span class="nnum">' + n[0] + '</span>' +
      '<span class="nar" lang="ar">' + esc(arabicShown(n[1])) + '</span>' +
      '<span class="ntl">' + esc(n[2]) + '</span></div>';
  }).join('');
  namesLoaded = true;
  buildRibbon();
}

var NAMES_BTN = {
  play: '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M8 5v14l11-7z" fill="currentColor"/></svg><span>Play the recitation</span>',
  loading: '<span class="nspin" aria-hidden="true"></span><span>Loading…</span>',
  pause: '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M7 5h4v14H7zM13 5h4v14h-4z" fill="currentColor"/></svg><span>Pause recitation</span>'
};

function setNamesBtn(html) {
  var btn = document.getElementById('namesPlayBtn');
  if (btn) btn.innerHTML = html;
}

function namesAudioEl() {
  if (_namesAudio) return _namesAudio;
  var a = new Audio(NAMES_AUDIO);
  a.preload = 'auto';
  a.addEventListener('playing', function () { setNamesBtn(NAMES_BTN.pause); });
  a.addEventListener('waiting', function () { if (!a.paused) setNamesBtn(NAMES_BTN.loading); });
  a.addEventListener('ended', function () { setNamesBtn(NAMES_BTN.play); });
  a.addEventListener('error', function () {
    setNamesBtn(NAMES_BTN.play);
    pushNotify('Lumara', "Couldn't load the recitation — check your connection.");
  });
  _namesAudio = a;
  return a;
}

function toggleNamesRecite() {
  var a = namesAudioEl();
  if (a.paused) {
    setNamesBtn(NAMES_BTN.loading);
    var p = a.play();
    if (p && typeof p.catch === 'function') p.catch(function () { setNamesBtn(NAMES_BTN.play); });
  } else {
    a.pause();
    setNamesBtn(NAMES_BTN.play);
  }
}

// Leaving the screen pauses the recitation; the position stays, so playing again resumes.
function stopNamesRecite() {
  if (_namesAudio && !_namesAudio.paused) _namesAudio.pause();
  setNamesBtn(NAMES_BTN.play);
}
