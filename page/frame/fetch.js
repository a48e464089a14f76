/* ---- The page's own requests to outside services ----------------------------------------------
   A service that stalls (never answers, or sends a body that never ends) must not leave a screen on
   "Loading…" for good: every request ends by its deadline, and the caller then shows its failure text
   as for any other failure. */
// Deadlines, in milliseconds, over the whole exchange (answer and body). Most replies are small; the
// hadith dataset's full editions are several megabytes each, and the map interpreter may spend up to
// its own 25 s server-side limit before it answers.
var FETCH_DEADLINE_MS = 20000;
var FETCH_DEADLINE_LARGE_MS = 60000;
var FETCH_DEADLINE_MAP_MS = 40000;

// The error of a request that passed its deadline.
function fetchTimeoutError() {
  var e = new Error('The service did not answer in time');
  e.name = 'TimeoutError';
  return e;
}

// The promise's outcome, or the time-out error once `ms` have passed first; `onExpire` then runs
// (to free what the work still holds).
function withinDeadline(work, ms, onExpire) {
  var timer = null;
  var deadline = new Promise(function (resolve, reject) {
    timer = setTimeout(function () {
      reject(fetchTimeoutError());
      if (onExpire) onExpire();
    }, ms);
  });
  return Promise.race([work, deadline]).then(function (v) {
    clearTimeout(timer);
    return v;
  }, function (e) {
    clearTimeout(timer);
    throw e;
  });
}

// fetch with a deadline. `read` turns the response into the value wanted (its JSON when absent) and
// runs inside the deadline, so a body that stalls is cut off too. Rejects on a network failure, an HTTP
// error status ("HTTP <status>", with `status` set), a body that `read` cannot take, or the deadline.
// `opts.deadline` replaces the default deadline; the other options go to fetch.
function fetchWithin(url, opts, read) {
  var o = opts || {};
  var limit = typeof o.deadline === 'number' && o.deadline > 0 ? o.deadline : FETCH_DEADLINE_MS;
  var init = { credentials: 'omit' };
  Object.keys(o).forEach(function (k) { if (k !== 'deadline') init[k] = o[k]; });
  var ctl = typeof AbortController === 'function' ? new AbortController() : null;
  if (ctl) init.signal = ctl.signal;
  var work = new Promise(function (resolve) { resolve(fetch(url, init)); }).then(function (r) {
    if (!r.ok) {
      var e = new Error('HTTP ' + r.status);
      e.status = r.status;
      throw e;
    }
    return read ? read(r) : r.json();
  });
  // Aborting frees the connection; the race has already settled with the time-out.
  return withinDeadline(work, limit, function () { if (ctl) ctl.abort(); });
}

// A service's JSON reply within the default deadline (or `opts.deadline`).
function fetchJson(url, opts) {
  return fetchWithin(url, opts);
}
