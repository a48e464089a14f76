/* ---- The reading place: the verse at the top of the reader's frame, kept when its text reflows ---- */
// A frame keeps its scroll offset in px while its text reflows to another width, font or layout band,
// so its top would show another verse; the web view has no scroll anchoring of its own. The verse at
// the frame's top, and where its top stands, are remembered as the frame scrolls and put back
// whenever the text reflows without being reopened.
var readerPlace = null;
var placeQueued = false;
// Where the frame's smooth scroll to a verse asked for ends (its scrollTop), while it is under way;
// null otherwise. Its steps are not the reader's place: the asked verse at its end is.
var placeScrollEnd = null;

// What a place is kept by: the verses (also the inline ones of the full-page view) and the lines of
// a mushaf page. They begin in reading order down the frame, so their tops never decrease.
var PLACE_ITEMS = '.ayah, .mus-ay, .mus-line';
var placeItems = { head: null, list: [] };

function readerItems() {
  var body = readerBody();
  var head = body.firstElementChild;
  if (placeItems.head !== head) placeItems = { head: head, list: body.querySelectorAll(PLACE_ITEMS) };
  return placeItems.list;
}

// The frame's laid-out size and its text's height: a change in either is a reflow (or a frame shown
// again after one), where a scroll alone changes neither.
function readerShape(frame) {
  return frame.clientWidth + 'x' + frame.clientHeight + ':' + readerBody().offsetHeight;
}

function frameTopEdge(frame) {
  return frame.getBoundingClientRect().top + frame.clientTop;
}

// The verse at the frame's top: the last item that begins at or above it, where it reaches past it;
// else the first one below (after a heading or a gap). Found by halving, a few boxes read per scroll.
// Taken by where items begin: in the full-page view verses run on within lines, and the glyph boxes
// of tall fonts overlap from line to line, so the verse that ends on the top line is not the one read.
function itemAtTop(top) {
  var items = readerItems();
  var lo = 0;
  var hi = items.length;
  while (lo < hi) {
    var mid = (lo + hi) >> 1;
    if (items[mid].getBoundingClientRect().top > top + 1) hi = mid;
    else lo = mid + 1;
  }
  var above = items[lo - 1];
  if (above && above.getBoundingClientRect().bottom > top + 1) return above;
  return items[lo] || above || null;
}

// A verse begun above the frame's top keeps the share of it scrolled past (its height changes with the
// reflow); one below it, after a heading or a gap, keeps its distance in px. At the frame's start the
// place is the start.
function notePlace(frame, shape) {
  var place = { el: null, above: false, at: 0, shape: shape, scrollTop: frame.scrollTop };
  var top = frameTopEdge(frame);
  var el = frame.scrollTop > 0 ? itemAtTop(top) : null;
  if (el) {
    var r = el.getBoundingClientRect();
    place.el = el;
    place.above = r.top < top && r.height > 0;
    place.at = place.above ? (top - r.top) / r.height : r.top - top;
  }
  readerPlace = place;
}

// Set at once (the frame has no smooth scrolling): the user must not see the text slide.
function putBackPlace(frame, shape) {
  var p = readerPlace;
  var r = p.el.getBoundingClientRect();
  var want = p.above ? -p.at * r.height : p.at;
  frame.scrollTop += r.top - frameTopEdge(frame) - want;
  p.shape = shape;
  p.scrollTop = frame.scrollTop;
}

// A verse asked for is brought to the frame's scroll position end by a smooth scroll: its place is
// the verse where that scroll ends. A reflow on the way asks for it again, where putting back a step
// of the scroll would stop the scroll short of the verse.
function askReaderPlace(el, end) {
  var frame = document.getElementById('quranReader');
  if (!frame || !el) return;
  var top = el.getBoundingClientRect().top - frameTopEdge(frame) + frame.scrollTop - end;
  readerPlace = { el: el, above: false, at: top, shape: readerShape(frame), scrollTop: end };
  placeScrollEnd = end;
}

function keepReaderPlace() {
  var frame = document.getElementById('quranReader');
  if (!frame || !readerBody() || !frame.clientHeight) return; // hidden: nothing laid out to keep
  var shape = readerShape(frame);
  var p = readerPlace;
  var kept = p && (!p.el || p.el.isConnected);
  if (kept && p.el && shape !== p.shape) {
    // On the way to a verse asked for, the verse is asked for again in the new layout: where it
    // stands once shown depends on its own height and on what can be seen of the frame.
    if (placeScrollEnd !== null) showInReader(p.el);
    else putBackPlace(frame, shape);
    return;
  }
  if (placeScrollEnd !== null) {
    if (kept && Math.abs(frame.scrollTop - placeScrollEnd) > 1) return; // the asked scroll goes on
    placeScrollEnd = null;
  }
  // The scroll of a put-back changes nothing: the place stays as it was taken, free of rounding.
  if (kept && shape === p.shape && frame.scrollTop === p.scrollTop) return;
  notePlace(frame, shape);
}

// Scrolls note the place once a frame, before it is drawn; a reflow is seen after layout, before the
// reflowed text is drawn. A reflow met first by a scroll's note is put back there all the same.
function watchReaderPlace() {
  var frame = document.getElementById('quranReader');
  var body = readerBody();
  if (!frame || !body || typeof ResizeObserver !== 'function') return;
  // The user's own scrolling ends an asked scroll's hold on the place.
  var userScrolls = function () { placeScrollEnd = null; };
  ['wheel', 'touchstart', 'pointerdown'].forEach(function (type) {
    frame.addEventListener(type, userScrolls, { passive: true });
  });
  document.addEventListener('keydown', userScrolls, { passive: true });
  frame.addEventListener('scroll', function () {
    if (placeQueued) return;
    placeQueued = true;
    requestAnimationFrame(function () {
      placeQueued = false;
      keepReaderPlace();
    });
  }, { passive: true });
  var observer = new ResizeObserver(keepReaderPlace);
  observer.observe(frame);
  observer.observe(body);
}
