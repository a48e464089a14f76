/* ---- References: word lists, prompts and names ----
   The tables the keyword lookup, the query expansions, the reading and the hadith cards read. */

// English words never used as keywords.
var REF_STOP = [
  'the', 'and', 'for', 'of', 'to', 'in', 'is', 'are', 'what', 'where', 'when', 'how', 'who', 'does', 'do',
  'on', 'with', 'from', 'that', 'this', 'about', 'will', 'be', 'can', 'should', 'would', 'we', 'you', 'my',
  'our', 'their', 'them', 'they', 'it', 'its', 'as', 'at', 'by', 'or', 'near', 'live', 'place', 'places',
  'say', 'says', 'said', 'texts', 'text', 'verse', 'verses', 'hadith', 'islam', 'islamic', 'muslim',
  'muslims', 'allah'
];

// An English topic word -> the words the English translation of the verse search uses for it.
var REF_SYN = {
  hijab: ['adornment', 'veil', 'cloak', 'cover', 'modest'],
  veil: ['veil', 'adornment', 'cloak', 'cover'],
  veiling: ['adornment', 'veil', 'cloak', 'cover'],
  niqab: ['veil', 'adornment', 'cover'],
  khimar: ['veil', 'adornment', 'cover'],
  modesty: ['modest', 'lower their gaze', 'cover', 'adornment', 'guard'],
  modest: ['modest', 'cover', 'adornment', 'gaze'],
  dress: ['garment', 'cover', 'adornment', 'raiment'],
  clothing: ['garment', 'raiment', 'cover'],
  gaze: ['lower their gaze', 'guard'],
  salah: ['prayer', 'worship', 'prostrate', 'bow'],
  salat: ['prayer', 'worship', 'prostrate'],
  prayer: ['prayer', 'worship', 'prostrate'],
  namaz: ['prayer', 'worship', 'prostrate'],
  zakat: ['alms', 'charity', 'poor', 'spend', 'wealth'],
  zakah: ['alms', 'charity', 'poor', 'spend'],
  charity: ['charity', 'alms', 'spend', 'poor', 'needy'],
  sadaqah: ['charity', 'alms', 'spend'],
  fasting: ['fast', 'abstain', 'Ramadan'],
  fast: ['fast', 'abstain'],
  ramadan: ['fasting', 'fast', 'Ramadan', 'revealed'],
  hajj: ['pilgrimage', 'Sacred House', 'Kaaba'],
  pilgrimage: ['pilgrimage', 'Sacred House'],
  umrah: ['pilgrimage', 'Sacred House'],
  jihad: ['strive', 'struggle', 'fight', 'cause of Allah'],
  patience: ['patience', 'persevere', 'steadfast'],
  patient: ['patience', 'persevere', 'steadfast'],
  interest: ['usury'],
  riba: ['usury', 'interest'],
  usury: ['usury'],
  alcohol: ['intoxicants', 'wine'],
  wine: ['intoxicants', 'wine'],
  gambling: ['gambling', 'games of chance', 'intoxicants'],
  marriage: ['marry', 'spouse', 'wives', 'mates'],
  marry: ['marry', 'wives', 'spouse'],
  divorce: ['divorce', 'wives'],
  parents: ['parents', 'mother', 'father', 'kindness'],
  mother: ['mother', 'parents', 'kindness'],
  father: ['father', 'parents'],
  orphan: ['orphan'],
  orphans: ['orphan'],
  death: ['death', 'die', 'soul', 'return'],
  afterlife: ['Hereafter', 'resurrection', 'reckoning'],
  paradise: ['Garden', 'Paradise', 'reward'],
  jannah: ['Garden', 'Paradise', 'reward'],
  hell: ['Fire', 'punishment'],
  jahannam: ['Fire', 'punishment'],
  repentance: ['repent', 'forgiveness', 'turn'],
  forgiveness: ['forgive', 'pardon', 'mercy'],
  gratitude: ['thankful', 'grateful'],
  anger: ['restrain', 'anger', 'pardon'],
  lying: ['lie', 'falsehood', 'truthful'],
  honesty: ['truthful', 'trust', 'honest'],
  backbiting: ['backbite', 'slander'],
  jealousy: ['envy'],
  pride: ['arrogant', 'pride', 'haughty'],
  wealth: ['wealth', 'riches', 'spend'],
  poverty: ['poor', 'needy'],
  justice: ['justice', 'just', 'equity'],
  mercy: ['mercy', 'merciful', 'compassion']
};

