/* ---- Right panel: title, sub-line and a body that follows the screen shown ---- */
// Screen id -> panel title and, for screens whose body is a note, the note's text. Screens without a
// title get "Panel".
var PANEL_INFO = {
  refer: { title: 'References', note: '' },
  home: { title: 'Today' },
  quran: { title: "Qur'an" },
  schedule: { title: 'Schedule', note: 'Set surahs to play on chosen days and times. Lumara keeps them running from the tray; recitation audio streams online.' },
  hadith: { title: 'Hadith', note: null },
  duas: { title: 'Duas', note: 'Everyday supplications from the Sunnah.' },
  tasbih: { title: 'Tasbih' },
  names: { title: null, note: '' },
  qibla: { title: 'Qibla', note: 'Bearing is computed from your selected city on the Today page.' },
  nearby: { title: 'Nearby', note: 'Community-sourced (OpenStreetMap); halal is community-reported, not certified.' },
  bookmarks: { title: 'Bookmarks', note: 'Verses and hadith are kept in separate collections.' },
  give: { title: 'Zakāt · Charity', note: 'Hand-vetted organizations; donations open on their own sites.' },
  about: { title: 'About', note: 'The people and projects whose work Lumara is built upon. May Allah reward them.' }
};

// The hadith note names the collections of the hadith screen's own tables.
function hadithPanelNote() {
  var sahih = HAD_EDITIONS.filter(function (e) { return e.coll; }).map(function (e) { return e.name; });
  var graded = HAD_EDITIONS.filter(function (e) { return !e.coll; }).map(function (e) { return e.name; });
  return 'Search covers ' + HAD_EDITIONS.length + ' collections: ' + sahih.join(' and ') + ', plus ' +
    graded.join(' and ') + ', where only hadith graded sahih or hasan are shown. Every result shows its grade, ' +
    'and the two Sahih collections can be browsed chapter by chapter.';
}

// The screen whose controls the panel holds; a redraw for the same screen keeps the panel's scroll.
var panelView = null;

// A screen's controls open at the panel's top: the scroll of the screen before would leave them
// part-way down (the reading list opened at surah 5 after the Today settings had been scrolled). A
// panel that flows with the page (a narrow window) has no scroll of its own, and nothing moves.
function updatePanel(view) {
  if (view !== panelView) {
    var box = document.querySelector('.panel');
    if (box) box.scrollTop = 0;
  }
  panelView = view;
  var info = PANEL_INFO[view] || { title: null, note: '' };
  document.getElementById('panelTitle').textContent = info.title || 'Panel';
  document.getElementById('panelDoc').textContent = view === 'home' ? 'Location · calculation · adhan' : 'Contextual controls';
  var body = document.getElementById('panelBody');
  if (view === 'home') {
    body.innerHTML = panelHome();
  } else if (view === 'quran') {
    body.innerHTML = panelQuran();
    setBrowse(browseMode);
  } else if (view === 'tasbih') {
    body.innerHTML = panelTasbih();
  } else {
    var note = view === 'hadith' ? hadithPanelNote() : info.note;
    body.innerHTML = '<p class="pnote">' + esc(note || '') + '</p>';
  }
}

function saveToday() {
  lsSet('lumara_today_collapsed', '1');
  updatePanel('home');
}

function editToday() {
  lsSet('lumara_today_collapsed', '0');
  updatePanel('home');
}

function panelQuran() {
  var current = reciterId();
  var options = RECITERS.map(function (r) {
    return '<option value="' + esc(r.id) + '"' + (r.id === current ? ' selected' : '') + '>' + esc(r.name) + '</option>';
  }).join('');
  return '<div class="pgrp"><div class="ph">Read</div>' +
    '<div class="seg-panel">' +
    '<button type="button" data-mode="surah" onclick="setBrowse(\'surah\')">Surahs · 114</button>' +
    '<button type="button" data-mode="juz" onclick="setBrowse(\'juz\')">Juz · 30</button>' +
    '</div>' +
    '<div class="browse-list" id="browseList"><div class="loading">Loading…</div></div>' +
    '</div>' +
    '<div class="pgrp"><div class="ph">Reciter</div>' +
    '<select class="pin" id="reciterSelP" onchange="setReciter(this.value)">' + options + '</select>' +
    '</div>' +
    '<div class="pgrp"><p class="pnote panel-credits">' +
    'Arabic text: the Uthmani text of the Quranic Universal Library (Tarteel), as packaged by quran-validator (MIT). ' +
    'Translations that ship with Lumara: Dovrel (Ahmed Ali, contemporary English), Brenwick (Saheeh International) and ' +
    'Kasmandi (Abul Ala Maududi, Urdu). Further languages are fetched on demand from the AlQuran.cloud text service.' +
    '</p></div>';
}

function panelTasbih() {
  var rows = ADHKAR.map(function (d, i) {
    return '<button type="button" class="dhikr-opt' + (i === dIdx ? ' on' : '') + '" onclick="dhikrPick(' + i + '); revealPick(\'#tasbih .tbox\')">' +
      '<span>' + esc(d.tl) + '</span><span class="cnt">×' + esc(String(d.target)) + '</span></button>';
  }).join('');
  return '<div class="pgrp"><div class="ph">Choose a dhikr</div>' + rows + '</div>';
}

// Where the panel flows below the screen (a window 1150 px wide or narrower), what a pick in it opens
// stands out of sight above the pick: the page scrolls it into view, a little below the window's top.
function revealPick(selector) {
  var panel = document.querySelector('.panel');
  var el = document.querySelector(selector);
  if (!panel || !el || getComputedStyle(panel).position === 'sticky') return;
  window.scrollTo({ top: Math.max(0, el.getBoundingClientRect().top + window.scrollY - 18), behavior: 'smooth' });
}
