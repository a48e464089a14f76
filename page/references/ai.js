/* ---- References: requests to the AI and reading its replies ----
   In the host every request goes through the "claude" command, which adds the stored key; in a
   plain browser the page calls the provider itself with the key of this browser. */

// Never rejects: {ok, j}, with j.error.message on failure.
function anthropic(body) {
  var failed = function (e) {
    return { ok: false, j: { error: { message: String(e && e.message !== undefined ? e.message : e) } } };
  };
  if (bridgeHas('core')) {
    return hostCall('claude', { body: body }).then(function (j) {
      var bad = !j || typeof j !== 'object' || !!j.error || j.type === 'error';
      return { ok: !bad, j: j };
    }, failed);
  }
  return new Promise(function (resolve) {
    resolve(fetch(AI_MESSAGES_URL, {
      method: 'POST',
      headers: {
        'content-type': 'application/json',
        'x-api-key': aiKey(),
        'anthropic-version': '2023-06-01',
        'anthropic-dangerous-direct-browser-access': 'true'
      },
      body: JSON.stringify(body)
    }));
  }).then(function (res) {
    return res.json().then(function (j) { return { ok: res.ok, j: j }; });
  }).catch(failed);
}

function replyText(j) {
  var content = j && Array.isArray(j.content) ? j.content : [];
  return content.filter(function (b) { return b && b.type === 'text'; })
    .map(function (b) { return typeof b.text === 'string' ? b.text : ''; }).join('');
}

function anthropicText(body) {
  return anthropic(body).then(function (r) {
    if (!r.ok) throw new Error((r.j && r.j.error && r.j.error.message) || 'AI error');
    return replyText(r.j);
  });
}

// The notice above the cards when the reading could not be had; the first match decides.
function aiErrorHtml(message) {
  var m = String(message == null ? '' : message);
  if (/credit|balance|too low|purchase|billing|insufficient|quota/i.test(m)) {
    var host = AI_CONSOLE.replace(/^https:\/\//, '');
    return '<div class="ai-warn"><b>Your Anthropic API credit balance is too low.</b> Add funds to your key, then ask again.<br>' +
      '<a class="ai-link" href="' + esc(AI_CONSOLE + '/settings/billing') + '" data-act="external">➜ Add credits at ' +
      esc(host) + '</a></div>';
  }
  if (/x-api-key|authentication|401|invalid[\s\S]*key/i.test(m)) {
    return '<div class="ai-warn">Your API key looks invalid or expired. Re-enter it in the key field above.</div>';
  }
  if (/rate.?limit|429|overloaded|too many/i.test(m)) {
    return '<div class="ai-warn">Too many requests right now — wait a few seconds and ask again.</div>';
  }
  var detail = 'AI request failed: ' + esc(m || 'unknown error');
  // The transport's own text ("Could not resolve host: …") says little to most people: a plain
  // sentence comes first and the detail stays after it.
  if (AI_NO_CONNECTION.test(m)) {
    return '<div class="ai-warn"><b>No connection — the AI service could not be reached.</b> Check your connection and ask again.' +
      '<br><span class="ai-detail">' + detail + '</span></div>';
  }
  if (AI_NO_ANSWER.test(m)) {
    return '<div class="ai-warn"><b>The AI service did not answer.</b> Try again in a moment.' +
      '<br><span class="ai-detail">' + detail + '</span></div>';
  }
  return '<div class="ai-warn">' + detail + '</div>';
}

// Failures of the way to the service: no network or no route to it ...
var AI_NO_CONNECTION = /could ?n[o']?t resolve|resolve host|failed to connect|could ?n[o']?t connect|network is unreachable|no route to host|connection refused|failed to fetch|networkerror|load failed|internet disconnected/i;
// ... and a service that was reached but gave no usable answer in time.
var AI_NO_ANSWER = /timed? ?out|timeout|too slow|did not answer|connection reset|empty reply|recv failure|error decoding|not the expected|status:? 5\d\d/i;

// The JSON array between the first "[" and the last "]" of a reply, as its non-blank texts.
function replyArray(text) {
  var s = String(text);
  var a = s.indexOf('[');
  var b = s.lastIndexOf(']');
  if (a < 0 || b < a) throw new Error('no array');
  var arr = JSON.parse(s.slice(a, b + 1));
  if (!Array.isArray(arr)) throw new Error('no array');
  return arr.filter(function (t) { return typeof t === 'string' && t.trim() !== ''; });
}

function expandQuery(q) {
  return anthropicText({
    model: AI_SMALL_MODEL, max_tokens: 400, system: EXPAND_EN_PROMPT,
    messages: [{ role: 'user', content: q }]
  }).then(function (text) {
    var terms = replyArray(text).slice(0, 8);
    return terms.length ? terms : refKeywords(q);
  }).catch(function () { return refKeywords(q); });
}

function expandArabic(q) {
  return anthropicText({
    model: AI_SMALL_MODEL, max_tokens: 400, system: EXPAND_AR_PROMPT,
    messages: [{ role: 'user', content: q }]
  }).then(function (text) { return replyArray(text).slice(0, 4); })
    .catch(function () { return []; });
}

function callClaude(message) {
  return anthropic({ model: aiModel(), max_tokens: 4000, system: REF_SYS, messages: [{ role: 'user', content: message }] });
}

function buildSources(q, verses, hadith, tafsir) {
  var s = 'QUESTION:\n' + q + '\n\nSOURCES:\n';
  if (verses.length) {
    s += "QURAN (Arabic is the original revelation; the English is a translation — prefer the Arabic meaning where they differ):\n";
    verses.forEach(function (v) {
      s += '- [' + v.ref + ']' + (v.arText ? ' AR: ' + v.arText : '') + '\n  EN: ' + v.text + '\n';
    });
  }
  if (tafsir.length) {
    s += '\nTAFSIR (' + tafsirName() + ' — scholarly commentary; interpretation, not scripture):\n';
    tafsir.forEach(function (t) {
      s += '- on [' + t.ref + '] ' + t.text.slice(0, 750) + (t.text.length > 750 ? '…' : '') + '\n';
    });
  }
  if (hadith.length) {
    s += '\nHADITH (all already pass the sahih/hasan gate; show grade + grader):\n';
    hadith.forEach(function (h) {
      s += '- [' + h.coll + ' ' + h.num + '] grade: ' + h.grade + ' — ' + h.grader + '\n  ' + (h.en || h.text) + '\n';
    });
  }
  if (!verses.length && !hadith.length) s += '(no sources retrieved)\n';
  return s + '\nAnswer strictly from the SOURCES above, following all rules.';
}

// Raw line feeds, carriage returns and tabs inside JSON strings, escaped.
function jsonSanitizeCtl(text) {
  var out = '';
  var inStr = false;
  var escaped = false;
  for (var i = 0; i < text.length; i++) {
    var c = text[i];
    if (inStr) {
      if (escaped) { escaped = false; } else if (c === '\\') { escaped = true; } else if (c === '"') { inStr = false; } else if (c === '\n') { c = '\\n'; } else if (c === '\r') { c = '\\r'; } else if (c === '\t') { c = '\\t'; }
    } else if (c === '"') {
      inStr = true;
    }
    out += c;
  }
  return out;
}

function tryJson(text) {
  try { return { ok: true, v: JSON.parse(text) }; } catch (e) { return { ok: false }; }
}

function extractJson(text) {
  if (!text) return null;
  var s = String(text).replace(/^\uFEFF/, '').replace(/^\s*```(?:json)?\s*/i, '').replace(/\s*```\s*$/, '').trim();
  var r = tryJson(s);
  if (r.ok) return r.v;
  var start = s.indexOf('{');
  if (start < 0) return null;
  var depth = 0;
  var inStr = false;
  var escaped = false;
  var end = -1;
  for (var i = start; i < s.length && end < 0; i++) {
    var c = s[i];
    if (inStr) {
      if (escaped) escaped = false;
      else if (c === '\\') escaped = true;
      else if (c === '"') inStr = false;
    } else if (c === '"') {
      inStr = true;
    } else if (c === '{') {
      depth++;
    } else if (c === '}') {
      depth--;
      if (depth === 0) end = i;
    }
  }
  if (end < 0) end = s.lastIndexOf('}');
  var cand = s.slice(start, end + 1);
  r = tryJson(cand);
  if (r.ok) return r.v;
  cand = cand.replace(/,(\s*[}\]])/g, '$1');
  r = tryJson(cand);
  if (r.ok) return r.v;
  r = tryJson(jsonSanitizeCtl(cand));
  return r.ok ? r.v : null;
}

