/* ---- Qur'an tables: editions, reciters, juz, mushaf pages, tajweed colours, verses of the day ---- */
// Online services of the reader. The text API's base (API) is the frame's.
var QDATA_BASE = 'https://api.quran.com/api/v4';
var QCF_FONT_BASE = 'https://quran.com/fonts/quran/hafs/v2/woff2/';
var VERSE_AUDIO_BASE = 'https://everyayah.com/data/';
var WORD_AUDIO_BASE = 'https://audio.qurancdn.com/wbw/';

// Script -> the Qur'an font paired with it; its keys are the valid scripts.
var SCRIPT_FONT = {
  uthmani: "'Amiri Quran','Scheherazade New','Amiri',serif",
  rasm: "'Amiri Quran','Scheherazade New','Amiri',serif",
  clean: "'Scheherazade New','Amiri',serif",
  indopak: "'Scheherazade New',serif",
  tajweed: "'Amiri Quran','Scheherazade New','Amiri',serif"
};

var SCRIPT_LABELS = [
  ['uthmani', 'Uthmānī'],
  ['rasm', 'Uthmānī — no tashkīl (Rasm)'],
  ['clean', 'Arabic — no diacritics (Imlāʾī)'],
  ['indopak', 'IndoPak'],
  ['tajweed', 'Tajwīd (colored)']
];

var FONT_CHOICES = [
  ["'Amiri Quran','Scheherazade New','Amiri',serif", 'Amiri Quran (Uthmānī)'],
  ["'Scheherazade New',serif", 'Scheherazade (Naskh)'],
  ["'Noto Naskh Arabic',serif", 'Noto Naskh (modern)'],
  ["'Noto Nastaliq Urdu',serif", 'Nastaʿlīq (IndoPak style)'],
  ["'Lateef',serif", 'Lateef'],
  ["'Reem Kufi',sans-serif", 'Reem Kufi']
];

var VIEW_LABELS = [
  ['verse', 'Verse-by-verse'],
  ['page', 'Full page (Arabic only)'],
  ['mushaf', 'Madinah Mushaf (page)']
];

// The first row is the fallback of every lookup. api: the edition in the online text API.
var EDITIONS = [
  { id: 'Dovrel', lang: 'en', api: 'en.ahmedali', local: true, group: 'English', label: 'English — Clear (Dovrel, modern)' },
  { id: 'Brenwick', lang: 'en', api: 'en.sahih', local: true, group: 'English', label: 'English — Brenwick (classic)' },
  { id: 'Kasmandi', lang: 'ur', api: 'ur.maududi', local: true, rtl: true, group: 'South Asia', label: 'Urdu — اردو (Kasmandi)' },
  { id: 'Hindi', lang: 'hi', api: 'hi.hindi', group: 'South Asia', label: 'Hindi — हिन्दी' },
  { id: 'Bengali', lang: 'bn', api: 'bn.bengali', group: 'South Asia', label: 'Bengali — বাংলা' },
  { id: 'Tamil', lang: 'ta', api: 'ta.tamil', group: 'South Asia', label: 'Tamil — தமிழ்' },
  { id: 'Indonesian', lang: 'id', api: 'id.indonesian', group: 'Southeast Asia', label: 'Indonesian — Bahasa Indonesia' },
  { id: 'Malay', lang: 'ms', api: 'ms.basmeih', group: 'Southeast Asia', label: 'Malay — Bahasa Melayu' },
  { id: 'Turkish', lang: 'tr', api: 'tr.diyanet', group: 'Middle East · Central Asia', label: 'Turkish — Türkçe' },
  { id: 'Persian', lang: 'fa', api: 'fa.makarem', rtl: true, group: 'Middle East · Central Asia', label: 'Persian — فارسی' },
  { id: 'French', lang: 'fr', api: 'fr.hamidullah', group: 'Europe · East Asia', label: 'French — Français' },
  { id: 'Spanish', lang: 'es', api: 'es.cortes', group: 'Europe · East Asia', label: 'Spanish — Español' },
  { id: 'Russian', lang: 'ru', api: 'ru.kuliev', group: 'Europe · East Asia', label: 'Russian — Русский' },
  { id: 'German', lang: 'de', api: 'de.bubenheim', group: 'Europe · East Asia', label: 'German — Deutsch' },
  { id: 'Chinese', lang: 'zh', api: 'zh.jian', group: 'Europe · East Asia', label: 'Chinese — 中文' }
];

// id: the reciter's folder on the verse-audio host. The first is the default.
var RECITERS = [
  { id: 'Alafasy_128kbps', name: 'Mishary Rashid Alafasy' },
  { id: 'Abdul_Basit_Murattal_192kbps', name: 'Abdul Basit (Murattal)' },
  { id: 'Abdurrahmaan_As-Sudais_192kbps', name: 'Abdurrahman As-Sudais' },
  { id: 'Husary_128kbps', name: 'Mahmoud Khalil Al-Husary' },
  { id: 'Minshawy_Murattal_128kbps', name: 'Mohamed Siddiq El-Minshawi' },
  { id: 'Saood_ash-Shuraym_128kbps', name: "Sa'ud ash-Shuraym" },
  { id: 'Maher_AlMuaiqly_64kbps', name: 'Maher Al-Muaiqly' },
  { id: 'Ghamadi_40kbps', name: 'Saad Al-Ghamdi' },
  { id: 'Hudhaify_128kbps', name: 'Ali Al-Hudhaify' }
];

