/* ---- Tasbih: a tap counter over ADHKAR; row and count live in the page only ---- */
var dIdx = 0;
var tCount = 0;
var _tGlowTimer = null;

function initDhikr() {
  var sel = document.getElementById('dhikrSel');
  if (sel) {
    sel.innerHTML = ADHKAR.map(function (d, i) {
      return '<option value="' + i + '">' + esc(isolateBidi(d.tl)) + ' — ×' + d.target + '</option>';
    }).join('');
  }
  dhikrPick(0);
}

function dhikrPick(i) {
  var n = Number(i);
  if (!(n >= 0 && n < ADHKAR.length)) return;
  dIdx = Math.floor(n);
  tCount = 0;
  var sel = document.getElementById('dhikrSel');
  if (sel) sel.value = String(dIdx);
  tasbihRender();
}

function tasbihRender() {
  var d = ADHKAR[dIdx];
  var phrase = document.getElementById('tPhrase');
  if (!phrase) return;
  // Page-held content only (verses from verses.js, the rest from ADHKAR), never outside text.
  phrase.innerHTML = d.ar;
  phrase.classList.toggle('long', d.ar.length > 34);
  document.getElementById('tPhraseEn').textContent = d.tl;
  document.getElementById('tN').textContent = String(tCount);
  document.getElementById('tOf').textContent = 'of ' + d.target;
  document.querySelectorAll('#panelBody .dhikr-opt').forEach(function (el, i) {
    el.classList.toggle('on', i === dIdx);
  });
}

function tasbihTap() {
  tCount += 1;
  document.getElementById('tN').textContent = String(tCount);
  if (tCount === ADHKAR[dIdx].target) {
    var c = document.getElementById('tCounter');
    c.style.boxShadow = '0 0 34px rgba(23,185,166,.75)';
    clearTimeout(_tGlowTimer);
    _tGlowTimer = setTimeout(function () { c.style.boxShadow = ''; }, 700);
  }
}

function tasbihReset() {
  tCount = 0;
  tasbihRender();
}
