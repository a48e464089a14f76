#pragma once

#include <cstdint>

namespace lumara::prayer {

// A date of the Gregorian calendar as the clock reads it: month 1..12, day 1..31.
struct CalendarDate {
  int32_t year = 2000;
  uint8_t month = 1;
  uint8_t day = 1;

  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// J of the Julian-day reckoning: J - 1524.5 is the Julian date of the date's midnight and
// J - 1524 its Julian Day Number. Integer arithmetic, Gregorian correction always applied.
int32_t julian_j(CalendarDate date);

}  // namespace lumara::prayer
