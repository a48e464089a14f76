/* ---- Bridge to the host -------------------------------------------------------------------------
   The shell injects window.__SHELL__ before this script runs; in a plain browser it is missing and
   every screen takes its browser path instead. */
var IN_SHELL = typeof window.__SHELL__ !== 'undefined';

// Base address of the online Qur'an text API (version 1) and the editions folder of the open hadith
// dataset (version 1).
var API = 'https://api.alquran.cloud/v1';
var HAD_BASE = 'https://cdn.jsdelivr.net/gh/fawazahmed0/hadith-api@1/editions/';

// True when the host's resource databases answered ready; until then the readers go online.
var QURAN_LOCAL = false;
var HADITH_LOCAL = false;

// The guard in front of every use of the bridge: the page runs in the host and the member object
// ("core", "event" or "notification") is there.
function bridgeHas(member) {
  return IN_SHELL && !!window.__SHELL__ && !!window.__SHELL__[member];
}

// Calls a host command; the promise resolves with its JSON answer or rejects with its error text.
// No guard of its own: callers check bridgeHas('core') first.
function qInvoke(cmd, args) {
  return window.__SHELL__.core.invoke(cmd, args);
}

// qInvoke as a promise that cannot throw synchronously (a broken bridge rejects instead).
function hostCall(cmd, args) {
  return new Promise(function (resolve) { resolve(qInvoke(cmd, args)); });
}

function probeReady(cmd) {
  return hostCall(cmd, {}).then(function (answer) { return answer === true; }, function () { return false; });
}

function initQuranLocal() {
  if (!bridgeHas('core')) return Promise.resolve();
  return probeReady('quran_ready').then(function (ok) { QURAN_LOCAL = ok; });
}

function initHadithLocal() {
  if (!bridgeHas('core')) return Promise.resolve();
  return probeReady('hadith_ready').then(function (ok) { HADITH_LOCAL = ok; });
}