// The reading of a reply, or null when it has none.
function parseBundle(j) {
  var v = extractJson(replyText(j));
  if (!v || typeof v !== 'object' || Array.isArray(v) || v.answer === undefined || v.answer === null) return null;
  return v;
}

// A reference as compared by the citation check: one citation is written in many ways ("Qur'an 2:153",
// "Qur’an 2:153", "quran 2 : 153", "Koran 2:153"), and none of them is an invented reference.
// Apostrophes, spacing, case and the usual spellings of the Quran's name are made alike; the surah,
// verse, collection and number are compared as they stand.
function citeKey(ref) {
  return String(ref == null ? '' : ref).toLowerCase()
    .replace(/[\u2018\u2019\u02bc\u02bb\u0060\u00b4\u2032]/g, "'")
    .replace(/\s+/g, ' ').trim()
    .replace(/\s*:\s*/g, ':')
    .replace(/(^|[^a-z'])(?:the )?(?:holy |noble )?(?:al-? ?)?(?:qur'?aa?n|koran|kuran)(?![a-z])/g, '$1quran')
    .replace(/quran ?(?=\d)/g, 'quran ');
}

// The citations that name nothing that was retrieved, as the reply wrote them.
function citationViolations(answer, verses, hadith) {
  var allowed = {};
  verses.forEach(function (v) { allowed[citeKey(v.ref)] = true; });
  hadith.forEach(function (h) { allowed[citeKey(h.coll + ' ' + h.num)] = true; });
  var cites = Array.isArray(answer.citations) ? answer.citations : [];
  var bad = [];
  cites.forEach(function (c) {
    var ref = c && c.reference != null ? String(c.reference) : '';
    if (!Object.prototype.hasOwnProperty.call(allowed, citeKey(ref))) bad.push(ref);
  });
  return bad;
}
