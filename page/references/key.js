/* ---- References: the AI key, the model and tafsir pickers ----
   In the host the key lives only in the system's credential store: the page sends it once and clears
   the field at once. In a plain browser it stays in this browser's storage. */
var appHasKey = false;

function refEl(id) { return document.getElementById(id); }

function aiKey() { return lsGet('lumara_ai_key') || ''; }
// A stored id that is none of the picker's models reads as the default, for the picker and the request.
function aiModel() {
  var m = lsGet('lumara_ai_model');
  return AI_MODELS.indexOf(m) >= 0 ? m : AI_DEFAULT_MODEL;
}
function keyReady() { return bridgeHas('core') ? appHasKey : aiKey() !== ''; }

function tafsirId() {
  var n = parseInt(lsGet('lumara_tafsir') || '169', 10);
  return TAFSIRS.some(function (t) { return t[0] === n; }) ? n : 169;
}
function tafsirName() {
  var id = tafsirId();
  return TAFSIRS.filter(function (t) { return t[0] === id; })[0][1];
}

function setAiModel(v) {
  lsSet('lumara_ai_model', String(v));
  mirror('lumara_ai_model');
}
function setTafsir(v) {
  lsSet('lumara_tafsir', String(v));
  mirror('lumara_tafsir');
}

// The model and tafsir pickers show the stored choices.
function syncRefPickers() {
  var m = refEl('aiModelSel');
  if (m) m.value = aiModel();
  var t = refEl('aiTafsirSel');
  if (t) t.value = String(tafsirId());
}

function initKeyState() {
  syncRefPickers();
  if (!bridgeHas('core')) { refKeyState(); return; }
  hostCall('has_api_key', {}).then(function (has) {
    appHasKey = has === true;
    refKeyState();
  }, function () { refKeyState(); });
}

function refKeyState() {
  var el = refEl('aiKeyState');
  if (!el) return;
  el.classList.remove('bad');
  if (!keyReady()) { el.textContent = ''; return; }
  el.textContent = bridgeHas('core') ? '✓ saved on your device — read automatically next time'
    : '✓ saved (this browser only)';
}

function saveAiKey() {
  var input = refEl('aiKeyInput');
  var key = input ? String(input.value || '').trim() : '';
  if (!key) { refKeyState(); return; }
  // The key must not stay in the page a moment longer than needed.
  input.value = '';
  if (bridgeHas('core')) {
    hostCall('save_api_key', { key: key }).then(function () {
      appHasKey = true;
      refKeyState();
    }, function () { refKeyState(); });
    return;
  }
  lsSet('lumara_ai_key', key);
  refKeyState();
}

function clearAiKey() {
  var removed = function () {
    appHasKey = false;
    var el = refEl('aiKeyState');
    if (!el) return;
    el.textContent = '✓ key removed from this device';
    el.classList.remove('bad');
  };
  if (bridgeHas('core')) {
    hostCall('clear_api_key', {}).then(removed, removed);
    return;
  }
  try { localStorage.removeItem('lumara_ai_key'); } catch (e) { /* nothing stored */ }
  removed();
}

// The four classes of the key test's message; the first match decides.
function keyTestMessage(m) {
  var s = String(m);
  if (/credit|balance|billing/i.test(s)) return '✗ Key valid, but balance is too low';
  if (/authentication|x-api-key|invalid[\s\S]*api|not[\s\S]*valid/i.test(s)) return '✗ Key is invalid or not entered';
  if (/rate.?limit/i.test(s)) return '✗ Rate-limited — try again shortly';
  return '✗ ' + s.slice(0, 70);
}

function testAiKey() {
  var el = refEl('aiKeyState');
  if (el) {
    el.textContent = 'Testing connection…';
    el.classList.remove('bad');
  }
  return anthropic({ model: AI_SMALL_MODEL, max_tokens: 4, messages: [{ role: 'user', content: 'ping' }] })
    .then(function (r) {
      var text;
      if (r.ok) text = '✓ Connected — the key works';
      else text = keyTestMessage((r.j && r.j.error && r.j.error.message) || 'request failed');
      if (!el) return;
      el.textContent = text;
      // A failed test must not read like the success beside it.
      el.classList.toggle('bad', !r.ok);
    });
}
