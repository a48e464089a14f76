/* ---- References: the cards, the tafsir and the reading as markup ----
   Every text from a service, the AI or storage is escaped. The controls carry their values in data
   attributes and one listener on the screen acts on them, so no inline script is built from a text
   and a saved reading keeps working after it has been sanitised on its way back in. */

// A value for a data attribute: white-space runs made one blank, trimmed, escaped.
function refAttr(v) {
  return esc(String(v == null ? '' : v).replace(/\s+/g, ' ').trim());
}

function refData(pairs) {
  return Object.keys(pairs).map(function (k) { return ' data-' + k + '="' + refAttr(pairs[k]) + '"'; }).join('');
}

function refBmBtn(on, data) {
  return '<button type="button" class="ri-heart' + (on ? ' on' : '') + '" title="Save to Bookmarks"' + refData(data) + '>' +
    (on ? '♥' : '♡') + '</button>';
}

function refItem(v) {
  return '<div class="ri">' +
    refBmBtn(isBm(v.n, v.a), { act: 'bm-verse', n: v.n, a: v.a, ref: v.ref, text: v.text }) +
    '<div class="ri-ref ri-link"' + refData({ act: 'open-verse', n: v.n, a: v.a, sname: v.ar, sen: v.en }) + '>' + esc(v.ref) + '</div>' +
    (v.arText ? '<div class="ri-ar" dir="rtl" lang="ar">' + esc(arabicShown(v.arText)) + '</div>' : '') +
    '<div class="ri-tx">' + esc(v.text) + '</div>' +
    '</div>';
}

function refLine(h) {
  var tip = isolateBidi(h.coll) + ' ' + h.num + ' — ' + isolateBidi(h.grade) + ' (' + isolateBidi(h.grader) + ')';
  return '<div class="ri-ref" title="' + refAttr(tip) + '">' + esc(isolateBidi(enName(h.coll)) + ' ' + h.num) +
    '<span class="ri-grade"> — ' + esc(isolateBidi(enName(h.grade)) + ' (' + isolateBidi(enGraders(h.grader)) + ')') + '</span></div>';
}

function renderHadGroup(g) {
  var sorted = g.items.map(function (h, i) { return { h: h, i: i }; }).sort(function (x, y) {
    var r = hadRank(x.h) - hadRank(y.h);
    if (r) return r;
    var ex = x.h.en ? 0 : 1;
    var ey = y.h.en ? 0 : 1;
    return ex - ey || x.i - y.i;
  });
  var rep = sorted[0].h;
  var main = rep.en || rep.text || '';
  var arabic = rep.isAr && rep.en ? rep.text : '';
  var refs = [];
  var seen = {};
  g.items.forEach(function (h) {
    var k = (enName(h.coll) + ' ' + h.num + ' ' + enGraders(h.grader)).toLowerCase();
    if (seen[k]) return;
    seen[k] = true;
    refs.push(h);
  });
  var coll = enName(rep.coll);
  var num = String(rep.num);
  var out = '<div class="ri">';
  if (refs.length > 1) out += '<div class="ri-multi">Reported in ' + refs.length + ' places — all sahih/hasan:</div>';
  out += refBmBtn(refHadSaved(coll, num), {
    act: 'bm-had', coll: coll, num: num, name: coll + ' ' + num,
    grade: enName(rep.grade), grader: enGraders(rep.grader), text: main
  });
  out += refs.map(refLine).join('');
  out += '<div class="ri-tx" dir="auto">' + esc(main) + '</div>';
  if (arabic) out += '<div class="ri-ar" dir="rtl" lang="ar">' + esc(arabicShown(arabic)) + '</div>';
  return out + '</div>';
}

// hadFailed: how many collections the online hadith search could not read. With nothing found, "no
// match" would be a guess, so the card says the search failed, in the Hadith screen's words.
function renderRefCards(verses, hadith, hadFailed) {
  var groups = groupHadith(hadith);
  var q = '<div class="refcard"><div class="rc-head">From the Qur\'an — ' + verses.length + '</div>' +
    (verses.length ? verses.map(refItem).join('') : '<div class="refempty">No matching verses retrieved.</div>') + '</div>';
  var none = hadFailed
    ? '<div class="refempty ref-fail">' + esc(HAD_LOAD_FAILED) + '</div>'
    : '<div class="refempty">No authentic (sahih/hasan) hadith matched.</div>';
  var h = '<div class="refcard"><div class="rc-head">From authentic Hadith — ' + groups.length +
    (hadith.length > groups.length ? ' <span class="rc-muted">(' + hadith.length + ' narrations)</span>' : '') + '</div>' +
    (groups.length && hadFailed ? '<div class="refempty ref-partial">' + esc(HAD_SOME_FAILED) + '</div>' : '') +
    (groups.length ? groups.map(renderHadGroup).join('') : none) + '</div>';
  return '<div class="refgrid">' + q + h + '</div>';
}

