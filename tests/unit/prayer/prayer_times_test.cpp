#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "prayer_test_support.h"

namespace lumara::prayer {
namespace {

using testing::compute;
using testing::hm;
using testing::hms;
using testing::seconds_of_day;

constexpr CalendarDate k11Mar2024{2024, 3, 11};

TEST(PrayerTimes, MakkahUmmAlQuraWorkedExample) {
  const PrayerDay day = compute(21.4225f, 39.8262f, k11Mar2024, 180, CalculationMethod::UmmAlQura);
  EXPECT_EQ(hm(day.fajr), "05:16");
  EXPECT_EQ(hm(day.sunrise), "06:32");
  EXPECT_EQ(hm(day.dhuhr), "12:30");
  EXPECT_EQ(hm(day.asr), "15:54");
  EXPECT_EQ(hm(day.maghrib), "18:28");
  EXPECT_EQ(hm(day.isha), "20:28");
}

TEST(PrayerTimes, MethodTableRowsAreUsedUnchanged) {
  struct Row {
    CalculationMethod method;
    const char* name;
    float interval, ramadan, fajr, isha;
  };
  const Row rows[] = {
      {CalculationMethod::Karachi, "Karachi", 0, 0, 18, 18},
      {CalculationMethod::MuslimWorldLeague, "MuslimWorldLeague", 0, 0, 18, 17},
      {CalculationMethod::Egyptian, "Egyptian", 0, 0, 19.5f, 17.5f},
      {CalculationMethod::UmmAlQura, "UmmAlQura", 90, 120, 18.5f, 0},
      {CalculationMethod::Isna, "Isna", 0, 0, 15, 15},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto code = static_cast<std::size_t>(row.method);
    EXPECT_EQ(CALCULATION_METHODS[code].name, row.name);
    for (Madhab madhab : {Madhab::Standard, Madhab::Hanafi}) {
      const PrayerConfig config = config_for_method(row.method, madhab);
      EXPECT_EQ(config.isha_interval, row.interval);
      EXPECT_EQ(config.isha_interval_ramadan, row.ramadan);
      EXPECT_EQ(config.fajr_angle, row.fajr);
      EXPECT_EQ(config.isha_angle, row.isha);
      EXPECT_EQ(config.madhab, madhab);
    }
  }
  EXPECT_EQ(static_cast<int>(Madhab::Standard), 1);
  EXPECT_EQ(static_cast<int>(Madhab::Hanafi), 2);
}

TEST(PrayerTimes, IshaIntervalFollowsRamadan) {
  // 11 March 2024 is 1 Ramadan 1445 (120 minutes after sunset), 10 March is 29 Sha'ban (90).
  for (auto [date, minutes] :
       {std::pair{CalendarDate{2024, 3, 10}, 90}, std::pair{CalendarDate{2024, 3, 11}, 120}}) {
    const PrayerDay day = compute(21.4225f, 39.8262f, date, 180, CalculationMethod::UmmAlQura);
    const int gap = seconds_of_day(day.isha) - seconds_of_day(day.maghrib);
    EXPECT_NEAR(gap, minutes * 60, 1) << hms(day.maghrib) << " " << hms(day.isha);
  }
  // The angle rule ignores the calendar: Karachi's isha moves by about a minute, not by 30.
  const PrayerDay sha_ban =
      compute(21.4225f, 39.8262f, {2024, 3, 10}, 180, CalculationMethod::Karachi);
  const PrayerDay ramadan =
      compute(21.4225f, 39.8262f, k11Mar2024, 180, CalculationMethod::Karachi);
  EXPECT_LT(std::abs(seconds_of_day(ramadan.isha) - seconds_of_day(sha_ban.isha)), 120);
}

TEST(PrayerTimes, HanafiAsrIsLaterAndChangesNothingElse) {
  const struct {
    float lat, lon;
    CalendarDate date;
    int offset;
  } places[] = {
      {21.4225f, 39.8262f, k11Mar2024, 180},
      {51.5f, -0.12f, {2024, 12, 21}, 0},
      {-33.87f, 151.21f, {2024, 6, 21}, 600},
      {0.5f, 32.6f, {2024, 9, 22}, 180},
  };
  for (const auto& p : places) {
    const PrayerDay standard =
        compute(p.lat, p.lon, p.date, p.offset, CalculationMethod::MuslimWorldLeague);
    const PrayerDay hanafi = compute(p.lat, p.lon, p.date, p.offset,
                                     CalculationMethod::MuslimWorldLeague, Madhab::Hanafi);
    EXPECT_GT(seconds_of_day(hanafi.asr), seconds_of_day(standard.asr) + 20 * 60);
    EXPECT_LT(seconds_of_day(hanafi.asr), seconds_of_day(hanafi.maghrib));
    EXPECT_EQ(hanafi.fajr, standard.fajr);
    EXPECT_EQ(hanafi.dhuhr, standard.dhuhr);
    EXPECT_EQ(hanafi.maghrib, standard.maghrib);
    EXPECT_EQ(hanafi.isha, standard.isha);
  }
}

TEST(PrayerTimes, TimesFollowTheClockOffsetIncludingHalfHours) {
  const CalendarDate date{2024, 5, 1};
  const PrayerDay at_five = compute(28.6f, 77.2f, date, 300, CalculationMethod::Karachi);
  const PrayerDay at_five_thirty = compute(28.6f, 77.2f, date, 330, CalculationMethod::Karachi);
  EXPECT_NEAR(seconds_of_day(at_five_thirty.dhuhr) - seconds_of_day(at_five.dhuhr), 1800, 1);
  EXPECT_NEAR(seconds_of_day(at_five_thirty.fajr) - seconds_of_day(at_five.fajr), 1800, 1);
  // On its zone's meridian the sun passes at 12:00 plus the equation of time, the same
  // wherever that meridian is: 82.5 degrees east at +5:30, 0 at +0:00, -52.5 at -3:30.
  const PrayerDay greenwich = compute(28.6f, 0.0f, date, 0, CalculationMethod::Karachi);
  const PrayerDay india = compute(28.6f, 82.5f, date, 330, CalculationMethod::Karachi);
  const PrayerDay newfoundland = compute(28.6f, -52.5f, date, -210, CalculationMethod::Karachi);
  EXPECT_NEAR(seconds_of_day(india.dhuhr), seconds_of_day(greenwich.dhuhr), 1);
  EXPECT_NEAR(seconds_of_day(newfoundland.dhuhr), seconds_of_day(greenwich.dhuhr), 1);
  // On 1 May the sun runs about three minutes ahead of the clock.
  EXPECT_EQ(hm(greenwich.dhuhr), "11:57");
}

TEST(PrayerTimes, UnreachableAngleGivesMidnightNotAFailure) {
  // At 60 degrees north in midsummer the sun never sinks 15 degrees or more below the horizon.
  const PrayerDay day = compute(60.0f, 10.0f, {2024, 6, 21}, 120, CalculationMethod::Egyptian);
  EXPECT_EQ(hms(day.fajr), "00:00:00");
  EXPECT_EQ(hms(day.isha), "00:00:00");
  EXPECT_NE(hms(day.sunrise), "00:00:00");
  EXPECT_NE(hms(day.maghrib), "00:00:00");

  // Inputs that are not coordinates at all are computed with too, never a crash or an error.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (auto [lat, lon] : {std::pair{90.0f, 0.0f}, std::pair{-90.0f, 180.0f}, std::pair{nan, 0.0f},
                          std::pair{inf, -inf}, std::pair{1e30f, 1e30f}}) {
    for (const auto& row : CALCULATION_METHODS) {
      const PrayerSchedule schedule{
          lat, lon, {2024, 6, 21}, config_for_method(row.code, Madhab::Standard)};
      EXPECT_TRUE(calculate_schedule(schedule, fixed_local_clock({2024, 6, 21}, {})).has_value());
    }
  }
  const PrayerDay pole = compute(nan, 0.0f, {2024, 6, 21}, 0, CalculationMethod::Isna);
  EXPECT_EQ(hms(pole.sunrise), "00:00:00");
  EXPECT_NE(hms(pole.dhuhr), "00:00:00");  // noon needs no latitude
}

