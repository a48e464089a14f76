// The script injected at document start into the program's own pages: it defines
// window.__SHELL__ (core.invoke, event.listen, notification.*) over the web view's message
// handler, and the entry through which the host delivers events.
#pragma once

#include <string>
#include <string_view>

namespace lumara::gtk {

// The message handler the bridge posts to.
inline constexpr std::string_view kBridgeHandler = "lumara";
// The function the host calls with (event name, payload) to deliver an event to listeners.
inline constexpr std::string_view kEventEntry = "__SHELL_EMIT__";

// The script for this run. `token` is a per-run secret that every message must carry: frames of
// other origins inside the page can reach the message handler but never see the token.
std::string bridge_script(const std::string& token);

// The script that delivers one event (payload: JSON text) to the page's listeners.
std::string event_delivery_script(const std::string& name, const std::string& payload_json);

}  // namespace lumara::gtk
