// The prayer_times command: code tables, answer form and argument rejections, through the
// dispatcher on the machine's zone rules, and the body on a fixed clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <regex>

#include "commands/prayer_times.h"
#include "prayer_test_support.h"
#include "support/test_app.h"

namespace lumara {
namespace {

using prayer::CalculationMethod;
using prayer::Madhab;

constexpr const char* kMakkah = R"("lat":21.4225,"lon":39.8262)";

std::string args(const std::string& method, const std::string& madhab) {
  return std::string("{") + kMakkah + R"(,"method":)" + nlohmann::json(method).dump() +
         R"(,"madhab":)" + nlohmann::json(madhab).dump() + "}";
}

class PrayerTimesCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Asia/Riyadh", 1);
    tzset();
  }
  // What the body gives for a mapped method and madhab on the same clock.
  std::string direct(CalculationMethod method, Madhab madhab) {
    const char* method_code[] = {"1", "3", "5", "4", "2"};  // by CalculationMethod value
    auto times = prayer_times(21.4225, 39.8262, method_code[static_cast<int>(method)],
                              madhab == Madhab::Hanafi ? "1" : "0");
    EXPECT_TRUE(times.has_value());
    return serialize_prayer_times(*times);
  }
  test::TestApp t;
};

TEST_F(PrayerTimesCommand, MethodCodes) {
  const struct {
    const char* code;
    CalculationMethod method;
  } rows[] = {
      {"1", CalculationMethod::Karachi},
      {"2", CalculationMethod::Isna},
      {"3", CalculationMethod::MuslimWorldLeague},
      {"4", CalculationMethod::UmmAlQura},
      {"5", CalculationMethod::Egyptian},
      {"7", CalculationMethod::Isna},
      {"0", CalculationMethod::Isna},
      {"", CalculationMethod::Isna},
      {"01", CalculationMethod::Isna},
      {" 1", CalculationMethod::Isna},
      {"1.0", CalculationMethod::Isna},
      {"4 ", CalculationMethod::Isna},
      {"Karachi", CalculationMethod::Isna},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("method \"") + row.code + "\"");
    EXPECT_EQ(method_from_code(row.code), row.method);
    auto result = t.call("prayer_times", args(row.code, "0"));
    ASSERT_TRUE(result.outcome.ok);
    EXPECT_EQ(*result.outcome.ok, direct(row.method, Madhab::Standard));
  }
  // The methods really differ here: Karachi's fajr is earlier than Isna's.
  EXPECT_NE(direct(CalculationMethod::Karachi, Madhab::Standard),
            direct(CalculationMethod::Isna, Madhab::Standard));
}

TEST_F(PrayerTimesCommand, MadhabCodes) {
  const struct {
    const char* code;
    Madhab madhab;
  } rows[] = {
      {"1", Madhab::Hanafi},        {"0", Madhab::Standard},  {"2", Madhab::Standard},
      {"", Madhab::Standard},       {"01", Madhab::Standard}, {" 1", Madhab::Standard},
      {"Hanafi", Madhab::Standard},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("madhab \"") + row.code + "\"");
    EXPECT_EQ(madhab_from_code(row.code), row.madhab);
    auto result = t.call("prayer_times", args("3", row.code));
    ASSERT_TRUE(result.outcome.ok);
    EXPECT_EQ(*result.outcome.ok, direct(CalculationMethod::MuslimWorldLeague, row.madhab));
  }
  const auto standard = nlohmann::json::parse(direct(CalculationMethod::Isna, Madhab::Standard));
  const auto hanafi = nlohmann::json::parse(direct(CalculationMethod::Isna, Madhab::Hanafi));
  EXPECT_LT(standard["Asr"].get<std::string>(), hanafi["Asr"].get<std::string>());
}

