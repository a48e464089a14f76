/* ---- Theme: dark by default, the class "light" on the root element for the parchment theme ---- */
var THEME_ICON_MOON = '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M19.5 14.6A7.8 7.8 0 0 1 9.4 4.5a7.8 7.8 0 1 0 10.1 10.1z"/></svg>';
var THEME_ICON_SUN = '<svg viewBox="0 0 24 24" aria-hidden="true"><circle cx="12" cy="12" r="4"/><path d="M12 2.8v2.4M12 18.8v2.4M2.8 12h2.4M18.8 12h2.4M5.5 5.5l1.7 1.7M16.8 16.8l1.7 1.7M5.5 18.5l1.7-1.7M16.8 7.2l1.7-1.7"/></svg>';

function applyTheme(t) {
  var light = t === 'light';
  document.documentElement.classList.toggle('light', light);
  var btn = document.getElementById('themeBtn');
  if (btn) btn.innerHTML = light ? THEME_ICON_MOON : THEME_ICON_SUN;
  // The Today settings may have been drawn before the theme was applied (start-up draws them first).
  var sw = document.getElementById('themeSw');
  if (sw) sw.checked = light;
}

function toggleTheme() {
  setThemeMode(!document.documentElement.classList.contains('light'));
}

function setThemeMode(light) {
  var t = light ? 'light' : 'dark';
  lsSet('lumara_theme', t);
  mirror('lumara_theme');
  applyTheme(t);
}

function loadTheme() {
  applyTheme(lsGet('lumara_theme') || 'dark');
}
