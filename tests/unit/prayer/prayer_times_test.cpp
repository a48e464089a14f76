#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "prayer_test_support.h"

namespace lumara::prayer {
namespace {

using testing::compute;
using testing::date_after;
using testing::hm;
using testing::hms;
using testing::offset_minutes;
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

// Seconds from `from` forward to `to` on a 24-hour dial.
int seconds_after(TimeOfDay from, TimeOfDay to) {
  return ((seconds_of_day(to) - seconds_of_day(from)) % 86400 + 86400) % 86400;
}

// Around midsummer the sun does not sink as far as every fajr or isha angle north of about 47
// degrees. Those times take the angle's sixtieth parts of the night instead. The figures come from
// an independent double-precision computation (the sun's position at each event's own instant,
// the night measured to the next day's sunrise): the host's short formulas stay within a quarter
// of a minute of it here, for reached angles and for the rule alike.
TEST(PrayerTimes, UnreachedAnglesTakeTheirShareOfTheNight) {
  const struct {
    const char* place;
    float lat, lon;
    int offset;
    CalculationMethod method;
    const char* fajr;
    const char* isha;
  } rows[] = {
      // Munich's midnight sun sits 18.4 degrees down: 18 degrees is reached, 18.5 and 19.5 not.
      {"Munich", 48.14f, 11.58f, 120, CalculationMethod::Karachi, "01:50:06", "00:40:54"},
      {"Munich", 48.14f, 11.58f, 120, CalculationMethod::MuslimWorldLeague, "01:50:06", "00:11:43"},
      {"Munich", 48.14f, 11.58f, 120, CalculationMethod::Egyptian, "02:38:49", "00:24:14"},
      {"Munich", 48.14f, 11.58f, 120, CalculationMethod::UmmAlQura, "02:46:45", "22:47:38"},
      {"Munich", 48.14f, 11.58f, 120, CalculationMethod::Isna, "02:55:18", "23:35:46"},
      {"Edinburgh", 55.95f, -3.19f, 60, CalculationMethod::Karachi, "02:31:19", "23:57:57"},
      {"Edinburgh", 55.95f, -3.19f, 60, CalculationMethod::MuslimWorldLeague, "02:31:19",
       "23:51:33"},
      {"Edinburgh", 55.95f, -3.19f, 60, CalculationMethod::Egyptian, "02:21:44", "23:54:45"},
      {"Edinburgh", 55.95f, -3.19f, 60, CalculationMethod::UmmAlQura, "02:28:07", "23:32:55"},
      {"Edinburgh", 55.95f, -3.19f, 60, CalculationMethod::Isna, "02:50:29", "23:38:46"},
      {"Oslo", 59.91f, 10.75f, 120, CalculationMethod::Karachi, "02:20:50", "00:16:52"},
      {"Oslo", 59.91f, 10.75f, 120, CalculationMethod::MuslimWorldLeague, "02:20:50", "00:11:42"},
      {"Oslo", 59.91f, 10.75f, 120, CalculationMethod::Egyptian, "02:13:05", "00:14:17"},
      {"Oslo", 59.91f, 10.75f, 120, CalculationMethod::UmmAlQura, "02:18:15", "00:13:54"},
      {"Oslo", 59.91f, 10.75f, 120, CalculationMethod::Isna, "02:36:20", "00:01:23"},
  };
  const auto parse = [](const char* text) {
    return TimeOfDay{static_cast<uint8_t>(std::stoi(std::string(text, 2))),
                     static_cast<uint8_t>(std::stoi(std::string(text + 3, 2))),
                     static_cast<uint8_t>(std::stoi(std::string(text + 6, 2)))};
  };
  const auto apart = [](TimeOfDay a, TimeOfDay b) {
    const int diff = seconds_after(a, b);
    return std::min(diff, 86400 - diff);
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.place) + " " +
                 std::string(CALCULATION_METHODS[static_cast<int>(r.method)].name));
    const PrayerDay day = compute(r.lat, r.lon, {2025, 6, 21}, r.offset, r.method);
    EXPECT_LE(apart(day.fajr, parse(r.fajr)), 60) << hms(day.fajr) << " against " << r.fajr;
    EXPECT_LE(apart(day.isha, parse(r.isha)), 60) << hms(day.isha) << " against " << r.isha;
    // In the night, never a midnight made up for a missing time.
    EXPECT_LT(seconds_of_day(day.fajr), seconds_of_day(day.sunrise));
    EXPECT_GT(seconds_of_day(day.fajr), 3600);
    EXPECT_GT(seconds_after(day.maghrib, day.isha), 0);
    EXPECT_LT(seconds_after(day.maghrib, day.isha), 4 * 3600);
    EXPECT_NE(hms(day.isha), "00:00:00");
  }
}

