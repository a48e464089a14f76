/* ---- Tasbih: the 14 remembrance phrases and their target counts ----
   `ar` is shown as markup (the long rows hold line breaks); verses come from VERSE_AR
   (devotional/verses.js). Sources of the phrases and counts: Sahih Muslim 597 (rows 1–3 after the
   prayer), Sahih al-Bukhari 6403 (4), Sahih Muslim 2702 (5), Sahih Muslim 2697 (6), Sahih al-Bukhari
   6405 (7), 6406 (8), 6384 (9), Jami at-Tirmidhi 2572 (10), Sahih Muslim 408 and Sahih al-Bukhari
   3370 (11), Sunan Abi Dawud 5082 (14). */
var ADHKAR = [
  { ar: 'سُبْحَانَ اللَّهِ', tl: 'SubḥānAllāh', target: 33 },
  { ar: 'الْحَمْدُ لِلَّهِ', tl: 'Alḥamdulillāh', target: 33 },
  { ar: 'اللَّهُ أَكْبَرُ', tl: 'Allāhu Akbar', target: 34 },
  { ar: 'لَا إِلَٰهَ إِلَّا اللَّهُ', tl: 'Lā ilāha illa-llāh', target: 100 },
  { ar: 'أَسْتَغْفِرُ اللَّهَ', tl: 'Astaghfirullāh', target: 100 },
  { ar: 'اللَّهُمَّ اغْفِرْ لِي', tl: 'Allāhumma-ghfir lī', target: 100 },
  { ar: 'سُبْحَانَ اللَّهِ وَبِحَمْدِهِ', tl: 'SubḥānAllāhi wa bi-ḥamdih', target: 100 },
  { ar: 'سُبْحَانَ اللَّهِ الْعَظِيمِ', tl: 'SubḥānAllāhi-l-ʿAẓīm', target: 100 },
  { ar: 'لَا حَوْلَ وَلَا قُوَّةَ إِلَّا بِاللَّهِ', tl: 'Lā ḥawla wa lā quwwata illā billāh', target: 100 },
  { ar: 'اللَّهُمَّ إِنِّي أَسْأَلُكَ الْجَنَّةَ', tl: 'Allāhumma innī asʾaluka-l-Jannah', target: 3 },
  { ar: 'اللَّهُمَّ صَلِّ عَلَى مُحَمَّدٍ وَعَلَى آلِ مُحَمَّدٍ', tl: 'Ṣalawāt upon the Prophet ﷺ', target: 10 },
  { ar: VERSE_AR['2:201@4'], tl: 'Rabbanā ātinā fi-d-dunyā ḥasanah… (2:201)', target: 3 },
  { ar: VERSE_AR['2:255'], tl: 'Āyat al-Kursī (2:255)', target: 1 },
  { ar: [VERSE_AR['surah 109'], VERSE_AR['surah 112'], VERSE_AR['surah 113'], VERSE_AR['surah 114']].join('<br><br>'),
    tl: 'The 4 Quls (Kāfirūn · Ikhlāṣ · Falaq · Nās)', target: 3 }
];
