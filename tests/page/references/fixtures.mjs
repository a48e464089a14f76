// What the References tests answer with: host rows, dataset records and scripted AI replies.

// Two verses as quran_search rows (Ayah records).
export const AYAHS = [
  { surah: 2, ayah: 153, ar: 'يَٰٓأَيُّهَا ٱلَّذِينَ ءَامَنُوا۟ ٱسْتَعِينُوا۟ بِٱلصَّبْرِ', en: 'O you who have believed, seek help through patience and prayer.' },
  { surah: 103, ayah: 3, ar: 'إِلَّا ٱلَّذِينَ ءَامَنُوا۟', en: 'Except for those who have believed and advised each other to patience.' },
];

// Two reports of one text (the Muslim one listed first, without English), and one other hadith.
export const HITS = [
  { coll: 'muslim', coll_en: 'Sahih Muslim', num: '2999', grade: 'Sahih', grader: 'Muslim',
    text: 'عَجَبًا لِأَمْرِ الْمُؤْمِنِ إِنَّ أَمْرَهُ كُلَّهُ خَيْرٌ وَلَيْسَ ذَاكَ لِأَحَدٍ إِلَّا لِلْمُؤْمِنِ' },
  { coll: 'bukhari', coll_en: 'Sahih al-Bukhari', num: '1469', grade: 'Sahih', grader: 'Al-Bukhari',
    text: 'عجبا لأمر المؤمن إن أمره كله خير وليس ذاك لأحد إلا للمؤمن' },
  { coll: 'bukhari', coll_en: 'Sahih al-Bukhari', num: '6114', grade: 'Sahih', grader: 'Al-Bukhari',
    text: 'ليس الشديد بالصرعة إنما الشديد الذي يملك نفسه عند الغضب' },
];

// Per-hadith English records of the open dataset, by "<collection>/<number>".
export const HADITH_EN = {
  'bukhari/1469': 'How wonderful is the affair of the believer, for all of it is good.',
  'bukhari/6114': 'The strong is not the one who overcomes people by his strength.',
};

export function datasetFixture(url) {
  const m = url.pathname.match(/\/eng-([a-z]+)\/(\d+)\.min\.json$/);
  const text = m ? HADITH_EN[`${m[1]}/${m[2]}`] : undefined;
  // A record without English reads as an empty list.
  return { hadiths: text ? [{ hadithnumber: Number(m[2]), text }] : [] };
}

export function tafsirFixture(url) {
  const m = url.pathname.match(/by_ayah\/(\d+):(\d+)$/);
  return { tafsir: { text: `<p>Commentary on <b>${m[1]}:${m[2]}</b> &amp; its meaning.</p>` } };
}

export const message = (text) => ({ id: 'msg_1', type: 'message', role: 'assistant', content: [{ type: 'text', text }] });

export const READING = {
  answer: 'Patience is praised (Qur\'an 2:153), and the believer\'s affair is all good (Sahih al-Bukhari 1469).',
  citations: [
    { kind: 'ayah', reference: "Qur'an 2:153", grade: null, grader: null },
    { kind: 'hadith', reference: 'Sahih al-Bukhari 1469', grade: 'Sahih', grader: 'Al-Bukhari' },
  ],
  scope_note: 'The texts praise patience; they set no fixed measure.',
  requires_scholar: false,
};

// Script text for the page (run before start-up): answers every "claude" call through
// reply(kind, body, data), where kind is 'en', 'ar', 'reading' or 'test' (the key test). A reply is
// {ok: provider JSON} or {err: rejection text}; with hold: true it waits for window.__releaseClaude().
export function claudeStub(reply, data = null) {
  return `(function () {
  var inv = window.__SHELL__.core.invoke;
  var reply = (${reply.toString()});
  var data = ${JSON.stringify(data)};
  var held = [];
  window.__releaseClaude = function () { held.splice(0).forEach(function (f) { f(); }); };
  window.__SHELL__.core.invoke = function (cmd, args) {
    if (cmd !== 'claude') return inv(cmd, args);
    window.__calls.push({ cmd: cmd, args: JSON.parse(JSON.stringify(args)) });
    var s = (args.body && args.body.system) || '';
    var kind = s.indexOf('reference-reading engine') >= 0 ? 'reading' : s.indexOf('ENGLISH') >= 0 ? 'en' : s ? 'ar' : 'test';
    var r = reply(kind, args.body, data);
    return new Promise(function (res, rej) {
      var go = function () { if ('err' in r) rej(r.err); else res(r.ok); };
      if (r.hold) held.push(go); else setTimeout(go, 0);
    });
  };
})();`;
}