// An English topic word -> Arabic roots that occur literally in hadith texts (the no-AI hadith terms).
var AR_SYN = {
  patience: ['صبر'], patient: ['صبر'], perseverance: ['صبر'], hardship: ['صبر', 'بلاء'],
  trial: ['بلاء', 'فتنة'], trials: ['بلاء', 'فتنة'], prayer: ['صلاة'], salah: ['صلاة'], salat: ['صلاة'],
  namaz: ['صلاة'], worship: ['عبادة', 'صلاة'], prostration: ['سجود'], charity: ['صدقة', 'زكاة'],
  zakat: ['زكاة'], zakah: ['زكاة'], sadaqah: ['صدقة'], alms: ['صدقة', 'زكاة'], spending: ['انفاق'],
  poor: ['مسكين', 'فقير'], needy: ['مسكين'], fasting: ['صوم', 'صيام'], fast: ['صوم', 'صيام'],
  ramadan: ['رمضان', 'صيام'], hajj: ['حج'], pilgrimage: ['حج'], umrah: ['عمرة'], kaaba: ['كعبة'],
  mecca: ['مكة'], intention: ['نية'], sincerity: ['اخلاص', 'نية'], knowledge: ['علم'], learning: ['علم'],
  scholar: ['عالم', 'علماء'], mercy: ['رحمة'], compassion: ['رحمة'], kindness: ['احسان', 'رفق'],
  parents: ['والدين', 'بر'], mother: ['ام', 'والدة'], father: ['اب', 'والد'], family: ['رحم', 'قرابة'],
  relatives: ['رحم'], neighbor: ['جار'], neighbour: ['جار'], orphan: ['يتيم'], orphans: ['يتيم'],
  death: ['موت', 'جنازة'], grave: ['قبر'], afterlife: ['اخرة'], resurrection: ['قيامة', 'بعث'],
  judgment: ['قيامة', 'حساب'], paradise: ['جنة'], jannah: ['جنة'], heaven: ['جنة'], hell: ['نار'],
  hellfire: ['نار'], jahannam: ['نار'], repentance: ['توبة', 'استغفار'], forgiveness: ['مغفرة', 'عفو'],
  forgive: ['عفو', 'غفر'], sin: ['ذنب', 'اثم'], sins: ['ذنوب'], anger: ['غضب'], truth: ['صدق', 'حق'],
  truthful: ['صدق'], honesty: ['صدق', 'امانة'], trust: ['امانة'], lying: ['كذب'], liar: ['كذب'],
  backbiting: ['غيبة'], slander: ['غيبة', 'بهتان'], envy: ['حسد'], jealousy: ['حسد'], pride: ['كبر', 'تكبر'],
  arrogance: ['كبر'], humility: ['تواضع'], modesty: ['حياء'], shame: ['حياء'], marriage: ['نكاح', 'زواج'],
  marry: ['نكاح', 'زواج'], wife: ['زوجة'], husband: ['زوج'], divorce: ['طلاق'], wine: ['خمر'],
  alcohol: ['خمر'], intoxicant: ['خمر'], gambling: ['ميسر', 'قمار'], interest: ['ربا'], usury: ['ربا'],
  riba: ['ربا'], wealth: ['مال', 'غنى'], money: ['مال'], dunya: ['دنيا'], world: ['دنيا'], jihad: ['جهاد'],
  struggle: ['جهاد'], martyr: ['شهيد', 'شهادة'], gratitude: ['شكر'], thankfulness: ['شكر'],
  remembrance: ['ذكر'], dhikr: ['ذكر'], supplication: ['دعاء'], dua: ['دعاء'], quran: ['قران'],
  faith: ['ايمان'], belief: ['ايمان'], tawhid: ['توحيد'], shirk: ['شرك'], hypocrisy: ['نفاق'],
  fear: ['خوف', 'تقوى'], piety: ['تقوى'], righteousness: ['تقوى', 'بر'], good: ['خير'], evil: ['شر'],
  heart: ['قلب'], tongue: ['لسان'], speech: ['كلام', 'لسان'], time: ['وقت', 'ساعة'],
  endtimes: ['ساعة', 'فتن', 'دجال'], dajjal: ['دجال'], fitna: ['فتنة', 'فتن']
};