function renderTafsir(list) {
  if (!list || !list.length) return '';
  return '<div class="tafsir-card"><div class="rc-head">Tafsīr — ' + esc(tafsirName()) +
    ' <span class="tf-note">scholarly commentary · not scripture</span></div>' +
    list.map(function (t) {
      var long = t.text.length > 300;
      return '<div class="tf-item"><div class="tf-ref">' + esc(t.ref) + '</div>' +
        '<div class="tf-text' + (long ? ' clamp' : '') + '"' + (long ? ' data-act="tafsir"' : '') + '>' + esc(t.text) + '</div>' +
        (long ? '<button type="button" class="tf-more" data-act="tafsir-more">▾ Read more</button>' : '') + '</div>';
    }).join('') + '</div>';
}

function renderAnswer(a, violations) {
  var out = '<div class="ai-answer"><div class="ai-eye">Reading in the light of Qur\'an &amp; Sunnah</div>' +
    '<div class="ai-body">' + esc(a.answer == null ? '' : a.answer) + '</div>';
  if (a.scope_note) out += '<div class="ai-scope"><b>What the texts do and don\'t establish:</b> ' + esc(a.scope_note) + '</div>';
  if (a.requires_scholar) {
    out += '<div class="ai-scholar">This is a personal or weighty matter — the texts inform, but the decision belongs with a qualified scholar. Lumara does not issue rulings.</div>';
  }
  if (violations && violations.length) {
    out += '<div class="ai-warn">The AI cited items not in the retrieved references (' + esc(violations.join(', ')) +
      ') — treat those with caution.</div>';
  }
  return out + '<div class="ai-disclaim">This reading is an AI interpretation and may contain mistakes. It is not a fatwa. Rely on the referenced verses and hadith themselves, use your own judgement, and consult a trusted scholar for anything you act upon.</div></div>';
}

function toggleTafsirClamp(item) {
  var text = item.querySelector('.tf-text');
  if (!text) return;
  var clamped = text.classList.toggle('clamp');
  var more = item.querySelector('.tf-more');
  if (more) more.textContent = clamped ? '▾ Read more' : '▴ Show less';
}

// Hearts in a reading shown again follow the bookmarks as they are now.
function syncRefHearts(root) {
  root.querySelectorAll('.ri-heart').forEach(function (b) {
    var d = b.dataset;
    var on = d.act === 'bm-verse' ? isBm(Number(d.n), Number(d.a)) : refHadSaved(d.coll, d.num);
    b.classList.toggle('on', !!on);
    b.textContent = on ? '♥' : '♡';
  });
}

// The one listener behind every control of the screen's output and saved list.
function refClick(ev) {
  var el = ev.target && ev.target.closest ? ev.target.closest('[data-act]') : null;
  if (!el || !el.closest('#refer')) return;
  var d = el.dataset;
  switch (d.act) {
    case 'bm-verse': toggleRefVerse(el, Number(d.n), Number(d.a), d.ref, d.text); break;
    case 'bm-had': toggleRefHad(el, d.coll, d.num, d.name, d.grade, d.grader, d.text); break;
    case 'open-verse':
      showView('quran');
      goAyah(Number(d.n), Number(d.a), d.sname, d.sen, 0);
      break;
    case 'tafsir':
    case 'tafsir-more':
      toggleTafsirClamp(el.closest('.tf-item'));
      break;
    case 'external':
      ev.preventDefault();
      openExternal(el.getAttribute('href'), el);
      break;
    case 'again': askRefer(d.q, true); break;
    case 'open-saved': openSavedSearch(d.key); break;
    case 'del-saved': deleteRefCache(d.key); break;
    default: return;
  }
}
document.addEventListener('click', refClick);
