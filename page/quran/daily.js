/* ---- The verse of the day on Today: text, word-by-word audio, Recite and Bookmark ---- */
var DAILY = null;
var _dailyWordAudio = null;
var _dailyWordEl = null;

// The day of the year the verse of the day follows: whole days since the local midnight that began
// 31 December of the year before, so 1 January is day 1.
function dayIndex() {
  var now = new Date();
  var start = new Date(now.getFullYear() - 1, 11, 31);
  return Math.floor((now.getTime() - start.getTime()) / 86400000);
}

function loadDailyVerse() {
  var di = dayIndex();
  _dailyDayIdx = di;
  var v = VERSES[di % VERSES.length];
  var s = v[0];
  var a = v[1];
  var fromHost = QURAN_LOCAL && bridgeHas('core') && editionLocal()
    ? hostCall('quran_surah', { surah: s, edition: currentEdition() }).then(function (rows) {
      var row = hostVerses(rows).filter(function (r) { return r.s === s && r.a === a; })[0];
      if (!row) throw new Error('verse missing');
      return { s: s, a: a, ar: row.ar, en: row.en, name: surahMeta(s).englishName };
    })
    : Promise.reject(new Error('not local'));
  fromHost.catch(function () { return loadDailyVerseApi(s, a); }).then(function (d) {
    d.ref = d.name + ' ' + s + ':' + a;
    d.wordAudio = null;
    DAILY = d;
    paintDaily();
  }, function () { /* the reference line stays "Verse of the day" */ });
}

function loadDailyVerseApi(s, a) {
  return fetchJson(API + '/ayah/' + s + ':' + a + '/editions/quran-uthmani,' + encodeURIComponent(editionMeta().api)).then(function (d) {
    var list = d && Array.isArray(d.data) ? d.data : [];
    var ar = list[0] && list[0].text;
    var en = list[1] && list[1].text;
    var name = list[1] && list[1].surah && list[1].surah.englishName;
    if (typeof ar !== 'string' || !ar || typeof en !== 'string') throw new Error('bad reply');
    return { s: s, a: a, ar: ar, en: en, name: typeof name === 'string' && name ? name : surahMeta(s).englishName };
  });
}

function dailyWordsHtml(words) {
  return words.map(function (w, i) {
    return '<span class="vm-w" data-i="' + i + '" onclick="onDailyWordTap(this)">' + esc(w) + '</span>';
  }).join(' ');
}

function paintDaily() {
  var d = DAILY;
  if (!d) return;
  var ref = document.getElementById('vmRef');
  if (ref) ref.textContent = 'Verse of the day · ' + d.name + ' ' + d.s + ':' + d.a;
  var verse = document.getElementById('vmVerse');
  if (verse) verse.innerHTML = dailyWordsHtml(showArabic(d.ar).split(/\s+/).filter(Boolean));
  var tr = document.getElementById('vmTr');
  if (tr) {
    var ed = editionMeta();
    tr.textContent = ed.rtl ? d.en : '“' + d.en + '”';
    tr.setAttribute('dir', ed.rtl ? 'rtl' : 'ltr');
    tr.setAttribute('lang', ed.lang);
    tr.classList.toggle('urdu', !!ed.rtl);
  }
  var bm = document.getElementById('homeBm');
  if (bm) bm.classList.toggle('on', !!isBm(d.s, d.a));
  wireDailyWordAudio();
}

function wireDailyWordAudio() {
  var d = DAILY;
  if (!d) return;
  fetchJson(QDATA_BASE + '/verses/by_key/' + d.s + ':' + d.a + '?words=true&word_fields=text_uthmani,audio_url').then(function (r) {
    var words = r && r.verse && Array.isArray(r.verse.words) ? r.verse.words : [];
    var kept = words.filter(function (w) {
      return w && w.char_type_name === 'word' && typeof w.audio_url === 'string' && w.audio_url && typeof w.text_uthmani === 'string';
    });
    if (!kept.length || DAILY !== d) return;
    // Clips are counted over the kept words: the reply's own numbers also count pause marks.
    d.wordAudio = kept.map(function (w, i) {
      return WORD_AUDIO_BASE + pad3(d.s) + '_' + pad3(d.a) + '_' + pad3(i + 1) + '.mp3';
    });
    var verse = document.getElementById('vmVerse');
    if (verse) verse.innerHTML = dailyWordsHtml(kept.map(function (w) { return showArabic(w.text_uthmani); }));
  }, function () { /* words stay silent */ });
}

function onDailyWordTap(el) {
  if (_dailyWordEl) _dailyWordEl.classList.remove('playing');
  try { if (!audio.paused) audio.pause(); } catch (e) { /* no verse player */ }
  _dailyWordEl = el;
  el.classList.add('playing');
  var clips = DAILY && DAILY.wordAudio;
  var clip = clips ? clips[Number(el.dataset.i)] : null;
  function done() { el.classList.remove('playing'); }
  if (!clip) {
    setTimeout(done, 450);
    return;
  }
  if (!_dailyWordAudio) _dailyWordAudio = new Audio();
  var player = _dailyWordAudio;
  player.onended = done;
  player.onerror = done;
  player.src = clip;
  try {
    var p = player.play();
    if (p && typeof p.catch === 'function') p.catch(done);
  } catch (e) { done(); }
}

function reciteDaily() {
  if (DAILY) playOne(DAILY.s, DAILY.a, DAILY.ref);
}

function bmDaily() {
  if (DAILY) toggleBm(DAILY.s, DAILY.a, DAILY.name, DAILY.en, document.getElementById('homeBm'));
}
