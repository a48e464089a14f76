// The host's adhan alarm: the page hands over the coming adhan times, and one detached timer
// thread per future time shows the notification and sends "adhan-fire" when it comes, unless a
// newer schedule has retired it by then.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"

namespace lumara {

// One scheduled adhan. Declared in this order: the array form of a slot is [at_ms, label].
struct AdhanSlot {
  std::int64_t at_ms = 0;  // epoch milliseconds
  std::string label;       // the prayer's name
};

// What one timer thread owns.
struct AdhanTimer {
  App app;
  std::string label;
  std::uint64_t delay_ms = 0;
  std::uint64_t generation = 0;
};

inline constexpr std::string_view kAdhanEvent = "adhan-fire";
inline constexpr std::string_view kAdhanTitle = "Lumara \u00B7 Adh\u0101n";

// Reads one element of `slots`: an object with "at_ms" (integer) and "label" (string), other
// keys ignored, or an array [at_ms, label]. The error is the JSON reader's reason.
std::expected<AdhanSlot, std::string> read_adhan_slot(const nlohmann::json& value);

// The notification text for `label`: "It is time for " + label + " — " + the takbir.
std::string adhan_notification_body(const std::string& label);

// Milliseconds since 1970-01-01 UTC; 0 when the system clock is set before then.
std::int64_t now_epoch_ms();

// Advances the generation (retiring every older timer) and starts one detached timer thread per
// slot still in the future. Fails only when the system refuses a thread; the other slots are
// scheduled all the same.
std::expected<void, std::string> reschedule_adhans(const App& app,
                                                   const std::vector<AdhanSlot>& slots);

// The body of one timer thread.
void run_adhan_thread(AdhanTimer timer);

}  // namespace lumara
