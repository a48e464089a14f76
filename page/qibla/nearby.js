/* ---- Nearby: mosques, prayer rooms and fully halal food from OpenStreetMap ---- */
// The public Overpass interpreter that answers the two queries, and the map site that the cards link to.
var OVERPASS_URL = 'https://overpass-api.de/api/interpreter';
var MAP_SITE = 'https://www.openstreetmap.org';

var NEARBY_RADIUS_M = 15000;
var NEARBY_SHOWN = 15;

var NEARBY_NO_LOCATION = 'Detecting your location… if this doesn’t resolve, set your city on the Today page.';
var NEARBY_FAILED = 'Couldn’t reach the map service — check your connection and try Refresh.';
var NEARBY_SET_LOCATION = 'Set your location on the Today page to find masājid and halal food near you.';
var NEARBY_NO_MOSQUES = 'No masājid mapped within ~9 mi on OpenStreetMap yet.';
var NEARBY_NO_FOOD = 'No fully-halal restaurants mapped nearby on OpenStreetMap yet. Only places listed as halal are ' +
  'shown — a general restaurant or store is never assumed halal.';

// What the mosque query asks for; the name pattern catches small prayer rooms that are not tagged as
// places of worship.
var MOSQUE_FILTERS = [
  '["amenity"="place_of_worship"]["religion"="muslim"]',
  '["building"="mosque"]',
  '["amenity"="prayer_room"]["religion"="muslim"]',
  '["name"~"masjid|masjed|musalla|mussalla|islamic cent|jamia|jame masjid",i]'
];
// Only food places that are entirely halal, of halal cuisine or with "halal" in the name: a place that
// merely offers some halal food, and shops, are never presented as halal.
var FOOD_KIND = '["amenity"~"^(restaurant|fast_food|cafe|food_court|ice_cream|bakery)$"]';
var FOOD_FILTERS = ['["diet:halal"="only"]', '["cuisine"~"halal",i]', '["name"~"halal",i]'];

// Counts the loads, so that the replies of an older load (another place, or an earlier press of
// Refresh) cannot replace the newest one's list.
var nearbyLoadSeq = 0;

// One Overpass query: every element of the filters within the radius, ways and relations at their
// centre, at most 80 elements, 25 s of server time.
function overpassQuery(filters, area, prefix) {
  return '[out:json][timeout:25];(' + filters.map(function (f) {
    return 'nwr' + (prefix || '') + f + area + ';';
  }).join('') + ');out center 80;';
}

function overpass(query) {
  return fetchJson(OVERPASS_URL, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: 'data=' + encodeURIComponent(query),
    deadline: FETCH_DEADLINE_MAP_MS
  });
}

// The element's position: its own (a node) or its centre (a way or relation); null when neither is a
// real place on Earth.
function elLatLon(e) {
  var lat = e.lat;
  var lon = e.lon;
  if (typeof lat !== 'number' && e.center && typeof e.center === 'object') {
    lat = e.center.lat;
    lon = e.center.lon;
  }
  return validLatLon(lat, lon) ? { lat: lat, lon: lon } : null;
}

function tagText(tags, key) {
  var v = tags && typeof tags === 'object' ? tags[key] : undefined;
  return typeof v === 'string' ? v.trim() : '';
}

// The named elements with a position, each given _lat, _lon and _d (miles from CITY), nearest first;
// equal distances keep the reply's order.
function withDist(list) {
  if (!Array.isArray(list) || !hasLat(CITY)) return [];
  var out = [];
  list.forEach(function (e) {
    if (!e || typeof e !== 'object') return;
    var p = elLatLon(e);
    if (!p || !tagText(e.tags, 'name')) return;
    e._lat = p.lat;
    e._lon = p.lon;
    e._d = haversineMi(CITY.lat, CITY.lon, p.lat, p.lon);
    out.push(e);
  });
  return out.sort(function (a, b) { return a._d - b._d; });
}

