#include "commands/adhan.h"

#include <limits>
#include <optional>

#include "app/shared_states.h"
#include "dispatch/args.h"
#include "dispatch/json_write.h"
#include "shell/shell.h"

namespace lumara {

namespace {

constexpr std::string_view kSlotType = "struct AdhanSlot";
constexpr std::string_view kSlotTuple = "struct AdhanSlot with 2 elements";

// A JSON integer that fits a signed 64-bit value; numbers with a fraction or an exponent are
// refused even when whole.
std::expected<std::int64_t, std::string> read_i64(const nlohmann::json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(invalid_value(value, "i64"));
    }
    return static_cast<std::int64_t>(n);
  }
  return std::unexpected(invalid_type(value, "i64"));
}

std::expected<std::string, std::string> read_label(const nlohmann::json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

std::string invalid_length(std::size_t length, std::string_view wanted) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(wanted);
}

// Keys in the reader's order (sorted), so that the first bad field named is the same whatever
// order the page wrote them in.
std::expected<AdhanSlot, std::string> read_slot_object(const nlohmann::json& object) {
  std::optional<std::int64_t> at_ms;
  std::optional<std::string> label;
  for (const auto& [key, value] : object.items()) {
    if (key == "at_ms") {
      auto n = read_i64(value);
      if (!n) return std::unexpected(n.error());
      at_ms = *n;
    } else if (key == "label") {
      auto text = read_label(value);
      if (!text) return std::unexpected(text.error());
      label = std::move(*text);
    }
  }
  if (!at_ms) return std::unexpected(std::string("missing field `at_ms`"));
  if (!label) return std::unexpected(std::string("missing field `label`"));
  return AdhanSlot{*at_ms, std::move(*label)};
}

std::expected<AdhanSlot, std::string> read_slot_array(const nlohmann::json& array) {
  if (array.empty()) return std::unexpected(invalid_length(0, kSlotTuple));
  auto at_ms = read_i64(array[0]);
  if (!at_ms) return std::unexpected(at_ms.error());
  if (array.size() < 2) return std::unexpected(invalid_length(1, kSlotTuple));
  auto label = read_label(array[1]);
  if (!label) return std::unexpected(label.error());
  if (array.size() > 2) {
    return std::unexpected(invalid_length(array.size(), "fewer elements in array"));
  }
  return AdhanSlot{*at_ms, std::move(*label)};
}

}  // namespace

std::expected<AdhanSlot, std::string> read_adhan_slot(const nlohmann::json& value) {
  if (value.is_object()) return read_slot_object(value);
  if (value.is_array()) return read_slot_array(value);
  return std::unexpected(invalid_type(value, kSlotType));
}

std::string adhan_notification_body(const std::string& label) {
  // The takbir with its marks: U+0627 U+0644 U+0644 U+0651 U+0670 U+0647 U+064F, a space,
  // U+0623 U+064E U+0643 U+0652 U+0628 U+064E U+0631.
  static const std::string kTakbir =
      "\u0627\u0644\u0644\u0651\u0670\u0647\u064F \u0623\u064E\u0643\u0652\u0628\u064E\u0631";
  return "It is time for " + label + " \u2014 " + kTakbir;
}

std::int64_t now_epoch_ms() {
  return system_wall_clock().now_ms();
}

std::expected<void, std::string> reschedule_adhans(const App& app,
                                                   const std::vector<AdhanSlot>& slots) {
  AdhanGen& gen = app.states->adhan_gen;
  return gen.timers.replace(gen.value, slots,
                            [app](const std::string& label) { fire_adhan(app, label); });
}

void fire_adhan(const App& app, const std::string& label) {
  // Shown whatever the window's state or the page's alert mode; failures are dropped, and the
  // event goes out even when the notification could not be shown.
  // A failure must not escape: on the timer's thread it would end the whole program.
  try {
    (void)app.shell->show_notification(std::string(kAdhanTitle), adhan_notification_body(label));
  } catch (...) {
  }
  try {
    app.shell->emit_event(std::string(kAdhanEvent), write_json(nlohmann::json(label)));
  } catch (...) {
  }
}

}  // namespace lumara
