#pragma once

#include <cstdint>

#include "calendar.h"

namespace lumara::prayer {

// A date of the tabular Islamic calendar (civil epoch). Month 9 is Ramadan.
struct HijriDate {
  int32_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;

  friend bool operator==(const HijriDate&, const HijriDate&) = default;
};

HijriDate gregorian_to_hijri(CalendarDate date);

}  // namespace lumara::prayer
