/* ---- Player bar: shown while there is a playlist and either the Qur'an screen is shown or the
   verse player is playing or says that its verse could not load ---- */
function updatePlayerVisibility() {
  var bar = document.getElementById('player');
  if (!bar) return;
  var quranShown = !!document.querySelector('main > #quran.view.active');
  var playing = !!audio && !audio.paused;
  // A verse that could not load keeps the bar, with its message, until the next play, cue or screen.
  bar.classList.toggle('show', playlist.length > 0 && (quranShown || playing || playerFault));
}
