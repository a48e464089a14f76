#include "error.h"

namespace lumara::prayer {

std::string fmt_prayer_error(const PrayerError& error) {
  switch (error.kind) {
    case PrayerError::Kind::UnknownOffset:
      return "The system's UTC offset could not be determined";
    case PrayerError::Kind::InvalidTime:
      return "No such time: " + error.component + " was not in range";
  }
  return "The system's UTC offset could not be determined";
}

}  // namespace lumara::prayer
