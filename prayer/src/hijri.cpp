#include "hijri.h"

namespace lumara::prayer {

HijriDate gregorian_to_hijri(CalendarDate date) {
  // Integer form of the 30-year tabular cycle; every dividend is non-negative for the dates
  // this program sees, so truncating division floors.
  const int64_t jd = static_cast<int64_t>(julian_j(date)) - 1524;
  const int64_t n = (jd - 1937809) / 10631;
  int64_t l = jd - 10631 * n - 1937454;
  const int64_t j = ((10985 - l) / 5316) * ((50 * l) / 17719) + (l / 5670) * ((43 * l) / 15238);
  l = l - ((30 - j) / 15) * ((17719 * j) / 50) - (j / 16) * ((15238 * j) / 43) + 29;
  const int64_t month = (24 * l) / 709;
  const int64_t day = l - (709 * month) / 24;
  const int64_t year = 30 * n + j - 30;
  return HijriDate{static_cast<int32_t>(year), static_cast<uint8_t>(month),
                   static_cast<uint8_t>(day)};
}

}  // namespace lumara::prayer
