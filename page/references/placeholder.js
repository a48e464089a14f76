/* ---- The question box's placeholder: whole where it fits, else ended at a word ---- */
// A search field keeps room at its right end for its clear button, also while it is empty (WebKitGTK
// draws the placeholder only up to it); one em is that room.
function placeholderFits(input, text) {
  var s = getComputedStyle(input);
  var room = input.clientWidth - (parseFloat(s.paddingLeft) || 0) - (parseFloat(s.paddingRight) || 0) -
    (input.type === 'search' ? parseFloat(s.fontSize) || 0 : 0);
  var ctx = placeholderFits.ctx || (placeholderFits.ctx = document.createElement('canvas').getContext('2d'));
  ctx.font = s.fontStyle + ' ' + s.fontWeight + ' ' + s.fontSize + ' ' + s.fontFamily;
  return ctx.measureText(text).width <= room;
}

// The box would cut its placeholder off mid-word: it shows the words that fit, then "…". The whole
// text stays in data-placeholder. A box not laid out (its screen hidden) is left as it is.
function fitPlaceholder(input) {
  if (!input || !input.clientWidth) return;
  if (input.dataset.placeholder == null) input.dataset.placeholder = input.placeholder;
  var full = input.dataset.placeholder;
  var shown = full;
  var words = full.split(' ');
  while (words.length > 1 && !placeholderFits(input, shown)) {
    words.pop();
    shown = words.join(' ').replace(/[\s.,;:—–-]+$/, '') + '…';
  }
  input.placeholder = shown;
}

function fitRefPlaceholder() {
  fitPlaceholder(document.getElementById('refQ'));
}

window.addEventListener('resize', function () {
  var view = document.getElementById('refer');
  if (view && view.classList.contains('active')) fitRefPlaceholder();
});
if (document.fonts && document.fonts.ready) document.fonts.ready.then(fitRefPlaceholder);