TEST_F(PrayerTimesCommand, AnswerHasSixTimesInOrder) {
  auto result = t.call("prayer_times", args("4", "0"));
  ASSERT_TRUE(result.outcome.ok);
  const std::regex form(
      R"(\{"Fajr":"\d\d:\d\d","Sunrise":"\d\d:\d\d","Dhuhr":"\d\d:\d\d","Asr":"\d\d:\d\d",)"
      R"("Maghrib":"\d\d:\d\d","Isha":"\d\d:\d\d"\})");
  EXPECT_TRUE(std::regex_match(*result.outcome.ok, form)) << *result.outcome.ok;
  // Riyadh's clock at Makkah: the times run in order through the day.
  const auto times = nlohmann::ordered_json::parse(*result.outcome.ok);
  std::string previous;
  for (const auto& [key, value] : times.items()) {
    EXPECT_LT(previous, value.get<std::string>()) << key;
    previous = value.get<std::string>();
  }
}

TEST_F(PrayerTimesCommand, ArgumentsAreReadAsTheDispatcherReadsThem) {
  // An integer latitude is a number like any other.
  auto integer = t.call("prayer_times", R"({"lat":21,"lon":40,"method":"4","madhab":"0"})");
  auto decimal = t.call("prayer_times", R"({"lat":21.0,"lon":40.0,"method":"4","madhab":"0"})");
  ASSERT_TRUE(integer.outcome.ok);
  EXPECT_EQ(integer.outcome.ok, decimal.outcome.ok);

  const struct {
    const char* args;
    const char* error;
  } rejected[] = {
      {R"({"lat":"21","lon":40,"method":"4","madhab":"0"})",
       "invalid args `lat` for command `prayer_times`: invalid type: string \"21\", expected f64"},
      {R"({"lon":40,"method":"4"})",
       "invalid args `lat` for command `prayer_times`: command prayer_times missing required key "
       "lat"},
      {R"({"lat":21,"lon":null,"method":"4","madhab":"0"})",
       "invalid args `lon` for command `prayer_times`: invalid type: null, expected f64"},
      {R"({"lat":21,"lon":40,"method":4,"madhab":"0"})",
       "invalid args `method` for command `prayer_times`: invalid type: integer `4`, expected a "
       "string"},
      {R"({"lat":21,"lon":40,"method":"4"})",
       "invalid args `madhab` for command `prayer_times`: command prayer_times missing required "
       "key madhab"},
      {R"({"lat":21,"lon":40,"method":"4","Madhab":"0"})",
       "invalid args `madhab` for command `prayer_times`: command prayer_times missing required "
       "key madhab"},
  };
  for (const auto& r : rejected) {
    auto result = t.call("prayer_times", r.args);
    EXPECT_TRUE(result.handled);
    EXPECT_FALSE(result.outcome.ok) << r.args;
    EXPECT_EQ(result.outcome.err, r.error) << r.args;
  }
}

// Coordinates outside the globe give six meaningless times; they are refused instead. The edges
// themselves are places and are computed with (the poles have no sunrise or sunset to give).
TEST_F(PrayerTimesCommand, CoordinatesOutsideTheirRangesAreRefused) {
  const std::string lat_error(kLatitudeOutOfRange);
  const std::string lon_error(kLongitudeOutOfRange);
  const std::string no_sunrise =
      "The sun does not rise and set here on this date; prayer times cannot be computed";
  const struct {
    const char* lat;
    const char* lon;
    std::string error;  // empty: answered with six times
  } cases[] = {
      {"91", "40", lat_error},
      {"-90.0001", "40", lat_error},
      {"1e308", "40", lat_error},
      {"-9223372036854775808", "40", lat_error},
      {"21", "180.5", lon_error},
      {"21", "-720", lon_error},
      {"21", "1e300", lon_error},
      {"1e300", "-720", lat_error},
      {"90", "180", no_sunrise},
      {"-90", "-180", no_sunrise},
      {"0", "180", ""},
      {"0", "-180", ""},
      {"0", "0", ""},
  };
  for (const auto& c : cases) {
    const std::string args =
        std::string(R"({"lat":)") + c.lat + R"(,"lon":)" + c.lon + R"(,"method":"2","madhab":"0"})";
    const auto result = t.call("prayer_times", args).outcome;
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok) << args;
      EXPECT_EQ(nlohmann::json::parse(*result.ok).size(), 6u) << args;
    } else {
      EXPECT_EQ(result.err, c.error) << args;
    }
  }
  // Values no JSON number can carry, given to the body directly.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(prayer_times(nan, 40, "2", "0").error(), lat_error);
  EXPECT_EQ(prayer_times(-inf, 40, "2", "0").error(), lat_error);
  EXPECT_EQ(prayer_times(21, nan, "2", "0").error(), lon_error);
  EXPECT_EQ(prayer_times(21, inf, "2", "0").error(), lon_error);
}

