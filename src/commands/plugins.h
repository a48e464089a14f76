// The shell and plugin calls that Lumara answers itself, once the access control has let them
// through: event subscriptions, notifications, and a few read-only facts about the app and window.
#pragma once

#include <string>
#include <string_view>

#include "app/app.h"
#include "dispatch/call.h"

namespace lumara {

// Answers the call and returns true when Lumara implements it; returns false, without answering,
// for any other name.
bool dispatch_plugin_call(const App& app, const std::string& window_label, Call& call);

// The rejection text of an allowed call that Lumara does not implement.
std::string plugin_not_supported(std::string_view command);

// Event names hold only letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(std::string_view name);

}  // namespace lumara
