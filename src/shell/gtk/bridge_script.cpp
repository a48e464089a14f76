#include "shell/gtk/bridge_script.h"

#include <nlohmann/json.hpp>

namespace lumara::gtk {

namespace {

// Answers travel as JSON text ({"ok": value} or {"err": text}) and are parsed here: an object
// handed over by the web view itself would lose its key order.
constexpr std::string_view kBridgeSource = R"JS((function () {
  'use strict';
  if (window.location.protocol !== 'lumara:' || window.location.host !== 'app') return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.lumara;
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  var token = @TOKEN@;

  function errorText(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  }

  function invoke(cmd, args) {
    return new Promise(function (resolve) {
      resolve(post({ token: token, cmd: String(cmd), args: args === undefined ? {} : args }));
    }).then(function (text) {
      var answer = JSON.parse(text);
      if (Object.prototype.hasOwnProperty.call(answer, 'err')) throw answer.err;
      return answer.ok;
    }, function (error) {
      throw errorText(error);
    });
  }

  var listeners = new Map();

  function listen(event, handler) {
    return invoke('plugin:event|listen', { event: event }).then(function (id) {
      listeners.set(id, { event: event, handler: handler });
      return function unlisten() {
        if (!listeners.delete(id)) return Promise.resolve();
        return invoke('plugin:event|unlisten', { event: event, eventId: id });
      };
    });
  }

  function deliver(name, payload) {
    listeners.forEach(function (listener, id) {
      if (listener.event !== name) return;
      try {
        listener.handler({ event: name, id: id, payload: payload });
      } catch (error) {
        setTimeout(function () { throw error; });
      }
    });
  }

  var notification = {
    isPermissionGranted: function () {
      return invoke('plugin:notification|is_permission_granted');
    },
    requestPermission: function () {
      return invoke('plugin:notification|request_permission');
    },
    sendNotification: function (options) {
      var o = typeof options === 'string' ? { title: options } : (options || {});
      return invoke('plugin:notification|notify', { title: o.title, body: o.body });
    }
  };

  Object.defineProperty(window, '__SHELL_EMIT__', { value: deliver });
  Object.defineProperty(window, '__SHELL__', {
    value: Object.freeze({
      core: Object.freeze({ invoke: invoke }),
      event: Object.freeze({ listen: listen }),
      notification: Object.freeze(notification)
    })
  });
})();
)JS";

}  // namespace

std::string bridge_script(const std::string& token) {
  std::string script(kBridgeSource);
  const std::string marker = "@TOKEN@";
  // The token goes in as a JSON string literal, so quotes or backslashes in it stay inside the
  // string: token abc gives var token = "abc";. The source holds the marker once.
  script.replace(script.find(marker), marker.size(), nlohmann::json(token).dump());
  return script;
}

std::string event_delivery_script(const std::string& name, const std::string& payload_json) {
  // Written out again, so that nothing but one JSON value can reach the script.
  auto payload = nlohmann::ordered_json::parse(payload_json, nullptr, false);
  // Text that does not parse yields a discarded value instead of an exception, and is sent as
  // null.
  if (payload.is_discarded()) payload = nullptr;
  std::string entry(kEventEntry);
  // The guard makes the call do nothing on pages where the bridge returned early and
  // __SHELL_EMIT__ is absent. ordered_json keeps the payload's key order, and invalid UTF-8 in it
  // is replaced rather than thrown. For example, name tick with payload {"a":1} gives
  // window.__SHELL_EMIT__ && window.__SHELL_EMIT__("tick", {"a":1}).
  return "window." + entry + " && window." + entry + "(" + nlohmann::json(name).dump() + ", " +
         payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
}

}  // namespace lumara::gtk
