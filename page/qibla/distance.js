/* ---- Qibla and nearby places: distance on the Earth's surface ---- */
// Great-circle distance in miles between two points given in degrees (the haversine formula on a
// sphere of the Earth's mean radius). Also used by the Today screen's check of the stored location.
function haversineMi(lat1, lon1, lat2, lon2) {
  var r = function (d) { return d * Math.PI / 180; };
  var s1 = Math.sin(r(lat2 - lat1) / 2);
  var s2 = Math.sin(r(lon2 - lon1) / 2);
  // Rounding can carry a just past 1 for points opposite each other, which would give no number.
  var a = Math.min(1, s1 * s1 + Math.cos(r(lat1)) * Math.cos(r(lat2)) * s2 * s2);
  return 3958.8 * 2 * Math.atan2(Math.sqrt(a), Math.sqrt(1 - a));
}
