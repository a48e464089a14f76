#include <gtest/gtest.h>

#include "hijri.h"

namespace lumara::prayer {
namespace {

TEST(Hijri, KnownDates) {
  const struct {
    CalendarDate gregorian;
    HijriDate hijri;
  } cases[] = {
      {{2024, 3, 10}, {1445, 8, 29}},  // 29 Sha'ban
      {{2024, 3, 11}, {1445, 9, 1}},   // 1 Ramadan
      {{2000, 1, 1}, {1420, 9, 24}},   // 24 Ramadan
      {{2024, 4, 9}, {1445, 9, 30}},   // last day of a 30-day Ramadan
      {{2024, 4, 10}, {1445, 10, 1}},
      {{2024, 7, 7}, {1445, 12, 30}},  // a leap year's 30-day last month
      {{2024, 7, 8}, {1446, 1, 1}},    // new year
      {{2024, 2, 29}, {1445, 8, 19}},  // leap day, where the date's month is moved past 12
      {{2024, 1, 1}, {1445, 6, 19}},
  };
  for (const auto& c : cases) {
    const HijriDate h = gregorian_to_hijri(c.gregorian);
    EXPECT_EQ(h, c.hijri) << c.gregorian.year << "-" << int(c.gregorian.month) << "-"
                          << int(c.gregorian.day) << " gave " << h.year << "-" << int(h.month)
                          << "-" << int(h.day);
  }
}

}  // namespace
}  // namespace lumara::prayer
