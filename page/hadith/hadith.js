/* ---- Hadith screen: the collections of the open hadith dataset ----
   Every text of the screen comes from the dataset's JSON files under HAD_BASE (page/frame/bridge.js);
   the screen calls no host command. */
// The two sahih collections that can be browsed; the first opens with the screen.
var HAD_NAMES = { bukhari: 'Sahih al-Bukhari', muslim: 'Sahih Muslim' };
// The four searchable collections. A `coll` row is sahih as a whole (every hadith passes with its
// compiler as grader); the others are judged hadith by hadith through the grade gate.
var HAD_EDITIONS = [
  { id: 'bukhari', name: 'Sahih al-Bukhari', grader: 'Imam al-Bukhari', coll: true },
  { id: 'muslim', name: 'Sahih Muslim', grader: 'Imam Muslim', coll: true },
  { id: 'abudawud', name: 'Sunan Abi Dawud', coll: false },
  { id: 'nasai', name: "Sunan an-Nasa'i", coll: false }
];
// Among several passing gradings of a Sunan hadith, the one by this grader is shown.
var HAD_PREFERRED_GRADER = 'albani';
// One-letter marks of the browsable collections in the bookmark rows.
var HAD_MARKS = { bukhari: 'B', muslim: 'M' };
// A search that could not read its collections, wholly or in part.
var HAD_LOAD_FAILED = "Couldn't load hadith — check your connection and search again.";
var HAD_SOME_FAILED = "Some collections couldn't be loaded — check your connection; the next search tries them again.";

// A hadith number as the dataset gives it: a finite number, or null for anything else.
function hadNumber(v) {
  return typeof v === 'number' && isFinite(v) ? v : null;
}

function hadText(v) {
  return typeof v === 'string' ? v : '';
}

function hadEdition(id) {
  return HAD_EDITIONS.filter(function (e) { return e.id === id; })[0] || null;
}
