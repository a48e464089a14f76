/* ---- Devotional tools: du'as, tasbih, the 99 Names, charity and acknowledgements ----
   The screens are still to be filled in; the frame and the start-up already call these by name. */
// The remembrance phrases of the tasbih counter: transliteration and target count (Arabic to come).
var ADHKAR = [
  { ar: '', tl: 'SubḥānAllāh', target: 33 },
  { ar: '', tl: 'Alḥamdulillāh', target: 33 },
  { ar: '', tl: 'Allāhu Akbar', target: 34 },
  { ar: '', tl: 'Lā ilāha illa-llāh', target: 100 },
  { ar: '', tl: 'Astaghfirullāh', target: 100 },
  { ar: '', tl: 'Allāhumma-ghfir lī', target: 100 },
  { ar: '', tl: 'SubḥānAllāhi wa bi-ḥamdih', target: 100 },
  { ar: '', tl: 'SubḥānAllāhi-l-ʿAẓīm', target: 100 },
  { ar: '', tl: 'Lā ḥawla wa lā quwwata illā billāh', target: 100 },
  { ar: '', tl: 'Allāhumma innī asʾaluka-l-Jannah', target: 3 },
  { ar: '', tl: 'Ṣalawāt upon the Prophet ﷺ', target: 10 },
  { ar: '', tl: 'Rabbanā ātinā fi-d-dunyā ḥasanah… (2:201)', target: 3 },
  { ar: '', tl: 'Āyat al-Kursī (2:255)', target: 1 },
  { ar: '', tl: 'The 4 Quls (Kāfirūn · Ikhlāṣ · Falaq · Nās)', target: 3 }
];
var dIdx = 0;
var _namesAudio = null;

function renderDuas() {}
function initDhikr() {}
function dhikrPick() {}
function renderNames() {}
function stopNamesRecite() {}
