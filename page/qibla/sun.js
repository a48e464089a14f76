/* ---- Qibla: the sun method, for devices without a compass ---- */
var SUN_NIGHT_TEXT = '☀ The sun is below the horizon now — use this by day. Otherwise hold the device flat, ' +
  'point its top to true North, and read the needle.';

// Where the sun stands for an observer at (lat, lon) at the given moment: {az: degrees clockwise
// from north, el: degrees above the horizon}. The almanac's low-precision solar model (about a
// hundredth of a degree in the sun's place between 1950 and 2050): ample for finding a direction by
// eye. `%` keeps the dividend's sign; "wrapped" values are brought into 0..360.
function sunPosition(date, lat, lon) {
  var rad = Math.PI / 180;
  var wrap = function (v) { return v < 0 ? v + 360 : v; };
  // Days since the epoch J2000.0.
  var n = +date / 86400000 + 2440587.5 - 2451545.0;
  var L = wrap((280.460 + 0.9856474 * n) % 360);
  var g = wrap((357.528 + 0.9856003 * n) % 360);
  var lambda = (L + 1.915 * Math.sin(g * rad) + 0.020 * Math.sin(2 * g * rad)) % 360;
  var eps = 23.439 - 0.0000004 * n;
  var alpha = Math.atan2(Math.cos(eps * rad) * Math.sin(lambda * rad), Math.cos(lambda * rad)) / rad;
  var delta = Math.asin(Math.sin(eps * rad) * Math.sin(lambda * rad)) / rad;
  var gmst = wrap((280.46061837 + 360.98564736629 * n) % 360);
  var lst = (gmst + lon) % 360;
  var H = wrap((lst - alpha) % 360);
  var phi = lat * rad;
  var sinAlt = Math.sin(phi) * Math.sin(delta * rad) + Math.cos(phi) * Math.cos(delta * rad) * Math.cos(H * rad);
  var alt = Math.asin(sinAlt) / rad;
  var cosAz = (Math.sin(delta * rad) - Math.sin(phi) * Math.sin(alt * rad)) / (Math.cos(phi) * Math.cos(alt * rad));
  var az = Math.acos(Math.max(-1, Math.min(1, cosAz))) / rad;
  if (Math.sin(H * rad) > 0) az = 360 - az;
  return { az: az, el: alt };
}

// A snapshot of the sun method for now: where the sun is and how far to turn from it to face the
// qibla. It is not refreshed while the screen stays open.
function qiblaSun() {
  var text = document.getElementById('qiblaSun');
  if (!qiblaPlace() || qiblaBearing === null || !text) return;
  var s = sunPosition(new Date(), CITY.lat, CITY.lon);
  var mark = document.getElementById('sunMark');
  if (!(s.el > 0)) {
    if (mark) mark.hidden = true;
    text.textContent = SUN_NIGHT_TEXT;
    return;
  }
  if (mark) {
    mark.style.transform = 'rotate(' + s.az + 'deg)';
    mark.hidden = false;
  }
  var d = (qiblaBearing - s.az + 360) % 360;
  var turn = d <= 180 ? Math.round(d) : Math.round(360 - d);
  var side = d <= 180 ? 'right (clockwise)' : 'left (anticlockwise)';
  text.innerHTML = '☀ <b>Find the Qibla by the sun</b> — right now the sun is toward the <b>' +
    esc(bearingName(s.az)) + '</b> (~' + Math.round(s.az) + '°). Face the sun, then turn <b>' + turn +
    '° to your ' + side + '</b>. That direction is the Qibla.';
}
