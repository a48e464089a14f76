/* ---- Qibla: the live compass from the device's orientation ---- */
var COMPASS_HINT_MS = 2600;
var COMPASS_LIVE_TEXT = 'Live · turn your device until the needle points straight up — that direction is the Qibla';
var COMPASS_NONE_TEXT = 'No live compass on this device — use the sun method below (or point the device’s top to true North).';
var COMPASS_DENIED_TEXT = 'Compass permission denied — showing the fixed bearing.';

// A valid heading has arrived; the listeners are installed. Neither is ever reset.
var qiblaLive = false;
var compassStarted = false;

// Some platforms give orientation events only after an explicit permission request.
function orientationNeedsPermission() {
  return typeof DeviceOrientationEvent !== 'undefined' && typeof DeviceOrientationEvent.requestPermission === 'function';
}

function autoCompass() {
  if (!orientationNeedsPermission()) startCompass();
}

function hideCompassButton() {
  var btn = document.getElementById('compassBtn');
  if (btn) btn.hidden = true;
}

function enableCompass() {
  if (!orientationNeedsPermission()) {
    startCompass();
    hideCompassButton();
    return;
  }
  new Promise(function (resolve) { resolve(DeviceOrientationEvent.requestPermission()); }).then(function (answer) {
    if (answer === 'granted') {
      startCompass();
      hideCompassButton();
    } else {
      setQiblaLabel(COMPASS_DENIED_TEXT);
    }
  }, function () {
    // The request itself failed (no user gesture, say): the events may still come.
    startCompass();
  });
}

function startCompass() {
  if (compassStarted) return;
  compassStarted = true;
  window.addEventListener('deviceorientationabsolute', onOrient, true);
  window.addEventListener('deviceorientation', onOrient, true);
  setTimeout(function () {
    // Without a location the screen keeps asking for one instead.
    if (!qiblaLive && qiblaPlace()) setQiblaLabel(COMPASS_NONE_TEXT);
  }, COMPASS_HINT_MS);
}

// The heading is the platform's compass heading where it gives one, else taken from an absolute
// orientation; relative orientation (alpha from wherever the device happened to start) says nothing
// about north and is ignored.
function onOrient(e) {
  if (!e) return;
  var h = NaN;
  if (typeof e.webkitCompassHeading === 'number') h = e.webkitCompassHeading;
  else if (e.absolute === true && typeof e.alpha === 'number') h = 360 - e.alpha;
  if (!isFinite(h)) return;
  qiblaLive = true;
  // Without a location there is no bearing for the needle to show.
  if (!qiblaPlace() || qiblaBearing === null) return;
  turnNeedle((qiblaBearing - h + 360) % 360, true);
  setQiblaLabel(COMPASS_LIVE_TEXT);
}
