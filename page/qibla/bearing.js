/* ---- Qibla: the great-circle bearing to the Kaaba, its words and the dial's needle ---- */
var KAABA_LAT = 21.4225;
var KAABA_LON = 39.8262;

// Degrees clockwise from true north, 0 to under 360; null while there is no location to use.
var qiblaBearing = null;

var QIBLA_NO_LOCATION = 'Set your location on the Today page to find the direction of the Qibla.';

var POINTS_8 = ['N', 'NE', 'E', 'SE', 'S', 'SW', 'W', 'NW'];
var POINTS_16 = ['N', 'NNE', 'NE', 'ENE', 'E', 'ESE', 'SE', 'SSE', 'S', 'SSW', 'SW', 'WSW', 'W', 'WNW', 'NW', 'NNW'];

// Halves go up, as Math.round does; 359.5° and over come round to north.
function pointName8(deg) {
  return POINTS_8[((Math.round(deg / 45) % 8) + 8) % 8];
}

function bearingName(deg) {
  return POINTS_16[((Math.round(deg / 22.5) % 16) + 16) % 16];
}

// Initial great-circle bearing from (lat, lon) to the Kaaba, in degrees 0 to under 360.
function bearingToKaaba(lat, lon) {
  var rad = Math.PI / 180;
  var pk = KAABA_LAT * rad;
  var p = lat * rad;
  var dl = (KAABA_LON - lon) * rad;
  var y = Math.sin(dl);
  var x = Math.cos(p) * Math.tan(pk) - Math.sin(p) * Math.cos(dl);
  return (Math.atan2(y, x) / rad + 360) % 360;
}

// Turns the needle about the dial's centre: slow and eased for a new bearing, quick and linear when
// it follows the device.
function turnNeedle(deg, quick) {
  var needle = document.getElementById('needle');
  if (!needle) return;
  needle.style.transition = quick ? 'transform .12s linear' : 'transform .8s ease';
  needle.style.transform = 'rotate(' + deg + 'deg)';
}

function setQiblaLabel(text) {
  var lab = document.getElementById('qiblaLab');
  if (lab) lab.textContent = text;
}

// A real place to work from. The fallback location stands at the Kaaba itself, where a bearing means
// nothing, so it is none.
function qiblaPlace() {
  return !!CITY && locOK && validLatLon(CITY.lat, CITY.lon);
}

// No place: no bearing, no needle turn and no sun instruction; the screen asks for a location.
function clearQibla() {
  qiblaBearing = null;
  var deg = document.getElementById('qiblaDeg');
  if (deg) deg.textContent = '—';
  setQiblaLabel(QIBLA_NO_LOCATION);
  turnNeedle(0, false);
  var mark = document.getElementById('sunMark');
  if (mark) mark.hidden = true;
  var sun = document.getElementById('qiblaSun');
  if (sun) sun.textContent = '';
}

function updateQibla() {
  // Still detecting: the screen's first texts stand.
  if (!CITY) return;
  if (!qiblaPlace()) {
    clearQibla();
    return;
  }
  var b = bearingToKaaba(CITY.lat, CITY.lon);
  var deg = document.getElementById('qiblaDeg');
  if (deg) deg.textContent = Math.round(b) + '° ' + pointName8(b);
  // Once the device's heading drives the needle, the label and the needle are the compass's.
  if (!qiblaLive) {
    setQiblaLabel('from ' + CITY.name + ' to Makkah al-Mukarramah');
    turnNeedle(b, false);
  }
  qiblaBearing = b;
  qiblaSun();
}
