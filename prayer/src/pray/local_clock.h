#pragma once

#include <cstdint>
#include <ctime>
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

// Where the computation learns today's date and the offset to compute a date with. The program
// always uses the operating system's zone rules (TZ and /etc/localtime); tests substitute fixed
// readings.
struct LocalClock {
  std::function<std::expected<CalendarDate, PrayerError>()> date;
  // The offset in force at local noon of the given date.
  std::function<std::expected<UtcOffset, PrayerError>(CalendarDate)> offset;
};

// The local date at an instant, or UnknownOffset when the system cannot say.
std::expected<CalendarDate, PrayerError> get_local_date_at(std::time_t instant);
// Today's date in local time, or UnknownOffset when the system cannot say.
std::expected<CalendarDate, PrayerError> get_local_date();
// The offset of local time from UTC at 12:00 local time on `date`. A day's times are all computed
// with it, so that on the days the clocks change they are the same whatever the hour of asking,
// in the offset that holds for the rest of the day (changes happen at night).
std::expected<UtcOffset, PrayerError> get_utc_offset_at_noon(CalendarDate date);

// The zone rules with "now" given by `now` (std::time for the program).
LocalClock zone_local_clock(std::function<std::time_t()> now);
// The zone rules at the real current time.
const LocalClock& system_local_clock();

// A clock fixed on one date and one offset.
LocalClock fixed_local_clock(CalendarDate date, UtcOffset offset);

}  // namespace lumara::prayer
