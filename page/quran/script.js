/* ---- Scripts, fonts, editions and reading modes; the Arabic text's display steps ---- */
function currentScript() {
  var s = lsGet('lumara_script');
  return Object.prototype.hasOwnProperty.call(SCRIPT_FONT, s) ? s : 'uthmani';
}
// The host holds the Uthmani text only.
function usesUthmaniText() {
  var s = currentScript();
  return s === 'uthmani' || s === 'rasm';
}
function unvocalized() {
  var s = currentScript();
  return s === 'rasm' || s === 'clean';
}

function currentEdition() {
  return lsGet('lumara_translation') || 'Dovrel';
}
function editionMeta(id) {
  var key = id === undefined ? currentEdition() : id;
  return EDITIONS.filter(function (e) { return e.id === key; })[0] || EDITIONS[0];
}
function editionLocal() {
  return !!editionMeta().local;
}
// The host serves the reader's text: its database is ready, the script uses the Uthmani text and the
// translation is one it holds.
function hostServesText() {
  return QURAN_LOCAL && bridgeHas('core') && usesUthmaniText() && editionLocal();
}
function hostServesSearch() {
  return QURAN_LOCAL && bridgeHas('core') && editionLocal();
}

function readMode() {
  var m = lsGet('lumara_readmode');
  return m === 'page' || m === 'mushaf' ? m : 'verse';
}

function setScript(s) {
  var script = Object.prototype.hasOwnProperty.call(SCRIPT_FONT, s) ? s : 'uthmani';
  lsSet('lumara_script', script);
  mirror('lumara_script');
  setQuranFont(SCRIPT_FONT[script]);
  var sel = document.getElementById('qScriptSel');
  if (sel) sel.value = script;
  syncFontPicker();
  reloadReader();
  loadDailyVerse();
}

// Shows the stored font in the picker, or no choice when it is none of the picker's lists.
function syncFontPicker() {
  var sel = document.getElementById('qFontSel');
  if (!sel) return;
  var v = lsGet('lumara_qfont') || FONT_CHOICES[0][0];
  var match = FONT_CHOICES.some(function (f) { return f[0] === v; });
  if (match) sel.value = v;
  else sel.selectedIndex = -1;
}

function setReadMode(m) {
  var mode = m === 'page' || m === 'mushaf' ? m : 'verse';
  lsSet('lumara_readmode', mode);
  mirror('lumara_readmode');
  var sel = document.getElementById('qViewSel');
  if (sel) sel.value = mode;
  syncQControls();
  reloadReader();
}

function syncQControls() {
  var mode = readMode();
  var ed = document.getElementById('qEditionSel');
  if (ed) ed.disabled = mode !== 'verse';
  var sc = document.getElementById('qScriptSel');
  if (sc) sc.disabled = mode === 'mushaf';
  var ft = document.getElementById('qFontSel');
  if (ft) ft.disabled = mode === 'mushaf';
}

function initScript() {
  var sc = document.getElementById('qScriptSel');
  if (sc) {
    sc.innerHTML = SCRIPT_LABELS.map(function (o) {
      return '<option value="' + o[0] + '">' + esc(o[1]) + '</option>';
    }).join('');
    sc.value = currentScript();
  }
  var ft = document.getElementById('qFontSel');
  if (ft) {
    ft.innerHTML = FONT_CHOICES.map(function (o) {
      return '<option value="' + esc(o[0]) + '">' + esc(o[1]) + '</option>';
    }).join('');
    // As at start-up: the stored list when the picker offers it, else the first option.
    var v = lsGet('lumara_qfont');
    if (FONT_CHOICES.some(function (f) { return f[0] === v; })) ft.value = v;
    else ft.selectedIndex = 0;
  }
  var vw = document.getElementById('qViewSel');
  if (vw) {
    vw.innerHTML = VIEW_LABELS.map(function (o) {
      return '<option value="' + o[0] + '">' + esc(o[1]) + '</option>';
    }).join('');
    vw.value = readMode();
  }
  syncQControls();
}

function setEdition(id) {
  lsSet('lumara_translation', String(id));
  mirror('lumara_translation');
  var sel = document.getElementById('qEditionSel');
  if (sel) sel.value = editionMeta().id;
  reloadReader();
  loadDailyVerse();
}

function initEdition() {
  var sel = document.getElementById('qEditionSel');
  if (!sel) return;
  var groups = [];
  EDITIONS.forEach(function (e) { if (groups.indexOf(e.group) < 0) groups.push(e.group); });
  sel.innerHTML = groups.map(function (g) {
    return '<optgroup label="' + esc(g) + '">' + EDITIONS.filter(function (e) { return e.group === g; }).map(function (e) {
      return '<option value="' + esc(e.id) + '">' + esc(e.label) + '</option>';
    }).join('') + '</optgroup>';
  }).join('');
  sel.value = editionMeta().id;
  syncQControls();
}

// Display step of Rasm and Clean: the marks go, runs of blanks become one.
function stripTashkeel(s) {
  return String(s == null ? '' : s).replace(RASM_RE, '').replace(/ {2,}/g, ' ');
}
function showArabic(s) {
  return unvocalized() ? stripTashkeel(s) : String(s == null ? '' : s);
}

// Tajweed markup to escaped HTML with the rules' colours; markup brackets never reach the page.
function tajweedHtml(text) {
  var s = String(text == null ? '' : text);
  var out = '';
  var last = 0;
  var m;
  TJ_RE.lastIndex = 0;
  while ((m = TJ_RE.exec(s)) !== null) {
    out += esc(s.slice(last, m.index));
    var colour = Object.prototype.hasOwnProperty.call(TJ_COLORS, m[1]) ? TJ_COLORS[m[1]] : '';
    out += colour ? '<span class="tj" style="color:' + colour + '">' + esc(m[2]) + '</span>' : esc(m[2]);
    last = m.index + m[0].length;
  }
  return out + esc(s.slice(last));
}
function stripTajweed(text) {
  return String(text == null ? '' : text).replace(TJ_RE, '$2');
}

function tajweedLegend() {
  return '<div class="tj-legend">' + TJ_LEGEND.map(function (l) {
    return '<span><i style="background:' + l[1] + '"></i>' + esc(l[0]) + '</span>';
  }).join('') + '</div>';
}

function bismText() {
  if (currentScript() === 'clean') return 'بسم الله الرحمن الرحيم';
  var b = 'بِسْمِ ٱللَّهِ ٱلرَّحْمَٰنِ ٱلرَّحِيمِ';
  return unvocalized() ? stripTashkeel(b) : b;
}

// The Arabic cell of a verse as HTML: the prepared HTML of an online verse, else the escaped text.
function arCell(v) {
  if (v.html) return v.html;
  return esc(arabicShown(showArabic(v.ar)));
}

// "123" -> "١٢٣"
function arabicDigits(n) {
  return String(n).replace(/[0-9]/g, function (d) { return String.fromCharCode(0x0660 + Number(d)); });
}

function isPosInt(n) {
  return typeof n === 'number' && Number.isInteger(n) && n > 0;
}
