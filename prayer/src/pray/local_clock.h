#pragma once

#include <cstdint>
#include <expected>
#include <functional>

#include "../calendar.h"
#include "error.h"

namespace lumara::prayer {

// An offset from UTC; hours, minutes and seconds carry the same sign (-3:30 is -3, -30, 0).
struct UtcOffset {
  int32_t hours = 0;
  int32_t minutes = 0;
  int32_t seconds = 0;

  // The offset in hours with minutes and seconds as the fraction: +5:30 is 5.5.
  float as_hours() const;
};

// Where the computation learns today's date and the current offset. The program always uses
// the operating system's zone rules (TZ and /etc/localtime); tests substitute fixed readings.
struct LocalClock {
  std::function<std::expected<CalendarDate, PrayerError>()> date;
  std::function<std::expected<UtcOffset, PrayerError>()> offset;
};

// Today's date in local time, or UnknownOffset when the system cannot say.
std::expected<CalendarDate, PrayerError> get_local_date();
// The current offset of local time from UTC, or UnknownOffset when the system cannot say.
std::expected<UtcOffset, PrayerError> get_local_utc_offset();

// The clock built on the two functions above.
const LocalClock& system_local_clock();

// A clock fixed on one date and one offset.
LocalClock fixed_local_clock(CalendarDate date, UtcOffset offset);

}  // namespace lumara::prayer
