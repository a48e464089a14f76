#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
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

// The date `days` after `start`.
inline CalendarDate date_after(CalendarDate start, int days) {
  using namespace std::chrono;
  const year_month_day ymd{sys_days{year{start.year} / month{start.month} / day{start.day}} +
                           std::chrono::days{days}};
  return CalendarDate{static_cast<int>(ymd.year()), static_cast<uint8_t>(unsigned{ymd.month()}),
                      static_cast<uint8_t>(unsigned{ymd.day()})};
}

// Sets TZ for the life of the object, then puts the previous value back.
class ScopedTz {
 public:
  explicit ScopedTz(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTz() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

 private:
  std::optional<std::string> saved_;
};

// The instant of a wall-clock time on `date` in the current zone. A time the clocks skip comes
// out normalised (an hour later); of a time that occurs twice, either occurrence.
inline std::time_t local_instant(CalendarDate date, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace lumara::prayer::testing
