/* ---- References: one card per hadith text ----
   Several collections often report one text through different chains; near-duplicates (Jaccard
   similarity of their word sets at least 0.5) share a card. */

function normAr(s) {
  return String(s == null ? '' : s)
    .replace(/[\u064B-\u0652\u0653-\u0656\u0670\u0640]/g, '')
    .replace(/[\u0623\u0625\u0622\u0671]/g, '\u0627')
    .replace(/\u0649/g, '\u064A')
    .replace(/\u0629/g, '\u0647')
    .replace(/\u0624/g, '\u0648')
    .replace(/\u0626/g, '\u064A')
    .replace(/[^\u0621-\u064A\s]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

function normEn(s) {
  return String(s == null ? '' : s).toLowerCase().replace(/[^a-z\s]/g, ' ').replace(/\s+/g, ' ').trim();
}

var AR_LETTER = /[\u0621-\u064A]/;

// The word set a hadith is compared by: Arabic words of 2+ letters, else English words of 4+.
function hadTokens(h) {
  var base = AR_LETTER.test(h.text || '') ? h.text : (h.en || h.text || '');
  var ar = AR_LETTER.test(base);
  var words = (ar ? normAr(base) : normEn(base)).split(' ');
  var set = {};
  words.forEach(function (w) { if (w.length >= (ar ? 2 : 4)) set[w] = true; });
  return set;
}

function hadSim(a, b) {
  var ka = Object.keys(a);
  var kb = Object.keys(b);
  if (!ka.length || !kb.length) return 0;
  var inter = ka.filter(function (k) { return Object.prototype.hasOwnProperty.call(b, k); }).length;
  return inter / (ka.length + kb.length - inter);
}

function groupHadith(list) {
  var groups = [];
  (list || []).forEach(function (h) {
    var sig = hadTokens(h);
    var best = null;
    var bestScore = -1;
    groups.forEach(function (g) {
      var score = 0;
      g.sigs.forEach(function (s) { score = Math.max(score, hadSim(sig, s)); });
      if (score > bestScore) { bestScore = score; best = g; }
    });
    if (best && bestScore >= 0.5) {
      best.items.push(h);
      best.sigs.push(sig);
    } else {
      groups.push({ items: [h], sigs: [sig] });
    }
  });
  return groups;
}

function enName(s) {
  var t = String(s == null ? '' : s).trim();
  return Object.prototype.hasOwnProperty.call(AR_EN, t) ? AR_EN[t] : t;
}

function enGraders(s) {
  return String(s == null ? '' : s).split(/[،,]/).map(function (p) { return enName(p.trim()); })
    .filter(function (p) { return p !== ''; }).join(', ');
}

function hadRank(h) {
  var name = enName(h.coll).toLowerCase();
  for (var i = 0; i < HAD_RANKS.length; i++) {
    if (HAD_RANKS[i][0].test(name)) return i;
  }
  return HAD_RANKS.length;
}
