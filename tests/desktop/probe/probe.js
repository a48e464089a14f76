// A test's hand inside the real page: the desktop test writes a script into the host's kv table
// (key "probe_js", text "ID\nSCRIPT"); this loop runs it in the page once and writes
// "ID\nok:JSON" or "ID\nerr:TEXT" back under "probe_out". Only the probe build carries it.
(function () {
  'use strict';
  var shell = window.__SHELL__;
  if (!shell) return;
  var invoke = shell.core.invoke;
  var done = '';
  // Each look is a round trip through the host and its database, about a quarter of a processor
  // at 15 ms apart. The looks come quickly just after a script and further apart the longer none
  // has come, up to 200 ms once a test waits for the clock or is done with the page: a script waits
  // about a sixteenth of the time since the last one ended, where a fixed 15 ms cost a test the same
  // processor however long it spent between scripts (a loaded machine's full run, three times
  // longer, paid three times over).
  var QUICK_MS = 15;
  var IDLE_MS = 200;
  var lastScript = Date.now();
  function pause() {
    return Math.min(IDLE_MS, Math.max(QUICK_MS, (Date.now() - lastScript) / 8));
  }
  function answer(id, text) {
    return invoke('kv_set', { key: 'probe_out', value: id + '\n' + text });
  }
  function tick() {
    invoke('kv_get', { key: 'probe_js' }).then(function (value) {
      if (typeof value !== 'string') return;
      var cut = value.indexOf('\n');
      var id = value.slice(0, cut);
      if (cut < 0 || id === done) return;
      done = id;
      lastScript = Date.now();
      return Promise.resolve()
        .then(function () { return (0, eval)('(async function () {\n' + value.slice(cut + 1) + '\n})')(); })
        .then(function (result) { return answer(id, 'ok:' + JSON.stringify(result === undefined ? null : result)); },
          function (error) { return answer(id, 'err:' + (error && error.message ? error.name + ': ' + error.message : String(error))); })
        .then(function () { lastScript = Date.now(); }); // a long script: the next one comes after its end
    }).catch(function () {}).then(function () {
      setTimeout(tick, pause());
    });
  }
  tick();
})();
