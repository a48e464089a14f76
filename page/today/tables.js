/* ---- Today: tables, service addresses and the settings of the prayer screen ---- */

// Online services of the Today screen. Replies are checked field by field before use.
var GEO_IP_URL = 'https://ipapi.co/json/';
var GEOCODE_BASE = 'https://nominatim.openstreetmap.org';
var TIMINGS_URL = 'https://api.aladhan.com/v1/timings';
var ADHAN_BASE = 'https://www.islamcan.com/audio/adhan/';

// The five prayers of the timetable, [English, Arabic]. Sunrise is not one of them.
var PORDER = [
  ['Fajr', 'الفجر'],
  ['Dhuhr', 'الظهر'],
  ['Asr', 'العصر'],
  ['Maghrib', 'المغرب'],
  ['Isha', 'العشاء']
];

// Calculation methods in the picker's order: the timings service's method id, the picker's label and
// the short label. Codes 1 to 5 are the ones the host can compute itself.
var METHODS = [
  ['3', 'Muslim World League — Europe · UK · worldwide'],
  ['2', 'ISNA — North America'],
  ['1', 'Univ. of Karachi — Pakistan · India · Bangladesh'],
  ['4', 'Umm al-Qura — Saudi Arabia'],
  ['5', 'Egyptian Authority — Egypt · Levant · Africa'],
  ['13', 'Diyanet — Turkey'],
  ['8', 'Gulf Region'],
  ['9', 'Kuwait'],
  ['10', 'Qatar'],
  ['16', 'Dubai — UAE'],
  ['23', 'Awqaf — Jordan'],
  ['7', 'Univ. of Tehran — Iran'],
  ['0', 'Shia Ithna-Ashari (Jaʿfari)'],
  ['12', 'UOIF — France'],
  ['14', 'Muslims of Russia'],
  ['22', 'Islamic Community of Lisbon — Portugal'],
  ['15', 'Moonsighting Committee — worldwide'],
  ['11', 'MUIS — Singapore'],
  ['17', 'JAKIM — Malaysia'],
  ['20', 'Kemenag — Indonesia'],
  ['18', 'Tunisia'],
  ['19', 'Algeria'],
  ['21', 'Morocco']
];

var METHOD_SHORT = {
  '3': 'MWL', '2': 'ISNA', '1': 'Karachi', '4': 'Umm al-Qura', '5': 'Egyptian', '13': 'Diyanet',
  '8': 'Gulf', '9': 'Kuwait', '10': 'Qatar', '16': 'Dubai', '23': 'Jordan', '7': 'Tehran', '0': 'Jaʿfari',
  '12': 'UOIF', '14': 'Russia', '22': 'Lisbon', '15': 'Moonsighting', '11': 'Singapore', '17': 'Malaysia',
  '20': 'Indonesia', '18': 'Tunisia', '19': 'Algeria', '21': 'Morocco'
};

// Regional default method by country code; any other country gets "3".
var REGION_METHOD = {
  US: '2', CA: '2',
  PK: '1', IN: '1', BD: '1', AF: '1',
  SA: '4', AE: '16', KW: '9', QA: '10', BH: '8', OM: '8',
  EG: '5', SD: '5', LY: '5', SY: '5', LB: '5', IQ: '5', PS: '5', YE: '5',
  JO: '23', TR: '13', IR: '7', FR: '12', RU: '14', PT: '22', SG: '11', MY: '17', ID: '20',
  TN: '18', DZ: '19', MA: '21'
};

// Countries whose default madhab for Asr is Hanafi.
var HANAFI_COUNTRIES = ['PK', 'IN', 'BD', 'AF', 'TR'];

// Adhan recordings offered; the first is the default. All live in one folder of the recordings host.
var ADHANS = [];
for (var _ai = 1; _ai <= 18; _ai++) {
  ADHANS.push({ id: 'azan' + _ai, name: 'Adhān recording ' + _ai, u: ADHAN_BASE + 'azan' + _ai + '.mp3' });
}

