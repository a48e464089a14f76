/* ---- Qur'an text font: the root's --qfont, stored in lumara_qfont ---- */
// A stored value may come back from the host's copy, so only a plain font-family list is applied.
function isFontList(v) {
  return typeof v === 'string' && v.length > 0 && v.length <= 200 && /^[A-Za-z0-9 ,'"_-]+$/.test(v);
}

function setQuranFont(v) {
  if (!isFontList(v)) return;
  document.documentElement.style.setProperty('--qfont', v);
  lsSet('lumara_qfont', v);
  mirror('lumara_qfont');
}

function initQuranFont() {
  var v = lsGet('lumara_qfont');
  if (!isFontList(v)) return;
  document.documentElement.style.setProperty('--qfont', v);
  var sel = document.getElementById('qFontSel');
  if (!sel) return;
  var match = Array.prototype.some.call(sel.options, function (o) { return o.value === v; });
  if (match) sel.value = v;
  else if (sel.options.length) sel.selectedIndex = 0;
}
