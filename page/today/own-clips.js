/* -- The page's own clips (the du'a after the adhan, the start-up recitation) on an audio element -- */
// The desktop web view's media player reads only http(s), blob and data addresses, not the scheme
// the program serves its page from: there the clip's served bytes are handed to it as a blob
// address, made once per clip for the life of the page (the clips are small).
var _ownClipUrls = {};

function ownClipUrl(name) {
  if (!_ownClipUrls[name]) {
    var made = fetch(name).then(function (r) {
      if (!r.ok) throw new Error(name + ': ' + r.status);
      return r.blob();
    }).then(function (b) {
      return URL.createObjectURL(b);
    });
    _ownClipUrls[name] = made;
    // A clip that could not be read is read again next time.
    made.catch(function () {
      if (_ownClipUrls[name] === made) delete _ownClipUrls[name];
    });
  }
  return _ownClipUrls[name];
}

// Plays the clip `name` on the element `a` while `wanted()` holds; the result is the element's play
// promise (or nothing where the element gives none). Served over http(s) the element reads the
// clip itself; otherwise the play waits for the clip's blob address, and a clip no longer wanted by
// then (stopped in the meantime) is not played: the promise fails with an "AbortError".
function playOwnClip(a, name, wanted) {
  if (/^https?:$/.test(location.protocol)) {
    a.src = name;
    return a.play();
  }
  return ownClipUrl(name).then(function (u) {
    if (!wanted()) {
      var e = new Error('the clip was stopped before it could start');
      e.name = 'AbortError';
      throw e;
    }
    a.src = u;
    return a.play();
  });
}
