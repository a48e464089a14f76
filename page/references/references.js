/* ---- References: the AI reading and saved searches ----
   The screen is still to be filled in; the frame and the start-up already call these by name. */
function isMobileView() {
  return window.matchMedia('(max-width:900px)').matches;
}
function openExternal() {}
function initKeyState() {}
function refCacheBadge() {}
function migrateRefCache() {}