// Arabic grade phrases, graders and collection titles -> the English the cards show (enName). The
// graders and titles follow the ones the hadith database and the online collections name.
var AR_EN = {
  'صحيح': 'Sahih', 'حسن': 'Hasan', 'صحيح لغيره': 'Sahih li-ghayrihi', 'حسن صحيح': 'Hasan Sahih',
  'حسن لغيره': 'Hasan li-ghayrihi', 'إسناده صحيح': 'Sound chain', 'إسناده حسن': 'Good chain',
  'رجاله ثقات': 'Trustworthy narrators', 'رجاله رجال الصحيح': 'Sahih-grade narrators',
  'صحيح الإسناد': 'Sound chain',
  'البخاري': 'Al-Bukhari', 'مسلم': 'Muslim', 'الألباني': 'Al-Albani', 'زبير علي زئي': 'Zubair Ali Zai',
  'شعيب الأرناؤوط': 'Shuaib Al Arnaut', 'محمد محيي الدين عبد الحميد': 'Muhammad Muhyi Al-Din Abdul Hamid',
  'الترمذي': 'At-Tirmidhi', 'أبو داود': 'Abu Dawud', 'النسائي': "An-Nasa'i", 'ابن ماجه': 'Ibn Majah',
  'أحمد شاكر': 'Ahmad Shakir', 'ابن حجر العسقلاني': 'Ibn Hajar al-Asqalani', 'النووي': 'An-Nawawi',
  'الذهبي': 'Adh-Dhahabi', 'الحاكم': 'Al-Hakim', 'ابن حبان': 'Ibn Hibban', 'ابن خزيمة': 'Ibn Khuzaymah',
  'الهيثمي': 'Al-Haythami', 'المنذري': 'Al-Mundhiri', 'البغوي': 'Al-Baghawi', 'الوادعي': "Al-Wadi'i",
  'صحيح البخاري': 'Sahih al-Bukhari', 'صحيح مسلم': 'Sahih Muslim', 'سنن أبي داود': 'Sunan Abi Dawud',
  'جامع الترمذي': 'Jami` at-Tirmidhi', 'سنن النسائي': "Sunan an-Nasa'i", 'سنن ابن ماجه': 'Sunan Ibn Majah',
  'موطأ مالك': 'Muwatta Malik', 'مسند أحمد': 'Musnad Ahmad', 'صحيح ابن حبان': 'Sahih Ibn Hibban',
  'صحيح ابن خزيمة': 'Sahih Ibn Khuzaymah', 'المستدرك على الصحيحين': 'Al-Mustadrak', 'سنن الدارمي': 'Sunan ad-Darimi',
  'السنن الكبرى': 'As-Sunan al-Kubra', 'المعجم الكبير': "Al-Mu'jam al-Kabir", 'المعجم الأوسط': "Al-Mu'jam al-Awsat",
  'مصنف ابن أبي شيبة': 'Musannaf Ibn Abi Shaybah', 'مصنف عبد الرزاق': 'Musannaf Abd al-Razzaq',
  'الأدب المفرد': 'Al-Adab al-Mufrad', 'رياض الصالحين': 'Riyad as-Salihin', 'بلوغ المرام': 'Bulugh al-Maram',
  'صحيح الجامع': "Sahih al-Jami'", 'السلسلة الصحيحة': 'Silsilah as-Sahihah', 'صحيح الترغيب': 'Sahih at-Targhib',
  'مشكاة المصابيح': 'Mishkat al-Masabih'
};