TEST(PrayerTimesBody, MakkahOnAFixedClock) {
  const auto clock = prayer::fixed_local_clock({2024, 3, 11}, {3, 0, 0});
  auto times = prayer_times(21.4225, 39.8262, "4", "0", clock);
  ASSERT_TRUE(times.has_value());
  // Dhuhr is 12:30:41 and maghrib 18:28:55: seconds are dropped, never rounded.
  EXPECT_EQ(serialize_prayer_times(*times),
            R"({"Fajr":"05:16","Sunrise":"06:32","Dhuhr":"12:30","Asr":"15:54",)"
            R"("Maghrib":"18:28","Isha":"20:28"})");
}

TEST(PrayerTimesBody, UnreadableClockIsRejectedWithItsText) {
  const prayer::LocalClock no_offset{
      [] {
        return std::expected<prayer::CalendarDate, prayer::PrayerError>({2024, 3, 11});
      },
      [](prayer::CalendarDate) {
        return std::expected<prayer::UtcOffset, prayer::PrayerError>(
            std::unexpected(prayer::PrayerError::unknown_offset()));
      }};
  auto times = prayer_times(21.4225, 39.8262, "4", "0", no_offset);
  ASSERT_FALSE(times.has_value());
  EXPECT_EQ(times.error(), "The system's UTC offset could not be determined");
}

// On the days the clocks change, the answer does not depend on the hour of asking: the whole day
// is computed with the offset that holds at its noon, after a change in the early hours.
TEST(PrayerTimesBody, ClockChangeDaysGiveOneAnswerAtEveryHour) {
  const struct {
    const char* zone;
    double lat, lon;
    prayer::CalendarDate date;
    int offset_minutes;  // in force at noon
  } days[] = {
      {"Europe/Berlin", 52.52, 13.405, {2026, 3, 29}, 120},
      {"Europe/Berlin", 52.52, 13.405, {2026, 10, 25}, 60},
      {"America/New_York", 40.7128, -74.006, {2026, 3, 8}, -240},
      {"America/New_York", 40.7128, -74.006, {2026, 11, 1}, -300},
      {"Australia/Sydney", -33.8688, 151.2093, {2026, 4, 5}, 600},
      {"Australia/Sydney", -33.8688, 151.2093, {2026, 10, 4}, 660},
      // Santiago changes at midnight: the day before keeps its own offset to its end, though
      // its last hour is lived twice (autumn) or the next day's first is skipped (spring).
      {"America/Santiago", -33.4489, -70.6693, {2026, 4, 4}, -180},
      {"America/Santiago", -33.4489, -70.6693, {2026, 4, 5}, -240},
      {"America/Santiago", -33.4489, -70.6693, {2026, 9, 5}, -240},
      {"America/Santiago", -33.4489, -70.6693, {2026, 9, 6}, -180},
  };
  const int asked_at[][2] = {{0, 30}, {1, 30}, {3, 30}, {12, 0}, {23, 30}, {23, 59}};
  for (const auto& day : days) {
    prayer::testing::ScopedTz tz(day.zone);
    for (const char* method : {"1", "2", "3", "4", "5"}) {
      const auto fixed =
          prayer::fixed_local_clock(day.date, prayer::testing::offset_minutes(day.offset_minutes));
      auto expected = prayer_times(day.lat, day.lon, method, "0", fixed);
      ASSERT_TRUE(expected.has_value());
      for (const auto& [hour, minute] : asked_at) {
        const std::time_t now = prayer::testing::local_instant(day.date, hour, minute);
        SCOPED_TRACE(std::string(day.zone) + " " + std::to_string(day.date.month) + "/" +
                     std::to_string(day.date.day) + " asked at " + std::to_string(hour) + ":" +
                     std::to_string(minute) + " method " + method);
        // A skipped hour is asked an hour later, still on the same date.
        ASSERT_EQ(prayer::get_local_date_at(now), day.date);
        auto answer = prayer_times(day.lat, day.lon, method, "0",
                                   prayer::zone_local_clock([now] { return now; }));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(serialize_prayer_times(*answer), serialize_prayer_times(*expected));
      }
    }
  }
  // Of the night Berlin's summer time ends: a quarter past one is still summer time, yet the
  // day's times are those of the winter clock, as at noon.
  prayer::testing::ScopedTz berlin("Europe/Berlin");
  const std::time_t early = prayer::testing::local_instant({2026, 10, 25}, 1, 15);
  auto times =
      prayer_times(52.52, 13.405, "3", "0", prayer::zone_local_clock([early] { return early; }));
  ASSERT_TRUE(times.has_value());
  EXPECT_EQ(times->dhuhr, "11:50");
}

