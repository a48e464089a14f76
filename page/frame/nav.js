/* ---- Screens and navigation: rail, tab bar and More sheet ---- */
var MNAV_PRIMARY = ['home', 'quran', 'duas', 'qibla'];

// A screen's first showing is told by its flag; the screens' own code sets the first three.
var quranLoaded = false;
var hadithLoaded = false;
var namesLoaded = false;
var nearbyLoaded = false;

// What showing a screen does beyond the switch itself.
var VIEW_STEPS = {
  quran: function () {
    if (!quranLoaded) {
      selKey = 's1';
      openSurah(1, 'ٱلْفَاتِحَة', 'Al-Fātiḥah', 7);
    } else {
      syncPlayerToReader();
    }
  },
  hadith: function () {
    if (!hadithLoaded) setColl(Object.keys(HAD_NAMES)[0]);
    else hadRevisit();
  },
  names: function () { if (!namesLoaded) renderNames(); else buildRibbon(); },
  nearby: function () {
    if (!nearbyLoaded) {
      nearbyLoaded = true;
      renderNearby();
    }
  },
  schedule: function () { renderSchedule(); },
  qibla: function () { updateQibla(); autoCompass(); qiblaSun(); },
  refer: function () { initKeyState(); refCacheBadge(); fitRefPlaceholder(); },
  bookmarks: function () { setBmTab('verses'); }
};

// One screen's fault must not leave the frame half switched.
function guarded(fn) {
  try { fn(); } catch (e) { console.error(e); }
}

function showView(id) {
  var shown = document.querySelector('main > section.view.active');
  var changed = !shown || shown.id !== id;
  document.querySelectorAll('.rail .nav-item').forEach(function (el) {
    el.classList.toggle('active', el.dataset.view === id);
  });
  document.querySelectorAll('main > section.view').forEach(function (sec) {
    sec.classList.toggle('active', sec.id === id);
  });
  if (id !== 'names') {
    guarded(stopNamesRecite);
    guarded(stopRibbon);
  }
  if (Object.prototype.hasOwnProperty.call(VIEW_STEPS, id)) guarded(VIEW_STEPS[id]);
  guarded(function () { updatePanel(id); });
  guarded(releasePlayerFault);
  guarded(updatePlayerVisibility);
  syncMnav(id);
  // Another screen opens at its top: the window's scroll of a long screen would clip the new one's
  // head.
  if (changed) window.scrollTo(0, 0);
}

function mgo(id) {
  showView(id);
  closeMore();
  window.scrollTo(0, 0);
}

function toggleMore() {
  var sheet = document.getElementById('msheet');
  if (sheet) sheet.classList.toggle('open');
}

function closeMore() {
  var sheet = document.getElementById('msheet');
  if (sheet) sheet.classList.remove('open');
}

function mSettings() {
  showView('home');
  closeMore();
  setTimeout(function () {
    var panel = document.querySelector('.panel');
    if (panel) panel.scrollIntoView({ behavior: 'smooth', block: 'start' });
  }, 80);
}

function syncMnav(id) {
  document.querySelectorAll('#mnav .mtab[data-view]').forEach(function (tab) {
    tab.classList.toggle('active', tab.dataset.view === id);
  });
  var more = document.getElementById('mtabMore');
  if (more) more.classList.toggle('active', MNAV_PRIMARY.indexOf(id) < 0);
}

document.querySelectorAll('.rail .nav-item').forEach(function (el) {
  el.addEventListener('click', function () { showView(el.dataset.view); });
});
