// The system clock reads the operating system's zone rules, so TZ works as usual.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "pray/local_clock.h"
#include "pray/times.h"

namespace lumara::prayer {
namespace {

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

 private:
  std::optional<std::string> saved_;
};

TEST(LocalClock, OffsetFollowsTheZoneRules) {
  const struct {
    const char* zone;
    int total_seconds_a, total_seconds_b;  // standard and summer time where the zone has both
  } zones[] = {
      {"Asia/Riyadh", 3 * 3600, 3 * 3600},
      {"Asia/Kolkata", 5 * 3600 + 1800, 5 * 3600 + 1800},
      {"Asia/Kathmandu", 5 * 3600 + 2700, 5 * 3600 + 2700},
      {"UTC", 0, 0},
      {"America/St_Johns", -(3 * 3600 + 1800), -(2 * 3600 + 1800)},
      {"America/New_York", -5 * 3600, -4 * 3600},
      {"<+0330>-3:30", 3 * 3600 + 1800, 3 * 3600 + 1800},  // a POSIX rule, no zone file
  };
  for (const auto& z : zones) {
    SCOPED_TRACE(z.zone);
    ScopedTz tz(z.zone);
    auto offset = get_local_utc_offset();
    ASSERT_TRUE(offset.has_value());
    const int total = offset->hours * 3600 + offset->minutes * 60 + offset->seconds;
    EXPECT_TRUE(total == z.total_seconds_a || total == z.total_seconds_b) << total;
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
