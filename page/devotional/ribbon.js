/* ---- The 99 Names frame: a ribbon of the Name ﷲ moving round the border ---- */
var _ribbonRAF = null;
var _ribbonResizeTimer = null;
var _ribbonOffset = 0;
var SVG_NS = 'http://www.w3.org/2000/svg';

// One closed rounded rectangle, clockwise from the end of the top-left corner.
function ribbonPathD(W, H, p, r) {
  var x0 = p, y0 = p, x1 = W - p, y1 = H - p;
  return 'M' + (x0 + r) + ' ' + y0 +
    ' H' + (x1 - r) + ' A' + r + ' ' + r + ' 0 0 1 ' + x1 + ' ' + (y0 + r) +
    ' V' + (y1 - r) + ' A' + r + ' ' + r + ' 0 0 1 ' + (x1 - r) + ' ' + y1 +
    ' H' + (x0 + r) + ' A' + r + ' ' + r + ' 0 0 1 ' + x0 + ' ' + (y1 - r) +
    ' V' + (y0 + r) + ' A' + r + ' ' + r + ' 0 0 1 ' + (x0 + r) + ' ' + y0 + ' Z';
}

// At least 12 glyphs, about one per 50 px of border, evenly spaced so the loop closes on itself.
function ribbonCount(P) {
  return Math.max(12, Math.round(P / 50));
}

function buildRibbon() {
  var svg = document.getElementById('nfRibbon');
  var path = document.getElementById('nfPath');
  if (!svg || !path) return;
  var frame = svg.parentNode;
  var W = frame.clientWidth;
  var H = frame.clientHeight;
  if (W < 80 || H < 80) return;
  svg.setAttribute('width', W);
  svg.setAttribute('height', H);
  svg.setAttribute('viewBox', '0 0 ' + W + ' ' + H);
  var p = isMobileView() ? 22 : 26;
  path.setAttribute('d', ribbonPathD(W, H, p, 18));
  var P = path.getTotalLength();
  if (_ribbonRAF !== null) {
    cancelAnimationFrame(_ribbonRAF);
    _ribbonRAF = null;
  }
  svg.querySelectorAll('text').forEach(function (t) { t.remove(); });
  if (!(P > 0)) return;
  var N = ribbonCount(P);
  var spacing = P / N;
  var nodes = [];
  for (var i = 0; i < N; i++) {
    var t = document.createElementNS(SVG_NS, 'text');
    t.setAttribute('text-anchor', 'middle');
    t.setAttribute('dominant-baseline', 'central');
    t.setAttribute('font-size', '19');
    t.textContent = 'ﷲ';
    svg.appendChild(t);
    nodes.push(t);
  }
  var place = function (o) {
    for (var j = 0; j < N; j++) {
      var pt = path.getPointAtLength((j * spacing + o) % P);
      nodes[j].setAttribute('x', pt.x.toFixed(1));
      nodes[j].setAttribute('y', pt.y.toFixed(1));
    }
  };
  if (window.matchMedia('(prefers-reduced-motion: reduce)').matches) {
    place(0);
    return;
  }
  // The ribbon carries on from where it stood when the screen was left.
  _ribbonOffset %= P;
  var step = function () {
    place(_ribbonOffset);
    _ribbonOffset = (_ribbonOffset + P / 3600) % P;
    _ribbonRAF = requestAnimationFrame(step);
  };
  step();
}

// Its frame loop runs only while the 99 Names screen shows: a loop left running behind another
// screen would redraw the page sixty times a second for nothing.
function stopRibbon() {
  if (_ribbonRAF === null) return;
  cancelAnimationFrame(_ribbonRAF);
  _ribbonRAF = null;
}

window.addEventListener('resize', function () {
  clearTimeout(_ribbonResizeTimer);
  _ribbonResizeTimer = setTimeout(function () {
    var view = document.getElementById('names');
    if (namesLoaded && view && view.classList.contains('active')) buildRibbon();
  }, 200);
});
