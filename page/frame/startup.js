/* ---- Start-up: runs once per load of the page, after every other statement ---- */
// One step's fault must not stop the ones after it: the tick below is what sounds the adhan.
function startupStep(fn) {
  try { fn(); } catch (e) { console.error(e); }
}

function syncReciterUi() {
  var label = document.getElementById('pReciter');
  if (label) label.textContent = reciterName();
  ['reciterSel', 'reciterSelP'].forEach(function (id) {
    var sel = document.getElementById(id);
    if (sel) sel.value = reciterId();
  });
}

// Values restored from the host's copy after the web view's storage was lost take effect in this run:
// the theme, the Qur'an font and the pickers that start-up had already drawn from the defaults.
function applyRestoredSettings() {
  startupStep(loadTheme);
  startupStep(initQuranFont);
  startupStep(initScript);
  startupStep(syncRefPickers);
}

// Settings that decide the day's times and the adhans handed to the host.
var PRAYER_KEYS = ['lumara_manual', 'lumara_times', 'lumara_method', 'lumara_school', 'lumara_azan_enable'];

// What shows the restored settings once the host's copy has been taken; changed: the keys the restore
// gave new values. The timetable and the Today settings were drawn from the values before it, so both
// are drawn again when it changed what they show: the switches, pickers and typed times then agree
// with the times in force.
function showRestored(changed) {
  changed = Array.isArray(changed) ? changed : [];
  startupStep(updateBmBadge);
  startupStep(setAutoIcon);
  startupStep(renderDuas);
  applyRestoredSettings();
  startupStep(initEdition);
  startupStep(syncReciterUi);
  if (changed.some(function (k) { return PRAYER_KEYS.indexOf(k) >= 0; })) startupStep(refreshPrayer);
  if (changed.length && panelView === 'home') startupStep(function () { updatePanel('home'); });
  startupStep(loadDailyVerse);
}

// Another process can hold the host's store when the program starts, and the restore then finds
// nothing: it is tried again, less and less often, until the store answers, so that the run does not
// go on with defaults in place of the user's settings. Keys written meanwhile keep their local value
// and are sent to the host again; the settings that start-up had already applied are applied anew.
var RESTORE_RETRY_MS = [2000, 4000, 8000, 15000];

function restoreLater(attempt) {
  var delay = RESTORE_RETRY_MS[Math.min(attempt, RESTORE_RETRY_MS.length - 1)];
  setTimeout(function () {
    hydratePersisted(writtenSinceLoad).then(function (changed) {
      if (!changed) {
        restoreLater(attempt + 1);
        return;
      }
      Object.keys(writtenSinceLoad).forEach(mirror);
      showRestored(changed);
    });
  }, delay);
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
  startupStep(watchReaderPlace);
  startupStep(migrateRefCache);

  var quranProbe = initQuranLocal();
  initHadithLocal();
  // Waits for the restore and the Qur'an probe; neither rejects.
  Promise.all([hydratePersisted(), quranProbe]).then(function (done) {
    showRestored(done[0]);
    if (done[0] === false) restoreLater(0);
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
