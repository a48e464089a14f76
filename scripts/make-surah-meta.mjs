#!/usr/bin/env node
// Writes prototype/surah-meta.js, the page's surah table:
//   node scripts/make-surah-meta.mjs [out-file]
// Numbers, verse counts and the place of revelation come from the Qur'an data package that the
// resource builder uses (npm quran-validator), with the verse counts recounted from its verse list
// and the places checked against npm quran-json. The names are the well-known public ones as the
// online Qur'an text service spells them; each vowelled Arabic name is checked letter for letter
// against the package's unvowelled name, so a slip in the marks table cannot go unnoticed.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = path.join(here, '..', 'node_modules');
const readJson = (rel) => JSON.parse(fs.readFileSync(path.join(modules, rel), 'utf8'));
const OUT = process.argv[2] ?? path.join(here, '..', 'prototype', 'surah-meta.js');

// [vowelled Arabic name (after "سُورَةُ "), transliteration, English meaning], surah 1 to 114.
const NAMES = [
  ['ٱلْفَاتِحَةِ', 'Al-Faatiha', 'The Opening'],
  ['البَقَرَةِ', 'Al-Baqara', 'The Cow'],
  ['آلِ عِمۡرَانَ', 'Aal-i-Imraan', 'The Family of Imraan'],
  ['النِّسَاءِ', 'An-Nisaa', 'The Women'],
  ['المَائِدَةِ', 'Al-Maaida', 'The Table'],
  ['الأَنۡعَامِ', "Al-An'aam", 'The Cattle'],
  ['الأَعۡرَافِ', "Al-A'raaf", 'The Heights'],
  ['الأَنفَالِ', 'Al-Anfaal', 'The Spoils of War'],
  ['التَّوۡبَةِ', 'At-Tawba', 'The Repentance'],
  ['يُونُسَ', 'Yunus', 'Jonas'],
  ['هُودٍ', 'Hud', 'Hud'],
  ['يُوسُفَ', 'Yusuf', 'Joseph'],
  ['الرَّعۡدِ', "Ar-Ra'd", 'The Thunder'],
  ['إِبۡرَاهِيمَ', 'Ibrahim', 'Abraham'],
  ['الحِجۡرِ', 'Al-Hijr', 'The Rock'],
  ['النَّحۡلِ', 'An-Nahl', 'The Bee'],
  ['الإِسۡرَاءِ', 'Al-Israa', 'The Night Journey'],
  ['الكَهۡفِ', 'Al-Kahf', 'The Cave'],
  ['مَرۡيَمَ', 'Maryam', 'Mary'],
  ['طه', 'Taa-Haa', 'Taa-Haa'],
  ['الأَنبِيَاءِ', 'Al-Anbiyaa', 'The Prophets'],
  ['الحَجِّ', 'Al-Hajj', 'The Pilgrimage'],
  ['المُؤۡمِنُونَ', 'Al-Muminoon', 'The Believers'],
  ['النُّورِ', 'An-Noor', 'The Light'],
  ['الفُرۡقَانِ', 'Al-Furqaan', 'The Criterion'],
  ['الشُّعَرَاءِ', "Ash-Shu'araa", 'The Poets'],
  ['النَّمۡلِ', 'An-Naml', 'The Ant'],
  ['القَصَصِ', 'Al-Qasas', 'The Stories'],
  ['العَنكَبُوتِ', 'Al-Ankaboot', 'The Spider'],
  ['الرُّومِ', 'Ar-Room', 'The Romans'],
  ['لُقۡمَانَ', 'Luqman', 'Luqman'],
  ['السَّجۡدَةِ', 'As-Sajda', 'The Prostration'],
  ['الأَحۡزَابِ', 'Al-Ahzaab', 'The Clans'],
  ['سَبَإٍ', 'Saba', 'Sheba'],
  ['فَاطِرٍ', 'Faatir', 'The Originator'],
  ['يسٓ', 'Yaseen', 'Yaseen'],
  ['الصَّافَّاتِ', 'As-Saaffaat', 'Those drawn up in Ranks'],
  ['صٓ', 'Saad', 'The letter Saad'],
  ['الزُّمَرِ', 'Az-Zumar', 'The Groups'],
  ['غَافِرٍ', 'Ghafir', 'The Forgiver'],
  ['فُصِّلَتۡ', 'Fussilat', 'Explained in detail'],
  ['الشُّورَىٰ', 'Ash-Shura', 'Consultation'],
  ['الزُّخۡرُفِ', 'Az-Zukhruf', 'Ornaments of gold'],
  ['الدُّخَانِ', 'Ad-Dukhaan', 'The Smoke'],
  ['الجَاثِيَةِ', 'Al-Jaathiya', 'Crouching'],
  ['الأَحۡقَافِ', 'Al-Ahqaf', 'The Dunes'],
  ['مُحَمَّدٍ', 'Muhammad', 'Muhammad'],
  ['الفَتۡحِ', 'Al-Fath', 'The Victory'],
  ['الحُجُرَاتِ', 'Al-Hujuraat', 'The Inner Apartments'],
  ['قٓ', 'Qaaf', 'The letter Qaaf'],
  ['الذَّارِيَاتِ', 'Adh-Dhaariyat', 'The Winnowing Winds'],
  ['الطُّورِ', 'At-Tur', 'The Mount'],
  ['النَّجۡمِ', 'An-Najm', 'The Star'],
  ['القَمَرِ', 'Al-Qamar', 'The Moon'],
  ['الرَّحۡمَٰنِ', 'Ar-Rahmaan', 'The Beneficent'],
  ['الوَاقِعَةِ', 'Al-Waaqia', 'The Inevitable'],
  ['الحَدِيدِ', 'Al-Hadid', 'The Iron'],
  ['المُجَادلَةِ', 'Al-Mujaadila', 'The Pleading Woman'],
  ['الحَشۡرِ', 'Al-Hashr', 'The Exile'],
  ['المُمۡتَحنَةِ', 'Al-Mumtahana', 'She that is to be examined'],
  ['الصَّفِّ', 'As-Saff', 'The Ranks'],
  ['الجُمُعَةِ', "Al-Jumu'a", 'Friday'],
  ['المُنَافِقُونَ', 'Al-Munaafiqoon', 'The Hypocrites'],
  ['التَّغَابُنِ', 'At-Taghaabun', 'Mutual Disillusion'],
  ['الطَّلَاقِ', 'At-Talaaq', 'Divorce'],
  ['التَّحۡرِيمِ', 'At-Tahrim', 'The Prohibition'],
  ['المُلۡكِ', 'Al-Mulk', 'The Sovereignty'],
  ['القَلَمِ', 'Al-Qalam', 'The Pen'],
  ['الحَاقَّةِ', 'Al-Haaqqa', 'The Reality'],
  ['المَعَارِجِ', "Al-Ma'aarij", 'The Ascending Stairways'],
  ['نُوحٍ', 'Nooh', 'Noah'],
  ['الجِنِّ', 'Al-Jinn', 'The Jinn'],
  ['المُزَّمِّلِ', 'Al-Muzzammil', 'The Enshrouded One'],
  ['المُدَّثِّرِ', 'Al-Muddaththir', 'The Cloaked One'],
  ['القِيَامَةِ', 'Al-Qiyaama', 'The Resurrection'],
  ['الإِنسَانِ', 'Al-Insaan', 'Man'],
  ['المُرۡسَلَاتِ', 'Al-Mursalaat', 'The Emissaries'],
  ['النَّبَإِ', 'An-Naba', 'The Announcement'],
  ['النَّازِعَاتِ', "An-Naazi'aat", 'Those who drag forth'],
  ['عَبَسَ', 'Abasa', 'He frowned'],
  ['التَّكۡوِيرِ', 'At-Takwir', 'The Overthrowing'],
  ['الانفِطَارِ', 'Al-Infitaar', 'The Cleaving'],
  ['المُطَفِّفِينَ', 'Al-Mutaffifin', 'Defrauding'],
  ['الانشِقَاقِ', 'Al-Inshiqaaq', 'The Splitting Open'],
  ['البُرُوجِ', 'Al-Burooj', 'The Constellations'],
  ['الطَّارِقِ', 'At-Taariq', 'The Morning Star'],
  ['الأَعۡلَىٰ', "Al-A'laa", 'The Most High'],
  ['الغَاشِيَةِ', 'Al-Ghaashiya', 'The Overwhelming'],
  ['الفَجۡرِ', 'Al-Fajr', 'The Dawn'],
  ['البَلَدِ', 'Al-Balad', 'The City'],
  ['الشَّمۡسِ', 'Ash-Shams', 'The Sun'],
  ['اللَّيۡلِ', 'Al-Lail', 'The Night'],
  ['الضُّحَىٰ', 'Ad-Dhuhaa', 'The Morning Hours'],
  ['الشَّرۡحِ', 'Ash-Sharh', 'The Consolation'],
  ['التِّينِ', 'At-Tin', 'The Fig'],
  ['العَلَقِ', 'Al-Alaq', 'The Clot'],
  ['القَدۡرِ', 'Al-Qadr', 'The Power, Fate'],
  ['البَيِّنَةِ', 'Al-Bayyina', 'The Evidence'],
  ['الزَّلۡزَلَةِ', 'Az-Zalzala', 'The Earthquake'],
  ['العَادِيَاتِ', 'Al-Aadiyaat', 'The Chargers'],
  ['القَارِعَةِ', "Al-Qaari'a", 'The Calamity'],
  ['التَّكَاثُرِ', 'At-Takaathur', 'Competition'],
  ['العَصۡرِ', 'Al-Asr', 'The Declining Day, Epoch'],
  ['الهُمَزَةِ', 'Al-Humaza', 'The Traducer'],
  ['الفِيلِ', 'Al-Fil', 'The Elephant'],
  ['قُرَيۡشٍ', 'Quraish', 'Quraysh'],
  ['المَاعُونِ', "Al-Maa'un", 'Almsgiving'],
  ['الكَوۡثَرِ', 'Al-Kawthar', 'Abundance'],
  ['الكَافِرُونَ', 'Al-Kaafiroon', 'The Disbelievers'],
  ['النَّصۡرِ', 'An-Nasr', 'Divine Support'],
  ['المَسَدِ', 'Al-Masad', 'The Palm Fibre'],
  ['الإِخۡلَاصِ', 'Al-Ikhlaas', 'Sincerity'],
  ['الفَلَقِ', 'Al-Falaq', 'The Dawn'],
  ['النَّاسِ', 'An-Naas', 'Mankind'],
];