// Alert modes with the picker's labels; "adhan" is the default.
var AZAN_MODES = [
  ['adhan', 'Full adhan (recite)'],
  ['beep', 'Beep reminder'],
  ['notify', 'Notification'],
  ['silent', 'Silent (visual only)']
];

// The supplication after the adhan (Sahih al-Bukhari 614). The page's own clip plays offline; the
// streamed copy is tried once when the clip cannot play.
var POST_ADHAN_DUA = {
  ar: 'اللَّهُمَّ رَبَّ هَذِهِ الدَّعْوَةِ التَّامَّةِ، وَالصَّلَاةِ الْقَائِمَةِ، آتِ مُحَمَّدًا الْوَسِيلَةَ وَالْفَضِيلَةَ، وَابْعَثْهُ مَقَامًا مَحْمُودًا الَّذِي وَعَدْتَهُ',
  tr: 'Allāhumma Rabba hādhihi-d-daʿwati-t-tāmmah, wa-ṣ-ṣalāti-l-qāʾimah, āti Muḥammadani-l-wasīlata wa-l-faḍīlah, wa-bʿathhu maqāman maḥmūdani-lladhī waʿadtah.',
  en: 'O Allah, Lord of this perfect call and of the prayer about to be established, grant Muhammad the place of intercession and the excellence, and raise him to the praised station that You have promised him.',
  ref: 'Sahih al-Bukhari 614',
  audio: 'dua-after-adhan.mp3',
  audioFallback: 'https://www.islamcan.com/audio/dua/dua-after-adhan.mp3'
};

/* -- Settings -- */
function methodCode() { return lsGet('lumara_method') || '3'; }
function schoolCode() { return lsGet('lumara_school') || '0'; }
function methodLabel() {
  var c = methodCode();
  return Object.prototype.hasOwnProperty.call(METHOD_SHORT, c) ? METHOD_SHORT[c] : 'MWL';
}
function schoolLabel() { return schoolCode() === '1' ? 'Hanafi' : 'Standard'; }
function offlineMethodOk() { return ['1', '2', '3', '4', '5'].indexOf(methodCode()) >= 0; }

function defaultMethodFor(cc) {
  var k = String(cc == null ? '' : cc).toUpperCase();
  return Object.prototype.hasOwnProperty.call(REGION_METHOD, k) ? REGION_METHOD[k] : '3';
}

function applyRegionalDefault(cc) {
  var k = String(cc == null ? '' : cc).toUpperCase();
  if (lsGet('lumara_method_set') !== '1') {
    lsSet('lumara_method', defaultMethodFor(k));
    mirror('lumara_method');
  }
  if (lsGet('lumara_school_set') !== '1') {
    lsSet('lumara_school', HANAFI_COUNTRIES.indexOf(k) >= 0 ? '1' : '0');
    mirror('lumara_school');
  }
}

function adhanEntry() {
  var id = lsGet('lumara_adhan') || ADHANS[0].id;
  return ADHANS.filter(function (a) { return a.id === id; })[0] || ADHANS[0];
}
function adhanId() { return adhanEntry().id; }
function azanMode() { return lsGet('lumara_azan_mode') || 'adhan'; }
function azanEnabled() { return lsGet('lumara_azan_enable') !== '0'; }
function manualOn() { return lsGet('lumara_manual') === '1'; }

function postAdhanOn() { return lsGet('lumara_postadhan') !== '0'; }
function bismillahOn() { return lsGet('lumara_bismillah') !== '0'; }
function autostartOn() { return lsGet('lumara_autostart') !== '0'; }
function closeTrayOn() { return lsGet('lumara_closetray') !== '0'; }

// A typed time is kept only as two-digit 24-hour hours and minutes; anything else counts as unset.
function validHm(v) {
  return typeof v === 'string' && /^([01]\d|2[0-3]):[0-5]\d$/.test(v);
}

