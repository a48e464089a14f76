// The system clock reads the operating system's zone rules, so TZ works as usual.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "pray/local_clock.h"
#include "pray/times.h"
#include "prayer_test_support.h"

namespace lumara::prayer {
namespace {

using testing::ScopedTz;

TEST(LocalClock, OffsetAtNoonFollowsTheZoneRules) {
  const struct {
    const char* zone;
    CalendarDate date;
    int total_seconds;
  } rows[] = {
      {"Asia/Riyadh", {2026, 1, 15}, 3 * 3600},
      {"Asia/Kolkata", {2026, 7, 15}, 5 * 3600 + 1800},
      {"Asia/Kathmandu", {2026, 1, 15}, 5 * 3600 + 2700},
      {"UTC", {2026, 7, 15}, 0},
      {"America/St_Johns", {2026, 1, 15}, -(3 * 3600 + 1800)},
      {"America/St_Johns", {2026, 7, 15}, -(2 * 3600 + 1800)},
      {"America/New_York", {2026, 1, 15}, -5 * 3600},
      {"America/New_York", {2026, 7, 15}, -4 * 3600},
      {"Australia/Sydney", {2026, 1, 15}, 11 * 3600},
      {"Australia/Sydney", {2026, 7, 15}, 10 * 3600},
      {"<+0330>-3:30", {2026, 7, 15}, 3 * 3600 + 1800},  // a POSIX rule, no zone file
      // The offset of the date asked about, not of today.
      {"Europe/Berlin", {2026, 3, 28}, 3600},
      {"Europe/Berlin", {2026, 3, 29}, 2 * 3600},
      {"Europe/Berlin", {2026, 10, 24}, 2 * 3600},
      {"Europe/Berlin", {2026, 10, 25}, 3600},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.zone) + " " + std::to_string(r.date.month) + "/" +
                 std::to_string(r.date.day));
    ScopedTz tz(r.zone);
    auto offset = get_utc_offset_at_noon(r.date);
    ASSERT_TRUE(offset.has_value());
    const int total = offset->hours * 3600 + offset->minutes * 60 + offset->seconds;
    EXPECT_EQ(total, r.total_seconds);
    // Minutes carry the sign of the hours.
    EXPECT_GE(offset->hours * offset->minutes, 0);
    EXPECT_EQ(offset->as_hours(), static_cast<float>(total) / 3600.0f);
  }
}

TEST(LocalClock, DateIsTodayInTheZone) {
  for (const char* zone : {"Pacific/Kiritimati", "Pacific/Pago_Pago", "UTC"}) {
    SCOPED_TRACE(zone);
    ScopedTz tz(zone);
    const std::time_t now = std::time(nullptr);
    std::tm expected{};
    localtime_r(&now, &expected);
    auto today = get_local_date();
    ASSERT_TRUE(today.has_value());
    // A day boundary may pass between the two readings; then the later one is a day ahead.
    EXPECT_EQ(today->year, expected.tm_year + 1900);
    EXPECT_EQ(today->month, expected.tm_mon + 1);
    EXPECT_EQ(today->day, expected.tm_mday);
  }
}

TEST(LocalClock, SystemScheduleUsesTodayAndTheZone) {
  ScopedTz tz("Asia/Riyadh");
  auto schedule = new_prayer_schedule(21.4225f, 39.8262f);
  ASSERT_TRUE(schedule.has_value());
  EXPECT_EQ(schedule->date, *get_local_date());
  schedule->config = config_for_method(CalculationMethod::UmmAlQura, Madhab::Standard);
  auto on_system = calculate_schedule(*schedule);
  auto on_fixed = calculate_schedule(*schedule, fixed_local_clock(schedule->date, {3, 0, 0}));
  ASSERT_TRUE(on_system.has_value());
  ASSERT_TRUE(on_fixed.has_value());
  EXPECT_EQ(on_system->dhuhr, on_fixed->dhuhr);
  EXPECT_EQ(on_system->isha, on_fixed->isha);
}

}  // namespace
}  // namespace lumara::prayer
