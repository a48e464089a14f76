/* ---- References: asking a question ----
   A saved reading is shown without any AI request; otherwise, with a key and a wide window, the AI
   finds the terms and reads the retrieved references back; without, a keyword lookup lists them. */

// Each question, saved list and saved reading takes a new number; a flow writes the output only
// while its number is the newest, so a slow answer never replaces what a newer question shows.
var refFlow = 0;

function refAiAllowed() { return !isMobileView(); }

function hadithSrcLabel() {
  if (bridgeHas('core') && HADITH_LOCAL) return REF_SAHIH_SHORT.join(' &amp; ') + ' · offline, grade-gated';
  return REF_ONLINE_SHORT.map(esc).join('/');
}

function refLoading(text) { return '<div class="loading">' + text + '</div>'; }

function askRefer(q, force) {
  var input = document.getElementById('refQ');
  var question = String(q != null ? q : (input ? input.value : '')).trim();
  if (question.length < 3) return Promise.resolve();
  var out = document.getElementById('referOut');
  var ready = keyReady() && refAiAllowed();
  var flow = ++refFlow;
  if (force) return askReferLive(question, out, ready, flow);
  out.innerHTML = refLoading('Checking your saved searches…');
  return getCachedRef(question).then(function (entry) {
    if (flow !== refFlow) return undefined;
    if (entry) {
      showSavedEntry(out, question, entry);
      return undefined;
    }
    return askReferLive(question, out, ready, flow);
  });
}

function refNote(html) {
  return '<div class="ai-disclaim ref-note">' + html + '</div>';
}

function askReferLive(q, out, ready, flow) {
  if (flow === undefined) flow = ++refFlow;
  var show = function (html) { if (flow === refFlow) out.innerHTML = html; };
  if (!ready) {
    show(refLoading('Searching the Qur’an and authentic hadith…'));
    var en = refKeywords(q);
    return Promise.all([searchQuranRefs(en, 12), retrieveHadithFound(q, arabicKeywords(q), en, 20)]).then(function (r) {
      var note = refAiAllowed()
        ? '<div class="ai-warn">Add your AI key above to generate the reading. The retrieved references are shown below.</div>'
        : refNote('Relevant verses and authentic hadith for “' + esc(q) + '”. The references are the primary source; for a personal ruling, consult a qualified scholar.');
      show(note + renderRefCards(r[0], r[1].hadith, r[1].failed));
    });
  }
  show(refLoading('Understanding the question and finding the right terms…'));
  var enTerms;
  var verses;
  var hadith;
  var hadFailed;
  var cards;
  return Promise.all([expandQuery(q), expandArabic(q)]).then(function (terms) {
    enTerms = terms[0];
    show(refLoading('Searching the Qur’an and the authentic hadith…'));
    return Promise.all([searchQuranRefs(enTerms, 12), retrieveHadithFound(q, terms[1], enTerms, 20)]);
  }).then(function (r) {
    verses = r[0];
    hadith = r[1].hadith;
    hadFailed = r[1].failed;
    return fetchTafsir(verses, 3);
  }).then(function (tafsir) {
    cards = refNote('Searched: ' + enTerms.map(function (t) { return esc(isolateBidi(t)); }).join(' · ') + ' · hadith: ' + hadithSrcLabel()) +
      renderRefCards(verses, hadith, hadFailed) + renderTafsir(tafsir);
    show(refLoading('Reading and interpreting the references…') + cards);
    return callClaude(buildSources(q, verses, hadith, tafsir));
  }).then(function (reply) {
    if (!reply.ok) {
      show(aiErrorHtml((reply.j && reply.j.error && reply.j.error.message) || 'unknown error') + cards);
      return undefined;
    }
    var answer = parseBundle(reply.j);
    if (!answer) {
      show('<div class="ai-warn">Could not parse the AI response — the references are still shown below.</div>' + cards);
      return undefined;
    }
    var html = renderAnswer(answer, citationViolations(answer, verses, hadith)) + cards;
    show(html);
    // Saved under its own question even when a newer one has taken the screen meanwhile.
    return saveRefResult(q, html);
  });
}
