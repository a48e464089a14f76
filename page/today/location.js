/* ---- Today: where the user is ---- */
// The current location {name, lat, lon, tz, manual}; locOK is false only on the fallback location,
// which never alerts.
var CITY = null;
var locOK = false;

// Typing a city and "Use my location" both ask online services; offline they cannot work, and the
// user is told so rather than left with nothing happening.
var CITY_NEEDS_CONNECTION = 'Finding a place needs a connection — check it and try again.';

// The note under both city boxes (the Today screen's and the settings panel's); '' hides it.
function sayCityNote(text) {
  ['cityNote', 'cityNoteP'].forEach(function (id) {
    var el = document.getElementById(id);
    if (!el) return;
    el.textContent = text;
    el.hidden = !text;
  });
}

function validLatLon(lat, lon) {
  return typeof lat === 'number' && typeof lon === 'number' && isFinite(lat) && isFinite(lon) &&
    Math.abs(lat) <= 90 && Math.abs(lon) <= 180;
}

// A zone name as the services write it (Area/City); anything else is dropped.
function cleanZone(tz) {
  return typeof tz === 'string' && /^[A-Za-z][A-Za-z0-9_+\-]*(\/[A-Za-z0-9_+\-]+){0,2}$/.test(tz) && tz.length <= 64 ? tz : '';
}

// A place name from a service, trimmed and kept to a sensible length; '' when there is none.
function cleanName(v) {
  if (typeof v !== 'string') return '';
  return v.replace(/\s+/g, ' ').trim().slice(0, 120);
}

function hasLat(c) {
  return !!c && typeof c.lat === 'number' && isFinite(c.lat);
}

function highLatCity() {
  return hasLat(CITY) && Math.abs(CITY.lat) >= 48.5;
}

// The stored location, or null when there is none or it cannot be read.
function storedCity() {
  try {
    var c = JSON.parse(lsGet('lumara_city') || 'null');
    if (!c || typeof c !== 'object' || !validLatLon(c.lat, c.lon)) return null;
    return { name: cleanName(c.name) || 'My location', lat: c.lat, lon: c.lon, tz: cleanZone(c.tz), manual: c.manual === true };
  } catch (e) {
    return null;
  }
}

// Asks the IP geolocation service; resolves {city, cc} or null when the reply has no usable position.
function ipLookup() {
  return fetchJson(GEO_IP_URL).then(function (j) {
    if (!j || typeof j !== 'object') return null;
    var lat = Number(j.latitude);
    var lon = Number(j.longitude);
    if (j.latitude == null || j.longitude == null || !validLatLon(lat, lon) || lat === 0 || lon === 0) return null;
    var name = cleanName(j.city) || cleanName(j.region) || cleanName(j.country_name) || 'My location';
    var cc = typeof j.country_code === 'string' && j.country_code ? j.country_code : j.country;
    cc = typeof cc === 'string' && /^[A-Za-z]{2}$/.test(cc) ? cc : '';
    return { city: { name: name, lat: lat, lon: lon, tz: cleanZone(j.timezone) }, cc: cc };
  });
}

function initCity() {
  var stored = storedCity();
  if (stored) {
    CITY = stored;
    locOK = true;
    refreshPrayer();
    reconcileLocation();
    return;
  }
  ipLookup().then(function (place) {
    if (!place) return deviceOrFallback();
    applyRegionalDefault(place.cc);
    setCity(place.city);
  }, deviceOrFallback);
}

function deviceOrFallback() {
  if (!navigator.geolocation) {
    fallbackCity();
    return;
  }
  navigator.geolocation.getCurrentPosition(function (pos) {
    var lat = pos && pos.coords ? pos.coords.latitude : NaN;
    var lon = pos && pos.coords ? pos.coords.longitude : NaN;
    if (validLatLon(lat, lon)) reverseGeo(lat, lon);
    else fallbackCity();
  }, function () { fallbackCity(); }, { timeout: 8000, maximumAge: 600000 });
}

// Moves a detected (not typed) location when the IP position lies far away, or learns its zone.
function reconcileLocation() {
  var asked = CITY;
  if (!asked || asked.manual) return;
  ipLookup().then(function (place) {
    // The user may have picked another place while the lookup was out: that one stands.
    if (!place || CITY !== asked || CITY.manual) return;
    if (!hasLat(CITY) || haversineMi(CITY.lat, CITY.lon, place.city.lat, place.city.lon) > 100) {
      applyRegionalDefault(place.cc);
      setCity(place.city);
    } else if (!CITY.tz && place.city.tz) {
      CITY.tz = place.city.tz;
      lsSet('lumara_city', JSON.stringify(CITY));
      refreshPrayer();
    }
  }).catch(function () {});
}

