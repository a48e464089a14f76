// The host's adhan alarm: the page hands over the coming adhan times, and when one comes the host
// shows the notification and sends "adhan-fire", unless a newer schedule has retired it by then.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "commands/adhan_timers.h"

namespace lumara {

// The most slots one schedule may hold. The page sends today's and tomorrow's adhans (ten at
// most); a list far beyond that is a fault of the caller, refused before anything changes.
inline constexpr std::size_t kMaxAdhanSlots = 1000;

inline constexpr std::string_view kAdhanEvent = "adhan-fire";
inline constexpr std::string_view kAdhanTitle = "Lumara \u00B7 Adh\u0101n";

// Reads one element of `slots`: an object with "at_ms" (integer) and "label" (string), other
// keys ignored, or an array [at_ms, label]. The error is the JSON reader's reason.
std::expected<AdhanSlot, std::string> read_adhan_slot(const nlohmann::json& value);

// The notification text for `label`: "It is time for " + label + " — " + the takbir.
std::string adhan_notification_body(const std::string& label);

// Milliseconds since 1970-01-01 UTC; 0 when the system clock is set before then.
std::int64_t now_epoch_ms();

// Advances the generation (retiring every adhan still waiting) and hands the slots still in the
// future to the adhan timer. Fails only when the system refuses the timer's thread.
std::expected<void, std::string> reschedule_adhans(const App& app,
                                                   const std::vector<AdhanSlot>& slots);

// The alert of one adhan: the notification, then the event; failures of either are dropped.
void fire_adhan(const App& app, const std::string& label);

}  // namespace lumara