// The public map site's page for a point.
function mapLink(lat, lon) {
  return MAP_SITE + '/?mlat=' + lat + '&mlon=' + lon + '#map=17/' + lat + '/' + lon;
}

function openNearbyMap(el) {
  var url = el && el.getAttribute('data-map');
  if (url) openExternal(url, el);
}

function nearbyCard(e, kind) {
  var street = tagText(e.tags, 'addr:street');
  var house = tagText(e.tags, 'addr:housenumber');
  var addr = street ? (house ? house + ' ' : '') + street : tagText(e.tags, 'addr:city');
  return '<div class="card2 near-card">' +
    '<div class="eyebrow">' + esc(kind) + ' · ' + e._d.toFixed(1) + ' mi</div>' +
    '<h3>' + esc(tagText(e.tags, 'name')) + '</h3>' +
    (addr ? '<p>' + esc(addr) + '</p>' : '') +
    '<div class="near-tags">' +
    '<button class="near-tag near-map" type="button" data-map="' + esc(mapLink(e._lat, e._lon)) +
    '" onclick="openNearbyMap(this)">Open in map</button>' +
    (kind === 'Halal' ? '<span class="near-tag">Community-reported</span>' : '') +
    '</div></div>';
}

// A query that failed says so: "none mapped" is kept for a real empty answer.
function nearbyList(reply, kind, none) {
  if (reply === null) return '<p class="near-none near-fail">' + esc(NEARBY_FAILED) + '</p>';
  var shown = withDist(replyElements(reply)).slice(0, NEARBY_SHOWN);
  if (!shown.length) return '<p class="near-none">' + esc(none) + '</p>';
  return '<div class="grid">' + shown.map(function (e) { return nearbyCard(e, kind); }).join('') + '</div>';
}

function replyElements(reply) {
  return reply && typeof reply === 'object' && Array.isArray(reply.elements) ? reply.elements : [];
}

function renderNearby() {
  var body = document.getElementById('nearbyBody');
  if (!body) return;
  if (!CITY || !validLatLon(CITY.lat, CITY.lon)) {
    body.innerHTML = '<div class="loading">' + esc(NEARBY_NO_LOCATION) + '</div>';
    return;
  }
  // The fallback location is no place of the user's: ask for one rather than search around the Kaaba.
  if (!locOK) {
    body.innerHTML = '<div class="loading">' + esc(NEARBY_SET_LOCATION) + '</div>';
    return;
  }
  var seq = ++nearbyLoadSeq;
  var here = CITY;
  var name = here.name || 'you';
  body.innerHTML = '<div class="loading">' + escSpaced('Finding masājid and halal food near ' + name + '…') + '</div>';
  var area = '(around:' + NEARBY_RADIUS_M + ',' + CITY.lat + ',' + CITY.lon + ')';
  // A failed request, or a reply that is not the interpreter's answer, is null: not reached.
  var failed = function () { return null; };
  var answer = function (j) { return j && typeof j === 'object' && Array.isArray(j.elements) ? j : null; };
  Promise.all([
    overpass(overpassQuery(MOSQUE_FILTERS, area)).then(answer, failed),
    overpass(overpassQuery(FOOD_FILTERS, area, FOOD_KIND)).then(answer, failed)
  ]).then(function (replies) {
    // A newer load, or a new place that the next visit loads, has taken over.
    if (seq !== nearbyLoadSeq || CITY !== here) return;
    if (replies[0] === null && replies[1] === null) {
      body.innerHTML = '<div class="loading near-fail">' + esc(NEARBY_FAILED) + '</div>';
      return;
    }
    body.innerHTML = '<div class="eyebrow near-head">' + escSpaced('Mosques near ' + name) + '</div>' +
      nearbyList(replies[0], 'Masjid', NEARBY_NO_MOSQUES) +
      '<div class="eyebrow near-head">Halal restaurants</div>' +
      nearbyList(replies[1], 'Halal', NEARBY_NO_FOOD);
  }).catch(function (e) {
    console.error(e);
    if (seq === nearbyLoadSeq) body.textContent = NEARBY_FAILED;
  });
}
