#pragma once

#include <string>

namespace lumara::prayer {

struct PrayerError {
  enum class Kind {
    UnknownOffset,  // the local date or the UTC offset could not be read
    InvalidTime,    // a component of a time out of its range; `component` names it
  };
  Kind kind = Kind::UnknownOffset;
  std::string component;  // "hour", "minute", "second", "year", "month" or "day"

  static PrayerError unknown_offset() { return {Kind::UnknownOffset, {}}; }
  static PrayerError invalid_time(std::string component) {
    return {Kind::InvalidTime, std::move(component)};
  }
};

// The error's display text.
std::string fmt_prayer_error(const PrayerError& error);

}  // namespace lumara::prayer
