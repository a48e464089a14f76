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
  return '<div class="ai-warn">AI request failed: ' + esc(m || 'unknown error') + '</div>';
}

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

// The citations that name nothing that was retrieved.
function citationViolations(answer, verses, hadith) {
  var allowed = {};
  verses.forEach(function (v) { allowed[String(v.ref).toLowerCase()] = true; });
  hadith.forEach(function (h) { allowed[(h.coll + ' ' + h.num).toLowerCase()] = true; });
  var cites = Array.isArray(answer.citations) ? answer.citations : [];
  var bad = [];
  cites.forEach(function (c) {
    var ref = c && c.reference != null ? String(c.reference) : '';
    if (!Object.prototype.hasOwnProperty.call(allowed, ref.toLowerCase())) bad.push(ref);
  });
  return bad;
}
