/* ---- Today: location, timetable, countdown, alerts and adhan audio ----
   Still to be filled in; the frame, the start-up and the tray's "Stop adhan" already call these by name. */
var CITY = null;
var adhanAudio = new Audio();

function panelHome() { return ''; }
function renderHeroDates() {}
function initCity() {}
function syncAppPrefs() {}
function ensureNotifPermission() {}
function tick() {}
function fireAzan() {}
function stopAdhan() {}
function playBismillahOnce() {}
