#pragma once

#include <cstdio>
#include <string>

#include "pray/times.h"

namespace lumara::prayer::testing {

inline std::string hms(TimeOfDay t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned{t.hour}, unsigned{t.minute},
                unsigned{t.second});
  return text;
}

inline std::string hm(TimeOfDay t) {
  return hms(t).substr(0, 5);
}

inline int seconds_of_day(TimeOfDay t) {
  return t.hour * 3600 + t.minute * 60 + t.second;
}

inline UtcOffset offset_minutes(int minutes) {
  return UtcOffset{minutes / 60, minutes % 60, 0};
}

// A schedule computed on a clock fixed at the schedule's date and the given offset.
inline PrayerDay compute(float lat, float lon, CalendarDate date, int offset_min,
                         CalculationMethod method, Madhab madhab = Madhab::Standard) {
  const PrayerSchedule schedule{lat, lon, date, config_for_method(method, madhab)};
  auto day = calculate_schedule(schedule, fixed_local_clock(date, offset_minutes(offset_min)));
  if (!day) throw std::runtime_error(fmt_prayer_error(day.error()));
  return *day;
}

}  // namespace lumara::prayer::testing
