/* ---- Charity cards and acknowledgement links: every address in the page's own markup (data-url)
   leaves through openExternal ---- */
function devotionalLinkClick(e) {
  var el = e.target.closest('[data-url]');
  if (!el || !el.closest('#give, #about')) return;
  e.preventDefault();
  openExternal(el.getAttribute('data-url'), el);
}

document.addEventListener('click', devotionalLinkClick);
document.addEventListener('keydown', function (e) {
  if (e.key === 'Enter' || e.key === ' ') {
    if (e.target.closest && e.target.closest('#give [data-url]')) devotionalLinkClick(e);
  }
});
