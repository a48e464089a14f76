/* ---- Today: the settings in the right panel, as a summary or in full ---- */
function optionList(pairs, current) {
  return pairs.map(function (p) {
    return '<option value="' + esc(p[0]) + '"' + (p[0] === current ? ' selected' : '') + '>' + esc(p[1]) + '</option>';
  }).join('');
}

function switchRow(label, on, handler, id) {
  return '<div class="prow"><span>' + esc(label) + '</span><label class="switch">' +
    '<input type="checkbox"' + (id ? ' id="' + id + '"' : '') + (on ? ' checked' : '') + ' onchange="' + handler + '(this.checked)">' +
    '<span class="sl"></span></label></div>';
}

function summaryRow(label, value, id) {
  return '<div class="prow"><span>' + esc(label) + '</span><span class="pval"' + (id ? ' id="' + id + '"' : '') + '>' +
    esc(value) + '</span></div>';
}

function panelHome() {
  var cityName = CITY && CITY.name ? CITY.name : '';
  if (lsGet('lumara_today_collapsed') === '1') {
    return '<div class="pgrp"><div class="ph">Your settings</div>' +
      summaryRow('Location', cityName || '—', 'sumCity') +
      summaryRow('Method', methodLabel()) +
      summaryRow('Madhab (Asr)', schoolLabel()) +
      summaryRow('Adhan', azanEnabled() ? 'On · ' + adhanEntry().name : 'Off') +
      '<button type="button" class="pill-btn full" onclick="editToday()">⚙ Edit settings</button></div>';
  }

  var manual = manualOn();
  var times = manualTimes();
  var html = '';
  html += '<div class="pgrp"><div class="ph">Location</div>' +
    '<input class="pin" id="cityInputP" type="text" placeholder="Search city…" autocomplete="off" spellcheck="false" value="' +
    esc(cityName) + '" onkeydown="if (event.key === \'Enter\') searchCity(this.value)">' +
    '<div class="city-note" id="cityNoteP" role="status" hidden></div>' +
    '<button type="button" class="pill-btn full today-locate" onclick="detectCity(this)">Use my location</button></div>';

  html += '<div class="pgrp"><div class="ph">Calculation</div>' +
    '<label class="pl" for="methodSel">Method</label>' +
    '<select class="pin" id="methodSel" onchange="setMethod(this.value)">' + optionList(METHODS, methodCode()) + '</select>' +
    '<label class="pl" for="schoolSel">Madhab (Asr)</label>' +
    '<select class="pin" id="schoolSel" onchange="setSchool(this.value)">' +
    optionList([['0', 'Standard'], ['1', 'Hanafi']], schoolCode()) + '</select></div>';

  html += '<div class="pgrp"><div class="ph">Adhan</div>' +
    switchRow('Alert at prayer time', azanEnabled(), 'setAzanEnable') +
    '<label class="pl" for="azanModeSel">Mode</label>' +
    '<select class="pin" id="azanModeSel" onchange="setAzanMode(this.value)">' + optionList(AZAN_MODES, azanMode()) + '</select>' +
    '<label class="pl" for="adhanSel">Adhan reciter</label>' +
    '<select class="pin" id="adhanSel" onchange="setAdhan(this.value)">' +
    optionList(ADHANS.map(function (a) { return [a.id, a.name]; }), adhanId()) + '</select>' +
    '<div class="today-btns">' +
    '<button type="button" class="pill-btn" onclick="fireAzan(true)">▶ Test alert</button>' +
    '<button type="button" class="pill-btn today-stop" onclick="stopAdhan()">■ Stop</button></div>' +
    switchRow('Duʿāʾ after adhān', postAdhanOn(), 'setPostAdhan') +
    switchRow('Taʿawwudh + Bismillāh on startup', bismillahOn(), 'setBismillah') +
    switchRow('Set times manually', manual, 'setManual');
  if (manual) {
    // Plain text boxes read by readTypedTime: the web view's own time field showed a sample time in
    // the colour of a value and split typed digits by its own rules ("0510" became 10:10).
    html += '<div class="tboxes">' + PORDER.map(function (p) {
      return '<label class="tbox"><span class="pl">' + esc(p[0]) + '</span>' +
        '<input class="pin tin" type="text" inputmode="numeric" maxlength="8" placeholder="--:--" autocomplete="off" ' +
        'spellcheck="false" data-prayer="' + esc(p[0]) + '" value="' + esc(times[p[0]] || '') +
        '" onchange="typeManualTime(this)"></label>';
    }).join('') + '</div>';
  }
  html += '</div>';

  html += '<div class="pgrp"><div class="ph">Appearance</div>' +
    switchRow('Light mode', document.documentElement.classList.contains('light'), 'setThemeMode', 'themeSw') +
    '<p class="pnote">Switch between the dark (default) and the light parchment theme.</p></div>';

  if (IN_SHELL && !isMobileView()) {
    html += '<div class="pgrp"><div class="ph">App</div>' +
      switchRow('Launch at startup', autostartOn(), 'setAutostart') +
      switchRow('Keep running in tray when closed', closeTrayOn(), 'setCloseToTray') +
      '<p class="pnote">When on, closing the window keeps the adhan running in the system tray — quit fully from the tray icon. Off makes ✕ quit the app.</p></div>';
  }

  html += '<div class="pgrp"><button type="button" class="pill-btn full" onclick="saveToday()">✓ Save &amp; close settings</button></div>';
  return html;
}
