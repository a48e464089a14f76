// Compares a Name's letters with the words of the Uthmani Quran text, marks aside: vowel signs,
// Quranic annotation signs and the tatweel are dropped, the small (dagger) alef counts as an alef, alef
// wasla as alef, the hamza written above a letter-less seat as hamza, and an alef that only carries
// the accusative tanwin is dropped ("حَكَمًا" is the word حكم).
const MARKS = /[\u0610-\u061A\u064B-\u065F\u06D6-\u06DC\u06DF-\u06E8\u06EA-\u06ED\u0640]/g;

export function letters(text) {
  return text
    .replace(/\u064Bا/g, '\u064B')
    .replace(/ا\u064B/g, '\u064B')
    .replace(/\u0670/g, 'ا')
    .replace(/\u0654/g, 'ء')
    .replace(/\u0671/g, 'ا')
    .replace(/\u0622/g, 'ءا')
    .replace(MARKS, '')
    .replace(/\s+/g, ' ')
    .trim();
}

// Index of every verse's words (as letters), for looking up word sequences.
export function quranIndex(verses) {
  const words = verses.map((v) => letters(v.text).split(' ').filter((w) => w && /[\u0621-\u064A]/.test(w)));
  return words;
}

const PREFIXES = ['', 'و', 'ف', 'ل', 'ب'];

// Where the Name's words occur in sequence (the first may carry a one-letter conjunction or
// preposition); returns "s:a" of the first occurrence or null.
export function findWords(index, verses, nameWords) {
  for (let i = 0; i < index.length; i++) {
    const ws = index[i];
    for (let j = 0; j + nameWords.length <= ws.length; j++) {
      if (!PREFIXES.some((p) => ws[j] === p + nameWords[0])) continue;
      let ok = true;
      for (let k = 1; k < nameWords.length; k++) if (ws[j + k] !== nameWords[k]) { ok = false; break; }
      if (ok) return `${verses[i].surah}:${verses[i].ayah}`;
    }
  }
  return null;
}

// { how: 'definite' | 'indefinite' | null, at } for one Name: its own form, else (for a Name with the
// article) the same word without it.
export function checkName(index, verses, arabic) {
  const words = letters(arabic).split(' ');
  const at = findWords(index, verses, words);
  if (at) return { how: 'as written', at };
  if (words.length === 1 && words[0].startsWith('ال')) {
    const bare = findWords(index, verses, [words[0].slice(2)]);
    if (bare) return { how: 'without the article', at: bare };
  }
  return { how: null, at: null };
}
