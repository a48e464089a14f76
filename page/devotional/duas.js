/* ---- Du'as screen: the category filter and the du'a cards ----
   The bookmark store behind the hearts (duaId, isDuaBm, toggleDuaBmEl) and the Bookmarks screen's
   Duas tab belong to the bookmarks code. */
var duaCat = 'all';

function initDuaCats() {
  var sel = document.getElementById('duaCatSel');
  if (!sel) return;
  sel.innerHTML = DUA_CATS.map(function (c) {
    return '<option value="' + esc(c.value) + '">' + esc(c.label) + '</option>';
  }).join('');
  sel.value = duaCat;
}

// The store is the bookmarks code's; until it is part of the page the hearts show empty and inert.
function duaBmReady() {
  return typeof duaId === 'function' && typeof isDuaBm === 'function' && typeof toggleDuaBmEl === 'function';
}

function duaCardHtml(d) {
  var ready = duaBmReady();
  var id = ready ? duaId(d) : '';
  var on = ready && isDuaBm(id);
  var head = esc(d.k) + (d.rep ? ' · ' + esc(d.rep) : '');
  return '<article class="dcard">' +
    '<div class="dcard-h"><span class="dcard-k">' + head + '</span>' +
    '<button type="button" class="dheart' + (on ? ' on' : '') + '" title="Bookmark this duʾa" ' +
    'onclick="toggleDuaBmEl(\'' + esc(jsSafe(id)) + '\', this)">' + (on ? '♥' : '♡') + '</button></div>' +
    '<div class="dcard-ar" dir="rtl" lang="ar">' + esc(arabicShown(d.ar)) + '</div>' +
    '<div class="dcard-tl">' + esc(d.tl) + '</div>' +
    '<div class="dcard-en">' + esc(d.en) + '</div>' +
    '</article>';
}

function renderDuas() {
  var list = document.getElementById('duaList');
  if (!list) return;
  var sel = document.getElementById('duaCatSel');
  if (sel && !sel.options.length) initDuaCats();
  var rows = DUAS.filter(function (d) { return duaCat === 'all' || d.cats.indexOf(duaCat) >= 0; });
  list.innerHTML = rows.length ? rows.map(duaCardHtml).join('') : '<p class="dempty">No duʾas in this category.</p>';
}

function duaFilter(value) {
  duaCat = String(value);
  var sel = document.getElementById('duaCatSel');
  if (sel) sel.value = duaCat;
  renderDuas();
}
