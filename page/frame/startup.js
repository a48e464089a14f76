/* ---- Start-up: runs once per load of the page, after every other statement ---- */
// One step's fault must not stop the ones after it: the tick below is what sounds the adhan.
function startupStep(fn) {
  try { fn(); } catch (e) { console.error(e); }
}

function syncReciterUi() {
  var label = document.getElementById('pReciter');
  if (label) label.textContent = reciterName();
  var sel = document.getElementById('reciterSel');
  if (sel) sel.value = reciterId();
}

// Values restored from the host's copy after the web view's storage was lost take effect in this run:
// the theme, the Qur'an font and the pickers that start-up had already drawn from the defaults.
function applyRestoredSettings() {
  startupStep(loadTheme);
  startupStep(initQuranFont);
  startupStep(initScript);
  startupStep(syncRefPickers);
}

(function init() {
  startupStep(function () {
    var sel = document.getElementById('reciterSel');
    if (sel) {
      sel.innerHTML = RECITERS.map(function (r) {
        return '<option value="' + esc(r.id) + '">' + esc(r.name) + '</option>';
      }).join('');
    }
    syncReciterUi();
  });
  startupStep(updateBmBadge);
  startupStep(renderDuas);
  startupStep(initDhikr);
  startupStep(function () { updatePanel('home'); });
  startupStep(initKeyState);
  startupStep(setAutoIcon);
  startupStep(loadTheme);
  startupStep(function () { renderHeroDates(); });
  startupStep(initCity);
  startupStep(updateQibla);
  startupStep(syncAppPrefs);
  startupStep(ensureNotifPermission);
  startupStep(initQuranFont);
  startupStep(initScript);
  startupStep(migrateRefCache);

  var quranProbe = initQuranLocal();
  initHadithLocal();
  // Waits for the restore and the Qur'an probe; neither rejects.
  Promise.all([hydratePersisted(), quranProbe]).then(function () {
    startupStep(updateBmBadge);
    startupStep(setAutoIcon);
    startupStep(renderDuas);
    applyRestoredSettings();
    startupStep(initEdition);
    startupStep(syncReciterUi);
    startupStep(loadDailyVerse);
  });

  startupStep(tick);
  setInterval(function () { startupStep(tick); }, 1000);

  if (bridgeHas('event')) {
    startupStep(function () {
      var sub = window.__SHELL__.event.listen('adhan-fire', function () { fireAzan(false); });
      if (sub && typeof sub.catch === 'function') sub.catch(function () {});
    });
  }
  startupStep(playBismillahOnce);
})();

(function nameCredentialStore() {
  var el = document.getElementById('aiKeyStore');
  if (!el) return;
  var ua = navigator.userAgent || '';
  if (/Mac OS X|Macintosh/.test(ua)) el.textContent = 'macOS Keychain';
  else if (/Windows|Win64|Win32/.test(ua)) el.textContent = 'Windows Credential Manager';
})();
