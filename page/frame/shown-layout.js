/* ---- Scroll areas laid out while the window was hidden ----
   Started hidden in the tray, the page is laid out before its window first shows; WebKitGTK then
   keeps the scroll extents of the side columns from that layout, and the right panel shows a
   horizontal scroll bar that none of its content needs. Laying those scroll areas out again when
   the page becomes visible sets them right ("hidden" keeps each one's scroll position). */
function refreshScrollAreas() {
  document.querySelectorAll('.panel, .rail').forEach(function (el) {
    el.style.overflowY = 'hidden';
    void el.offsetWidth;
    el.style.overflowY = '';
  });
}

document.addEventListener('visibilitychange', function () {
  if (document.visibilityState === 'visible') refreshScrollAreas();
});