// All year far from the equator: fajr lies in the second half of the night, before sunrise, and
// isha by angle in its first half, after sunset, whether its angle is reached or not.
TEST(PrayerTimes, FajrAndIshaStayInTheNightAllYear) {
  const struct {
    const char* place;
    float lat, lon;
    int offset;
  } places[] = {
      {"Seattle", 47.61f, -122.33f, -420}, {"Munich", 48.14f, 11.58f, 120},
      {"London", 51.51f, -0.13f, 60},      {"Oslo", 59.91f, 10.75f, 120},
      {"Reykjavik", 64.15f, -21.94f, 0},   {"Punta Arenas", -53.16f, -70.91f, -180},
  };
  for (const auto& p : places) {
    for (const auto& row : CALCULATION_METHODS) {
      int unreached = 0;
      for (int n = 0; n < 365; ++n) {
        const CalendarDate date = date_after({2025, 1, 1}, n);
        SCOPED_TRACE(std::string(p.place) + " " + std::string(row.name) + " day " +
                     std::to_string(n));
        const PrayerSchedule schedule{p.lat, p.lon, date,
                                      config_for_method(row.code, Madhab::Standard)};
        auto sun = solar_day(schedule, fixed_local_clock(date, offset_minutes(p.offset)));
        ASSERT_TRUE(sun.has_value());
        if (std::isnan(fajr_hours(*sun, schedule.config.fajr_angle))) ++unreached;
        const PrayerDay day = compute(p.lat, p.lon, date, p.offset, row.code);
        const int night = 86400 - seconds_after(day.sunrise, day.maghrib);
        const int before_sunrise = seconds_after(day.fajr, day.sunrise);
        const int after_sunset = seconds_after(day.maghrib, day.isha);
        EXPECT_GT(before_sunrise, 0) << hms(day.fajr) << " " << hms(day.sunrise);
        EXPECT_LE(before_sunrise, night / 2 + 1) << hms(day.fajr) << " " << hms(day.sunrise);
        EXPECT_GT(after_sunset, 0) << hms(day.maghrib) << " " << hms(day.isha);
        // An isha interval counts from sunset whatever the night's length.
        if (row.isha_interval == 0.0f) {
          EXPECT_LE(after_sunset, night / 2 + 1) << hms(day.maghrib) << " " << hms(day.isha);
        }
      }
      // Beyond about 51.5 degrees summer nights are too short even for 15 degrees.
      if (std::abs(p.lat) > 52.0f) {
        EXPECT_GT(unreached, 0) << p.place << " " << row.name;
      }
    }
  }
}

// Under the midnight sun and in the polar night there is no sunrise or sunset: the day is refused
// with a text, never answered with times of 00:00.
TEST(PrayerTimes, DaysWithoutSunriseOrSunsetAreRefused) {
  const struct {
    float lat, lon;
    CalendarDate date;
    bool refused;
  } cases[] = {
      {69.65f, 18.96f, {2025, 6, 21}, true},   // Tromso, midnight sun
      {69.65f, 18.96f, {2025, 12, 21}, true},  // Tromso, polar night
      {69.65f, 18.96f, {2025, 3, 21}, false},
      {69.65f, 18.96f, {2025, 9, 23}, false},
      {-77.85f, 166.67f, {2025, 6, 21}, true},  // McMurdo, polar night
      {-77.85f, 166.67f, {2025, 12, 21}, true},
      {90.0f, 0.0f, {2025, 3, 20}, true},  // no latitude has an hour angle at the pole
      {-90.0f, 180.0f, {2025, 9, 23}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.date.month));
    for (const auto& row : CALCULATION_METHODS) {
      const PrayerSchedule schedule{c.lat, c.lon, c.date,
                                    config_for_method(row.code, Madhab::Hanafi)};
      auto day = calculate_schedule(schedule, fixed_local_clock(c.date, {1, 0, 0}));
      if (!c.refused) {
        EXPECT_TRUE(day.has_value()) << row.name;
        continue;
      }
      ASSERT_FALSE(day.has_value()) << row.name;
      EXPECT_EQ(day.error().kind, PrayerError::Kind::NoSunriseOrSunset);
      EXPECT_EQ(fmt_prayer_error(day.error()),
                "The sun does not rise and set here on this date; prayer times cannot be computed");
    }
  }
  // Inputs that are not coordinates at all are refused the same way, never a crash.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (auto [lat, lon] :
       {std::pair{nan, 0.0f}, std::pair{0.0f, nan}, std::pair{inf, -inf}, std::pair{1e30f, 0.0f}}) {
    const PrayerSchedule schedule{
        lat, lon, {2024, 6, 21}, config_for_method(CalculationMethod::Isna, Madhab::Standard)};
    auto day = calculate_schedule(schedule, fixed_local_clock({2024, 6, 21}, {}));
    if (!day) {
      EXPECT_EQ(day.error().kind, PrayerError::Kind::NoSunriseOrSunset);
    }
  }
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
  const auto fail_offset = [](CalendarDate) {
    return std::expected<UtcOffset, PrayerError>(std::unexpected(PrayerError::unknown_offset()));
  };
  const auto good_date = [] { return std::expected<CalendarDate, PrayerError>(k11Mar2024); };
  const auto good_offset = [](CalendarDate) {
    return std::expected<UtcOffset, PrayerError>(UtcOffset{3, 0, 0});
  };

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
