/* ---- Player bar: shown while there is a playlist and either the Qur'an screen is shown or the
   verse player is playing ---- */
function updatePlayerVisibility() {
  var bar = document.getElementById('player');
  if (!bar) return;
  var quranShown = !!document.querySelector('main > #quran.view.active');
  var playing = !!audio && !audio.paused;
  bar.classList.toggle('show', playlist.length > 0 && (quranShown || playing));
}