// What the user typed into a time box, read as the time meant: "5:10", "05.10", "0510", "510",
// "17", "5:10 pm" all give two-digit 24-hour "HH:MM"; an empty box gives "" (unset); anything
// else (no such hour or minute, stray text) gives null and is refused.
function readTypedTime(text) {
  var t = String(text == null ? '' : text).trim().toLowerCase().replace(/\s+/g, ' ');
  if (t === '') return '';
  var m = /^(\d{1,2})(?:\s?[:.h]\s?(\d{2})|(\d{2}))?(?:\s?([ap])\.?\s?m?\.?)?$/.exec(t);
  if (!m) return null;
  var h = Number(m[1]);
  var min = Number(m[2] || m[3] || '0');
  if (min > 59) return null;
  if (m[4]) {
    if (h < 1 || h > 12) return null;
    h = h % 12 + (m[4] === 'p' ? 12 : 0);
  } else if (h > 23) {
    return null;
  }
  return pad2(h) + ':' + pad2(min);
}

// A time box's change: a time read as meant is stored and shown in its "HH:MM" form; a refused one
// is marked and leaves the stored time as it was.
function typeManualTime(box) {
  var v = readTypedTime(box.value);
  var bad = v === null;
  box.classList.toggle('bad', bad);
  box.setAttribute('aria-invalid', bad ? 'true' : 'false');
  box.title = bad ? 'Type a time as HH:MM, for example 05:10' : '';
  if (bad) return;
  box.value = v;
  setManualTime(box.dataset.prayer, v);
}

// The typed times, as a record holding only well-formed entries of the five prayers.
function manualTimes() {
  var rec = {};
  try {
    var raw = JSON.parse(lsGet('lumara_times') || '{}');
    if (raw && typeof raw === 'object' && !Array.isArray(raw)) {
      PORDER.forEach(function (p) { if (validHm(raw[p[0]])) rec[p[0]] = raw[p[0]]; });
    }
  } catch (e) { /* unreadable: no typed times */ }
  return rec;
}

function setMethod(v) {
  lsSet('lumara_method', String(v));
  lsSet('lumara_method_set', '1');
  mirror('lumara_method');
  mirror('lumara_method_set');
  refreshPrayer();
}

function setSchool(v) {
  lsSet('lumara_school', String(v));
  lsSet('lumara_school_set', '1');
  mirror('lumara_school');
  mirror('lumara_school_set');
  refreshPrayer();
}

function setAdhan(id) {
  lsSet('lumara_adhan', String(id));
  mirror('lumara_adhan');
}

function setPostAdhan(on) {
  lsSet('lumara_postadhan', on ? '1' : '0');
  mirror('lumara_postadhan');
}

function setBismillah(on) {
  lsSet('lumara_bismillah', on ? '1' : '0');
  mirror('lumara_bismillah');
}

function setAzanEnable(c) {
  lsSet('lumara_azan_enable', c ? '1' : '0');
  mirror('lumara_azan_enable');
}

function setAzanMode(v) {
  lsSet('lumara_azan_mode', String(v));
  mirror('lumara_azan_mode');
}

function setManual(c) {
  lsSet('lumara_manual', c ? '1' : '0');
  mirror('lumara_manual');
  refreshPrayer();
  updatePanel('home');
}

function setManualTime(p, v) {
  if (!PORDER.some(function (x) { return x[0] === p; })) return;
  var rec = {};
  try {
    var raw = JSON.parse(lsGet('lumara_times') || '{}');
    if (raw && typeof raw === 'object' && !Array.isArray(raw)) rec = raw;
  } catch (e) { /* unreadable: start afresh */ }
  rec[p] = validHm(v) ? v : '';
  lsSet('lumara_times', JSON.stringify(rec));
  mirror('lumara_times');
  if (manualOn()) refreshPrayer();
}

function sendHostSwitch(cmd, on) {
  if (!bridgeHas('core')) return;
  hostCall(cmd, { enabled: !!on }).catch(function () {});
}

function setAutostart(on) {
  lsSet('lumara_autostart', on ? '1' : '0');
  sendHostSwitch('set_autostart', on);
}

function setCloseToTray(on) {
  lsSet('lumara_closetray', on ? '1' : '0');
  sendHostSwitch('set_close_to_tray', on);
}

// At every start: the host follows the stored choices (both on by default).
function syncAppPrefs() {
  sendHostSwitch('set_autostart', autostartOn());
  sendHostSwitch('set_close_to_tray', closeTrayOn());
}
