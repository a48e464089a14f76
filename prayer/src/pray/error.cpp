/*
 * Turns each PrayerError kind into its display text, and InvalidTime names the component that was
 * out of range.
 */
#include "error.h"

namespace lumara::prayer {

std::string fmt_prayer_error(const PrayerError& error) {
  switch (error.kind) {
    case PrayerError::Kind::UnknownOffset:
      return "The system's UTC offset could not be determined";
    case PrayerError::Kind::InvalidTime:
      return "No such time: " + error.component + " was not in range";
    case PrayerError::Kind::NoSunriseOrSunset:
      return "The sun does not rise and set here on this date; prayer times cannot be computed";
  }
  // This is reached only when kind holds a value that is none of the enumerators.
  return "The system's UTC offset could not be determined";
}

}  // namespace lumara::prayer
