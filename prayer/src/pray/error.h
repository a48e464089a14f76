#pragma once

#include <string>

namespace lumara::prayer {

struct PrayerError {
  enum class Kind {
    UnknownOffset,      // the local date or the UTC offset could not be read
    InvalidTime,        // a component of a time out of its range; `component` names it
    NoSunriseOrSunset,  // polar day or night: the day has no times to compute
  };
  Kind kind = Kind::UnknownOffset;
  std::string component;  // "hour", "minute", "second", "year", "month" or "day"

  static PrayerError unknown_offset() { return {Kind::UnknownOffset, {}}; }
  static PrayerError invalid_time(std::string component) {
    return {Kind::InvalidTime, std::move(component)};
  }
  static PrayerError no_sunrise_or_sunset() { return {Kind::NoSunriseOrSunset, {}}; }
};

// The error's display text.
std::string fmt_prayer_error(const PrayerError& error);

}  // namespace lumara::prayer