// Juz: name and first verse [surah, verse]; JUZ_AR its Arabic name.
var JUZ = [
  ['Alif Lām Mīm', 1, 1], ['Sayaqūl', 2, 142], ["Tilka 'r-Rusul", 2, 253], ['Lan Tanālū', 3, 93],
  ["Wa'l-Muḥṣanāt", 4, 24], ["Lā Yuḥibbu'llāh", 4, 148], ['Wa Idhā Samiʿū', 5, 82], ['Wa Law Annanā', 6, 111],
  ["Qāla 'l-Malaʾ", 7, 88], ["Wa'ʿlamū", 8, 41], ['Yaʿtadhirūn', 9, 93], ['Wa Mā Min Dābbah', 11, 6],
  ['Wa Mā Ubarriʾu', 12, 53], ['Rubamā', 15, 1], ["Subḥāna 'lladhī", 17, 1], ['Qāla Alam', 18, 75],
  ['Iqtaraba', 21, 1], ['Qad Aflaḥa', 23, 1], ["Wa Qāla 'lladhīna", 25, 21], ['Aman Khalaqa', 27, 56],
  ['Utlu Mā Ūḥiya', 29, 46], ['Wa Man Yaqnut', 33, 31], ['Wa Mā Liya', 36, 28], ['Fa Man Aẓlam', 39, 32],
  ['Ilayhi Yuraddu', 41, 47], ['Ḥā Mīm', 46, 1], ['Qāla Fa Mā Khaṭbukum', 51, 31], ["Qad Samiʿa'llāh", 58, 1],
  ["Tabāraka 'lladhī", 67, 1], ['ʿAmma', 78, 1]
];
var JUZ_AR = [
  'الم', 'سيقول', 'تلك الرسل', 'لن تنالوا', 'والمحصنات', 'لا يحب الله', 'وإذا سمعوا', 'ولو أننا', 'قال الملأ',
  'واعلموا', 'يعتذرون', 'وما من دابة', 'وما أبرئ', 'ربما', 'سبحان الذي', 'قال ألم', 'اقترب', 'قد أفلح',
  'وقال الذين', 'أمن خلق', 'اتل ما أوحي', 'ومن يقنت', 'وما لي', 'فمن أظلم', 'إليه يرد', 'حم', 'قال فما خطبكم',
  'قد سمع الله', 'تبارك الذي', 'عمّ'
];

// First page of each surah and each juz in the 604-page Madinah mushaf.
var SURAH_PAGE = [
  1, 2, 50, 77, 106, 128, 151, 177, 187, 208, 221, 235, 249, 255, 262, 267, 282, 293, 305, 312, 322, 332, 342, 350,
  359, 367, 377, 385, 396, 404, 411, 415, 418, 428, 434, 440, 446, 453, 458, 467, 477, 483, 489, 496, 499, 502, 507,
  511, 515, 518, 520, 523, 526, 528, 531, 534, 537, 542, 545, 549, 551, 553, 554, 556, 558, 560, 562, 564, 566, 568,
  570, 572, 574, 575, 577, 578, 580, 582, 583, 585, 586, 587, 587, 589, 590, 591, 591, 592, 593, 594, 595, 595, 596,
  596, 597, 597, 598, 598, 599, 599, 600, 600, 601, 601, 601, 602, 602, 602, 603, 603, 603, 604, 604, 604
];
var JUZ_PAGE = [
  1, 22, 42, 62, 82, 102, 121, 142, 162, 182, 201, 222, 242, 262, 282, 302, 322, 342, 362, 382, 402, 422, 442, 462,
  482, 502, 522, 542, 562, 582
];

// Tajweed rule letter -> colour ('' = uncoloured).
var TJ_COLORS = {
  h: '#9a9a9a', s: '#9a9a9a', l: '#9a9a9a', d: '#9a9a9a', b: '#9a9a9a', n: '', p: '#B8902F',
  m: '#E53935', o: '#E53935', q: '#E53935', f: '#AB47BC', c: '#AB47BC', a: '#1FA37A', u: '#1FA37A',
  w: '#1FA37A', i: '#2B9FD6', g: '#E8831A'
};
var TJ_LEGEND = [
  ['Ghunnah', '#E8831A'], ['Idghām', '#1FA37A'], ['Ikhfāʾ', '#AB47BC'], ['Iqlāb', '#2B9FD6'],
  ['Qalqalah / Madd', '#E53935'], ['Silent', '#9a9a9a']
];
// The text API's tajweed markup: [rule(:id)[text]
var TJ_RE = /\[([a-z]+)(?::\d+)?\[([^\]]*)\]/g;
// The marks hidden by Rasm and Clean (hamza above and below, U+0654 and U+0655, stay).
var RASM_RE = /[\u0610-\u061A\u064B-\u0653\u0656-\u065F\u0670\u06D6-\u06ED]/g;

// The verse of the day, [surah, verse] by day index mod 24.
var VERSES = [
  [1, 5], [1, 6], [2, 152], [42, 43], [51, 56], [55, 13], [76, 3], [87, 14], [89, 27], [89, 28], [92, 5], [93, 3],
  [93, 4], [93, 5], [94, 5], [94, 6], [94, 7], [94, 8], [103, 2], [108, 2], [108, 3], [112, 2], [112, 3], [112, 4]
];

// The schedule's day buttons in display order, with their weekday numbers (0 = Sunday).
var DAY_LABELS = [['Mon', 1], ['Tue', 2], ['Wed', 3], ['Thu', 4], ['Fri', 5], ['Sat', 6], ['Sun', 0]];