// Minutes between two "HH:MM" texts on a 24-hour dial.
int minutes_apart(const std::string& a, const std::string& b) {
  const auto minutes = [](const std::string& t) {
    return std::stoi(t.substr(0, 2)) * 60 + std::stoi(t.substr(3, 2));
  };
  const int diff = ((minutes(a) - minutes(b)) % 1440 + 1440) % 1440;
  return std::min(diff, 1440 - diff);
}

// Far north in summer, fajr and isha held within the night-portion limit as the online timings
// service holds them, whatever hour of the day the page asks. The expected times are those of the
// packages `adhan` (twilight-angle rule) and `praytime` (angle-based rule), which agree within a
// minute here; Munich in August is a day the limit does not reach. Kazan's angle-based fajr would
// fall before the date's midnight; the limit holds it in the night.
TEST(PrayerTimesBody, FarNorthSummerTimesAtEveryHour) {
  const struct {
    const char* place;
    const char* zone;
    double lat, lon;
    prayer::CalendarDate date;
    const char* method;
    const char* fajr;
    const char* isha;
  } rows[] = {
      {"London", "Europe/London", 51.5074, -0.1278, {2025, 6, 21}, "2", "02:53", "23:12"},
      {"Edinburgh", "Europe/London", 55.9533, -3.1883, {2025, 6, 21}, "5", "02:22", "23:55"},
      {"Munich", "Europe/Berlin", 48.1351, 11.582, {2025, 6, 21}, "3", "02:51", "23:32"},
      {"Munich", "Europe/Berlin", 48.1351, 11.582, {2025, 8, 10}, "2", "04:18", "22:19"},
      {"Oslo", "Europe/Oslo", 59.9139, 10.7522, {2025, 7, 15}, "3", "02:34", "00:05"},
      {"Kazan", "Europe/Moscow", 55.7961, 49.1064, {2025, 4, 29}, "5", "01:14", "21:51"},
  };
  const int asked_at[][2] = {{0, 5}, {2, 30}, {12, 0}, {23, 59}};
  for (const auto& row : rows) {
    prayer::testing::ScopedTz tz(row.zone);
    for (const auto& [hour, minute] : asked_at) {
      SCOPED_TRACE(std::string(row.place) + " " + std::to_string(row.date.month) + "/" +
                   std::to_string(row.date.day) + " asked at " + std::to_string(hour) + ":" +
                   std::to_string(minute));
      const std::time_t now = prayer::testing::local_instant(row.date, hour, minute);
      auto answer = prayer_times(row.lat, row.lon, row.method, "0",
                                 prayer::zone_local_clock([now] { return now; }));
      ASSERT_TRUE(answer.has_value()) << answer.error();
      EXPECT_LE(minutes_apart(answer->fajr, row.fajr), 2)
          << answer->fajr << " against " << row.fajr;
      EXPECT_LE(minutes_apart(answer->isha, row.isha), 2)
          << answer->isha << " against " << row.isha;
    }
  }
}

}  // namespace
}  // namespace lumara
