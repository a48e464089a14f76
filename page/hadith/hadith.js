/* ---- Hadith screen and bookmarks ----
   Browsing, search and the bookmark lists are still to be filled in; the frame calls these by name. */
// The two sahih collections that can be browsed; the first opens with the screen.
var HAD_NAMES = { bukhari: 'Sahih al-Bukhari', muslim: 'Sahih Muslim' };
// The four searchable collections.
var HAD_EDITIONS = [
  { id: 'bukhari', name: 'Sahih al-Bukhari', grader: 'Imam al-Bukhari', coll: true },
  { id: 'muslim', name: 'Sahih Muslim', grader: 'Imam Muslim', coll: true },
  { id: 'abudawud', name: 'Sunan Abi Dawud', coll: false },
  { id: 'nasai', name: "Sunan an-Nasa'i", coll: false }
];

function setColl() {}
function setBmTab() {}

// The rail's badge counts verse bookmarks only; a stored list that does not parse counts as empty.
function updateBmBadge() {
  var badge = document.getElementById('bmBadge');
  if (!badge) return;
  var list;
  try { list = JSON.parse(lsGet('lumara_bm') || '[]'); } catch (e) { list = []; }
  badge.textContent = String(Array.isArray(list) ? list.length : 0);
}
function isBm() { return false; }
function toggleBm() {}
function toggleBmEl() {}
function toggleRefVerse() {}
function refHadSaved() { return false; }
function toggleRefHad() {}
function searchHadith() { return Promise.resolve([]); }
