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

// Far from the equator fajr is never earlier than the fajr angle's sixtieth parts of the night
// before sunrise, and isha by angle never later than its share after sunset: every day, so that
// the times glide into and out of the weeks whose night is too short for the angle. No two days in
// a row move by more than eight minutes (the limit itself moves up to about six a day at 60
// degrees). The clock is fixed all year, so a move is the sun's, never a clock change.
TEST(PrayerTimes, NightPortionLimitHoldsEveryDayAndMovesSmoothly) {
  const struct {
    const char* place;
    float lat, lon;
    int offset;
  } places[] = {
      {"Venice", 45.44f, 12.32f, 60},
      {"Munich", 48.14f, 11.58f, 60},
      {"London", 51.51f, -0.13f, 0},
      {"Edinburgh", 55.95f, -3.19f, 0},
      {"Kazan", 55.80f, 49.11f, 180},
      {"Oslo", 59.91f, 10.75f, 60},
      {"Helsinki", 60.17f, 24.94f, 120},
      {"Dunedin", -45.88f, 170.50f, 720},
      {"Punta Arenas", -53.16f, -70.91f, -180},
      {"Ushuaia", -54.80f, -68.30f, -180},
  };
  const auto apart = [](TimeOfDay a, TimeOfDay b) {
    const int diff = seconds_after(a, b);
    return std::min(diff, 86400 - diff);
  };
  for (const auto& p : places) {
    for (const auto& row : CALCULATION_METHODS) {
      int limited = 0;
      PrayerDay previous{};
      for (int n = 0; n < 366; ++n) {
        const CalendarDate date = date_after({2025, 1, 1}, n);
        SCOPED_TRACE(std::string(p.place) + " " + std::string(row.name) + " day " +
                     std::to_string(n));
        const PrayerDay day = compute(p.lat, p.lon, date, p.offset, row.code);
        const int night = 86400 - seconds_after(day.sunrise, day.maghrib);
        const int fajr_share = static_cast<int>(row.fajr_angle / 60.0f * night);
        const int before_sunrise = seconds_after(day.fajr, day.sunrise);
        EXPECT_LE(before_sunrise, fajr_share + 2) << hms(day.fajr) << " " << hms(day.sunrise);
        if (before_sunrise >= fajr_share - 2) ++limited;
        if (row.isha_interval == 0.0f) {
          const int isha_share = static_cast<int>(row.isha_angle / 60.0f * night);
          EXPECT_LE(seconds_after(day.maghrib, day.isha), isha_share + 2)
              << hms(day.maghrib) << " " << hms(day.isha);
        }
        if (n > 0) {
          EXPECT_LE(apart(previous.fajr, day.fajr), 8 * 60)
              << hms(previous.fajr) << " then " << hms(day.fajr);
          // An isha interval changes by half an hour when Ramadan begins and ends.
          if (row.isha_interval == 0.0f) {
            EXPECT_LE(apart(previous.isha, day.isha), 8 * 60)
                << hms(previous.isha) << " then " << hms(day.isha);
          }
        }
        previous = day;
      }
      // From 45 degrees the limit decides fajr around midsummer, for some methods only.
      if (std::abs(p.lat) > 48.0f) {
        EXPECT_GT(limited, 0) << p.place << " " << row.name;
      }
    }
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

// North of the polar circle some winter days have a sunrise and a sunset, thanks to refraction,
// while the sun's centre stays below the horizon at noon. They are answered: asr, by the usual
// shadow rule, comes shortly after noon and before sunset, as the packages `praytime` and `adhan`
// give it (Tromso 15 January: asr 12:00, praytime's, between dhuhr 11:53 and sunset 12:25).
TEST(PrayerTimes, DaysWhoseSunBarelyRisesAreAnswered) {
  const struct {
    const char* place;
    float lat, lon;
    CalendarDate date;
  } days[] = {
      {"Tromso", 69.65f, 18.96f, {2025, 1, 15}},
      {"Tromso", 69.65f, 18.96f, {2025, 1, 18}},
      {"Tromso", 69.65f, 18.96f, {2025, 11, 23}},
      {"Tromso", 69.65f, 18.96f, {2025, 11, 26}},
      {"Longyearbyen", 78.22f, 15.63f, {2025, 2, 16}},
      {"Longyearbyen", 78.22f, 15.63f, {2025, 2, 17}},
      {"Longyearbyen", 78.22f, 15.63f, {2025, 10, 24}},
      {"Longyearbyen", 78.22f, 15.63f, {2025, 10, 25}},
  };
  for (const auto& d : days) {
    for (Madhab madhab : {Madhab::Standard, Madhab::Hanafi}) {
      for (const auto& row : CALCULATION_METHODS) {
        SCOPED_TRACE(std::string(d.place) + " " + std::to_string(d.date.month) + "/" +
                     std::to_string(d.date.day) + " " + std::string(row.name));
        const PrayerSchedule schedule{d.lat, d.lon, d.date, config_for_method(row.code, madhab)};
        auto day = calculate_schedule(schedule, fixed_local_clock(d.date, {1, 0, 0}));
        ASSERT_TRUE(day.has_value()) << fmt_prayer_error(day.error());
        EXPECT_LT(seconds_of_day(day->sunrise), seconds_of_day(day->dhuhr));
        EXPECT_LE(seconds_of_day(day->dhuhr), seconds_of_day(day->asr));
        EXPECT_LT(seconds_of_day(day->asr), seconds_of_day(day->maghrib));
      }
    }
  }
  const PrayerDay tromso = compute(69.65f, 18.96f, {2025, 1, 15}, 60, CalculationMethod::Karachi);
  EXPECT_LE(std::abs(seconds_of_day(tromso.asr) - (12 * 3600)), 3 * 60) << hms(tromso.asr);
}

// A time before the date's midnight reads as the clock time it is, the evening before: on a
// clock five and a half hours behind, every time of Makkah's day is that much earlier on the
// dial, fajr (05:16 at +3) included.
TEST(PrayerTimes, TimesBeforeMidnightReadAsTheEvening) {
  const PrayerDay at_plus_three =
      compute(21.4225f, 39.8262f, k11Mar2024, 180, CalculationMethod::UmmAlQura);
  const PrayerDay at_minus_two_thirty =
      compute(21.4225f, 39.8262f, k11Mar2024, -150, CalculationMethod::UmmAlQura);
  EXPECT_EQ(hm(at_minus_two_thirty.fajr), "23:46");
  for (auto field : {&PrayerDay::fajr, &PrayerDay::sunrise, &PrayerDay::dhuhr, &PrayerDay::asr,
                     &PrayerDay::maghrib, &PrayerDay::isha}) {
    EXPECT_NEAR(seconds_after(at_minus_two_thirty.*field, at_plus_three.*field), 5.5 * 3600, 1)
        << hms(at_plus_three.*field) << " " << hms(at_minus_two_thirty.*field);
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
      {-0.5f, "23:30:00"},  // before the date's midnight: the late evening's clock time
      {-0.0833333f, "23:55:00"},
      {-5.75f, "18:15:00"},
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