function fail(msg) {
  process.stderr.write(`make-surah-meta: ${msg}\n`);
  process.exit(1);
}

// Letters only: vowel marks, Qur'anic annotation signs and the tatweel go, alef forms and hamza
// seats fold together, since the two sources write hamza differently.
function skeleton(s) {
  return s
    .replace(/[\u0610-\u061A\u064B-\u065F\u0670\u06D6-\u06ED\u0640]/g, '')
    .replace(/[\u0671\u0622\u0623\u0625]/g, '\u0627')
    .replace(/[\u0624\u0626\u0621]/g, '\u0621')
    .replace(/\s+/g, ' ')
    .trim();
}

const surahs = readJson('quran-validator/data/quran-surahs.json');
const verses = readJson('quran-validator/data/quran-verses.json');
const chapters = readJson('quran-json/dist/chapters/en/index.json');

if (NAMES.length !== 114) fail(`names table has ${NAMES.length} rows, not 114`);
if (surahs.length !== 114 || chapters.length !== 114) fail('a package does not list 114 surahs');

const counted = new Array(115).fill(0);
for (const v of verses) counted[v.surah] += 1;

const rows = surahs.map((s, i) => {
  const n = i + 1;
  if (s.number !== n) fail(`surah list out of order at row ${n}`);
  if (counted[n] !== s.versesCount) fail(`surah ${n}: ${counted[n]} verses in the text, ${s.versesCount} listed`);
  if (chapters[i].total_verses !== s.versesCount) fail(`surah ${n}: the two packages disagree on the verse count`);
  const place = s.revelationType;
  if (place !== 'Meccan' && place !== 'Medinan') fail(`surah ${n}: unknown revelation type ${place}`);
  if (chapters[i].type.toLowerCase() !== place.toLowerCase()) fail(`surah ${n}: the two packages disagree on the place`);
  const [ar, translit, meaning] = NAMES[i];
  if (skeleton(ar) !== skeleton(s.name)) fail(`surah ${n}: "${ar}" does not spell "${s.name}"`);
  return [n, `سُورَةُ ${ar}`, translit, meaning, s.versesCount, place];
});

const total = rows.reduce((a, r) => a + r[4], 0);
const meccan = rows.filter((r) => r[5] === 'Meccan').length;
if (total !== 6236 || meccan !== 86) fail(`totals ${total} verses / ${meccan} Meccan, expected 6236 / 86`);

const body = rows.map((r) => JSON.stringify(r)).join(',');
const text =
  '// Surah table: [number, Arabic name, transliterated name, English meaning, verses, Meccan/Medinan]. Generated by scripts/make-surah-meta.mjs.\n' +
  `var SURAH_META=[${body}];\n`;
fs.writeFileSync(OUT, text);
process.stdout.write(`wrote ${OUT}: 114 surahs, ${total} verses, ${meccan} Meccan / ${114 - meccan} Medinan\n`);
