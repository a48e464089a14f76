/* ---- References: helpers other screens use too ---- */

// True on a window at most 900 px wide (the one-column layout).
function isMobileView() {
  try { return !!(window.matchMedia && window.matchMedia('(max-width:900px)').matches); } catch (e) { return false; }
}

// Opens an https address in the system's browser (in the host through open_url, which refuses
// anything else). Links leave the page only as https: any other address goes nowhere, in the host
// and in a browser alike, so a crafted address can never run in a new context of the page.
function openExternal(url) {
  var u = String(url == null ? '' : url);
  if (!/^https:\/\//i.test(u)) return Promise.resolve();
  var fallback = function () { try { window.open(u, '_blank', 'noopener'); } catch (e) { /* blocked */ } };
  if (!bridgeHas('core')) { fallback(); return Promise.resolve(); }
  return hostCall('open_url', { url: u }).then(function () {}, fallback);
}