function fallbackCity() {
  CITY = { name: 'Set your location', lat: 21.4225, lon: 39.8262 };
  locOK = false;
  refreshPrayer();
}

function setCity(c) {
  CITY = c;
  locOK = true;
  lsSet('lumara_city', JSON.stringify(c));
  refreshPrayer();
  try { updateQibla(); } catch (e) { console.error(e); }
  nearbyLoaded = false;
  var nearby = document.getElementById('nearby');
  if (nearby && nearby.classList.contains('active')) {
    nearbyLoaded = true;
    try { renderNearby(); } catch (e) { console.error(e); }
  }
}

function searchCity(name) {
  var q = String(name == null ? '' : name).trim();
  if (!q) return;
  sayCityNote('');
  fetchJson(GEOCODE_BASE + '/search?format=json&limit=1&q=' + encodeURIComponent(q)).then(function (list) {
    if (Array.isArray(list) && list.length) pickGeo(list[0]);
  }, function () {
    sayCityNote(CITY_NEEDS_CONNECTION);
  }).catch(function (e) { console.error(e); });
}

function pickGeo(g) {
  if (!g || typeof g !== 'object' || typeof g.display_name !== 'string') return;
  var lat = parseFloat(g.lat);
  var lon = parseFloat(g.lon);
  var name = cleanName(g.display_name.split(',')[0]);
  if (!name || !validLatLon(lat, lon)) return;
  setCity({ name: name, lat: lat, lon: lon, tz: cleanZone(g.tz), manual: true });
}

// Names a position by the geocoding service's reverse lookup; "Current location" when it cannot.
function reverseName(lat, lon) {
  var url = GEOCODE_BASE + '/reverse?format=json&lat=' + encodeURIComponent(lat) + '&lon=' + encodeURIComponent(lon);
  return fetchJson(url).then(function (j) {
    var a = j && typeof j === 'object' && j.address && typeof j.address === 'object' ? j.address : {};
    return cleanName(a.city) || cleanName(a.town) || cleanName(a.village) || cleanName(a.county) || 'Current location';
  }, function () { return 'Current location'; });
}

function reverseGeo(lat, lon) {
  return reverseName(lat, lon).then(function (name) {
    setCity({ name: name, lat: lat, lon: lon, tz: '' });
  });
}

// "Use my location": the device position and the IP lookup race; the first answer wins.
function detectCity(btn) {
  var done = false;
  var ipStarted = false;
  var say = function (text) { if (btn) btn.textContent = text; };
  var finish = function (c) {
    if (done) return;
    done = true;
    setCity(c);
    // The answer can come seconds later, when the panel may hold another screen's controls: those
    // stay, and Today's settings show the new place when Today is shown again.
    if (panelView === 'home') updatePanel('home');
  };
  var ipPath = function () {
    if (ipStarted) return;
    ipStarted = true;
    ipLookup().then(function (place) {
      if (done) return;
      if (!place) {
        say('Couldn’t detect — type your city above');
        return;
      }
      applyRegionalDefault(place.cc);
      finish(place.city);
    }, function () {
      // The lookup itself failed: typing a city needs the same connection, so say what is missing.
      if (!done) say(CITY_NEEDS_CONNECTION);
    });
  };
  say('Locating…');
  if (!navigator.geolocation) {
    ipPath();
    return;
  }
  var timer = setTimeout(ipPath, 8500);
  navigator.geolocation.getCurrentPosition(function (pos) {
    var lat = pos && pos.coords ? pos.coords.latitude : NaN;
    var lon = pos && pos.coords ? pos.coords.longitude : NaN;
    if (!validLatLon(lat, lon)) {
      clearTimeout(timer);
      ipPath();
      return;
    }
    reverseName(lat, lon).then(function (name) {
      clearTimeout(timer);
      finish({ name: name, lat: lat, lon: lon, tz: '' });
    });
  }, function () {
    clearTimeout(timer);
    ipPath();
  }, { timeout: 8500, maximumAge: 600000 });
}

// The zone's current offset from UTC in whole minutes (east positive); null when the zone is unknown
// to the platform.
function locOffsetMin(tz) {
  try {
    var now = new Date();
    now.setUTCMilliseconds(0);
    var parts = new Intl.DateTimeFormat('en-US', {
      timeZone: tz, hourCycle: 'h23', year: 'numeric', month: 'numeric', day: 'numeric',
      hour: 'numeric', minute: 'numeric', second: 'numeric'
    }).formatToParts(now);
    var v = {};
    parts.forEach(function (p) { v[p.type] = Number(p.value); });
    var asUtc = Date.UTC(v.year, v.month - 1, v.day, v.hour % 24, v.minute, v.second);
    if (!isFinite(asUtc)) return null;
    return Math.round((asUtc - now.getTime()) / 60000);
  } catch (e) {
    return null;
  }
}