TEST(PrayerTimes, HoursToTimeTruncatesAndWraps) {
  const CalendarDate date{2024, 3, 11};
  const struct {
    float hours;
    const char* expected;
  } cases[] = {
      {5.9999f, "05:59:59"},  // truncated, never rounded up
      {12.5f, "12:30:00"},
      {12.516666f, "12:30:59"},
      {0.0f, "00:00:00"},
      {23.999998f, "23:59:59"},
      {24.5f, "00:30:00"},  // the next day's early hours on the same date
      {47.25f, "23:15:00"},
      {-0.5f, "00:30:00"},  // before midnight: hour 0 with the fraction's minutes
      {-5.75f, "00:15:00"},
      {std::numeric_limits<float>::quiet_NaN(), "00:00:00"},
  };
  for (const auto& c : cases) {
    auto time = hours_to_time(c.hours, date);
    ASSERT_TRUE(time.has_value()) << c.hours;
    EXPECT_EQ(hms(*time), c.expected) << c.hours;
  }
  auto wrapped = hours_to_time(24.41f, date);
  ASSERT_TRUE(wrapped.has_value());
  EXPECT_EQ(hm(*wrapped), "00:24");
}

TEST(PrayerTimes, HoursToTimeGuardsComponentsAndDate) {
  const struct {
    float hours;
    CalendarDate date;
    const char* text;
  } cases[] = {
      {6.0f, {2023, 2, 29}, "No such time: day was not in range"},
      {6.0f, {2024, 4, 31}, "No such time: day was not in range"},
      {6.0f, {2024, 1, 0}, "No such time: day was not in range"},
      {6.0f, {10000, 1, 1}, "No such time: year was not in range"},
      {6.0f, {2024, 13, 1}, "No such time: month was not in range"},
      // A value a hair below midnight has a fraction that rounds up to a whole hour.
      {-1e-10f, {2024, 3, 11}, "No such time: minute was not in range"},
  };
  for (const auto& c : cases) {
    auto time = hours_to_time(c.hours, c.date);
    ASSERT_FALSE(time.has_value()) << c.text;
    EXPECT_EQ(time.error().kind, PrayerError::Kind::InvalidTime);
    EXPECT_EQ(fmt_prayer_error(time.error()), c.text);
  }
  EXPECT_TRUE(hours_to_time(6.0f, {2024, 2, 29}).has_value());
  // The first error met ends the computation: an invalid date fails at dhuhr.
  const PrayerSchedule schedule{
      21.0f, 39.0f, {2023, 2, 30}, config_for_method(CalculationMethod::Karachi, Madhab::Standard)};
  auto day = calculate_schedule(schedule, fixed_local_clock({2023, 2, 30}, {3, 0, 0}));
  ASSERT_FALSE(day.has_value());
  EXPECT_EQ(fmt_prayer_error(day.error()), "No such time: day was not in range");
}