// Where a collection ranks when one card stands for several reports (hadRank): substring tests on the
// English name, lower-cased, first match wins.
var HAD_RANKS = [
  [/bukhari/],
  [/muslim/],
  [/ibn khuzaymah|ibn hibban/],
  [/abi dawud|abu dawud|tirmidhi|nasa'?i|ibn majah|muwatta/]
];

// The two sahih collections by their short names, and the four of the online search.
var REF_SAHIH_SHORT = ['Bukhari', 'Muslim'];
var REF_ONLINE_SHORT = ['Bukhari', 'Muslim', 'Abu Dawud', "Nasa'i"];

// The English tafsir works of the Qur'an-data API v4, in the picker's order.
var TAFSIRS = [
  [169, 'Ibn Kathir (abridged)'],
  [168, "Ma'arif al-Qur'an"],
  [817, 'Tazkirul Quran']
];
var TAFSIR_AUTHOR = 'Ibn Kathir';

var AI_SMALL_MODEL = 'claude-haiku-4-5';
var AI_DEFAULT_MODEL = 'claude-opus-4-8';
// The model picker's choices, in its order.
var AI_MODELS = ['claude-opus-4-8', 'claude-sonnet-5', 'claude-haiku-4-5'];

// The online services of this screen: the Qur'an-data API v4 (tafsir), the provider's Messages
// endpoint (browser path only) and its console (the low-balance link).
var QURAN_V4 = 'https://api.quran.com';
var AI_MESSAGES_URL = 'https://api.anthropic.com/v1/messages';
var AI_CONSOLE = 'https://console.anthropic.com';

var EXPAND_EN_PROMPT = "You convert a user's question into search terms that literally appear in ENGLISH translations of the Qur'an and authentic hadith. " +
  "Return ONLY a JSON array of 4 to 8 short terms (a single word or a two-word phrase each), most relevant first, using the translations' vocabulary — not the user's words. " +
  'Example: for "end times" return ["the Hour","Last Day","Resurrection","Day of Judgment","Dajjal","Gog and Magog","tribulation","Sham"]. ' +
  'No prose, no code fences.';

var EXPAND_AR_PROMPT = 'You produce Arabic search phrases for the Dorar hadith encyclopedia (dorar.net). ' +
  'Return ONLY a JSON array of 2 to 4 short Arabic phrases (words that literally appear in hadith texts) relevant to the question, using classical hadith vocabulary — not a translation of the user\'s words. ' +
  'No prose, no code fences.';

var REF_SYS = [
  'You are the reference-reading engine of an Islamic study app. You answer ONLY from the SOURCES block in the user message. Follow every rule:',
  '1. Ground everything in the SOURCES. If they do not support an answer, say so plainly. Never fill gaps from memory or general knowledge.',
  '2. Never invent a hadith, a verse, a reference, a grade, a narrator, or a chain. Cite only references that appear in the SOURCES.',
  "3. In the 'answer' field, first explain the referenced material in simple, plain language without losing its meaning, weaving in BOTH the relevant verses and the hadith and citing each inline by its reference" +
    ' (e.g. Qur\'an 2:255, Sahih al-Bukhari 6018). If a TAFSIR excerpt is provided, you may use it to clarify a verse\'s meaning and mention it inline' +
    ' (e.g. "' + TAFSIR_AUTHOR + ' explains that…")' +
    ', but treat it as scholarly interpretation — not scripture — and do NOT put tafsir in the citations array; cite only verses and hadith there. Then close with a short, balanced conclusion of the best understanding the texts support.',
  '4. Separate what the texts STATE from any INTERPRETATION. Do NOT turn symbolic or end-times (fitan/malahim) texts into concrete real-world instructions — never name a specific modern country to move to, a date, or an operational plan.',
  '5. If the question is a personal ruling or a life-altering decision (relocation, divorce, medical, financial, an oath), set requires_scholar=true and route the decision to a qualified scholar; present what the texts say without issuing the ruling.',
  '6. Be concise and reverent. Keep Arabic terms with a short gloss.',
  '7. Return ONLY a JSON object of this exact shape, no markdown fences and no text outside it:',
  '{"answer":"...","citations":[{"kind":"ayah"|"hadith","reference":"...","grade":null|"...","grader":null|"..."}],"scope_note":null|"...","requires_scholar":false|true}'
].join('\n');
