/* ---- References: helpers other screens use too ---- */

// True on a window at most 900 px wide (the one-column layout).
function isMobileView() {
  try { return !!(window.matchMedia && window.matchMedia('(max-width:900px)').matches); } catch (e) { return false; }
}

// Said when the desktop opens no browser for a link: the address is shown to be copied instead.
var LINK_FAULT = "Couldn't open the link — copy its address into your browser:";

// Opens an https address in the system's browser (in the host through open_url, which refuses
// anything else). Links leave the page only as https: any other address goes nowhere, in the host
// and in a browser alike, so a crafted address can never run in a new context of the page.
// `from` is the element the user chose the link with: when the host cannot open the link (no
// browser, or the address refused), the page says so beside it and shows the address; a new
// browsing context would open nothing inside the program.
function openExternal(url, from) {
  var u = String(url == null ? '' : url);
  if (!/^https:\/\//i.test(u)) return Promise.resolve();
  if (!bridgeHas('core')) {
    try { window.open(u, '_blank', 'noopener'); } catch (e) { /* blocked */ }
    return Promise.resolve();
  }
  clearLinkFault();
  return hostCall('open_url', { url: u }).then(function () {}, function () { showLinkFault(u, from); });
}

function clearLinkFault() {
  document.querySelectorAll('.link-fault').forEach(function (el) { el.remove(); });
}

// The message goes after the link's own block (after a grid of cards, not inside it), or at the top
// of the shown screen when the link's element is gone.
function showLinkFault(url, from) {
  clearLinkFault();
  var box = document.createElement('div');
  box.className = 'link-fault';
  box.setAttribute('role', 'alert');
  box.innerHTML = esc(LINK_FAULT) + '<span class="link-addr" dir="ltr">' + esc(url) + '</span>';
  var anchor = from && from.isConnected ? (from.closest('.grid') || from) : null;
  if (anchor) {
    anchor.insertAdjacentElement('afterend', box);
  } else {
    var view = document.querySelector('main > .view.active');
    if (!view) return;
    var head = view.querySelector('.head');
    if (head) head.insertAdjacentElement('afterend', box);
    else view.insertAdjacentElement('afterbegin', box);
  }
  if (box.scrollIntoView) box.scrollIntoView({ block: 'nearest' });
}