TEST(PrayerTimes, UnreadableClockFailsWithUnknownOffset) {
  const auto fail_date = [] {
    return std::expected<CalendarDate, PrayerError>(std::unexpected(PrayerError::unknown_offset()));
  };
  const auto fail_offset = [] {
    return std::expected<UtcOffset, PrayerError>(std::unexpected(PrayerError::unknown_offset()));
  };
  const auto good_date = [] { return std::expected<CalendarDate, PrayerError>(k11Mar2024); };
  const auto good_offset = [] { return std::expected<UtcOffset, PrayerError>(UtcOffset{3, 0, 0}); };

  auto schedule = new_prayer_schedule(21.4f, 39.8f, LocalClock{fail_date, good_offset});
  ASSERT_FALSE(schedule.has_value());
  EXPECT_EQ(fmt_prayer_error(schedule.error()), "The system's UTC offset could not be determined");

  schedule = new_prayer_schedule(21.4f, 39.8f, LocalClock{good_date, fail_offset});
  ASSERT_TRUE(schedule.has_value());
  EXPECT_EQ(schedule->date, k11Mar2024);
  EXPECT_EQ(schedule->latitude, 21.4f);
  schedule->config = config_for_method(CalculationMethod::UmmAlQura, Madhab::Standard);
  auto day = calculate_schedule(*schedule, LocalClock{good_date, fail_offset});
  ASSERT_FALSE(day.has_value());
  EXPECT_EQ(day.error().kind, PrayerError::Kind::UnknownOffset);
  EXPECT_EQ(fmt_prayer_error(day.error()), "The system's UTC offset could not be determined");
}

TEST(PrayerTimes, OffsetAsHours) {
  EXPECT_EQ((UtcOffset{5, 30, 0}.as_hours()), 5.5f);
  EXPECT_EQ((UtcOffset{-3, -30, 0}.as_hours()), -3.5f);
  EXPECT_EQ((UtcOffset{5, 45, 0}.as_hours()), 5.75f);
  EXPECT_EQ((UtcOffset{0, -30, 0}.as_hours()), -0.5f);
  EXPECT_EQ((UtcOffset{0, 0, 0}.as_hours()), 0.0f);
}

}  // namespace
}  // namespace lumara::prayer
