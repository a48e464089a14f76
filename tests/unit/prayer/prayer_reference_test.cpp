// Checks the library against two programs computed at test time (see CMakeLists.txt):
//  - float32_reference.json: the same single-precision arithmetic evaluated independently in
//    JavaScript; the times must agree to the second.
//  - adhan_reference.json: the npm package `adhan`, a full astronomical implementation set to the
//    same angles, intervals and madhab, no added minutes, its twilight-angle rule only where the
//    sun never reaches the fajr or isha angle (listed under "by_rule"). The host's
//    short formulas take the sun's position at 0 h UT of the date, so their times move away from
//    a full implementation by up to about two minutes at these latitudes; the bounds below are
//    what the formulas allow, and still catch a wrong angle, interval, madhab or offset.
//  - high_latitude_reference.json: the packages `adhan` (twilight-angle rule) and `praytime`
//    (angle-based rule) for every day of the summer at places between 45 and 61 degrees, north and
//    south, and on days beyond the polar circle whose sun barely rises.
//  - the Hijri dates of the JavaScript calendar "islamic-civil" over 130 years.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "hijri.h"
#include "prayer_test_support.h"

namespace lumara::prayer {
namespace {

using nlohmann::json;
using testing::hms;
using testing::seconds_of_day;

json load(const std::string& name) {
  const std::string path = std::string(LUMARA_PRAYER_REFERENCE_DIR) + "/" + name;
  std::ifstream in(path);
  if (!in) {
    ADD_FAILURE() << path << " is missing: it is written by the ctest fixture "
                  << "prayer_reference_tables (run the tests through ctest)";
    return json::object({{"cases", json::array()}, {"hijri", json::array()}});
  }
  return json::parse(in);
}

CalendarDate parse_date(const std::string& text) {
  return CalendarDate{std::stoi(text.substr(0, 4)),
                      static_cast<uint8_t>(std::stoi(text.substr(5, 2))),
                      static_cast<uint8_t>(std::stoi(text.substr(8, 2)))};
}

int parse_seconds(const std::string& text) {
  return std::stoi(text.substr(0, 2)) * 3600 + std::stoi(text.substr(3, 2)) * 60 +
         std::stoi(text.substr(6, 2));
}

const std::map<std::string, CalculationMethod> kMethods{
    {"Karachi", CalculationMethod::Karachi},
    {"MuslimWorldLeague", CalculationMethod::MuslimWorldLeague},
    {"Egyptian", CalculationMethod::Egyptian},
    {"UmmAlQura", CalculationMethod::UmmAlQura},
    {"Isna", CalculationMethod::Isna},
};

struct Named {
  const char* key;
  TimeOfDay PrayerDay::*field;
};
constexpr Named kPrayers[] = {
    {"fajr", &PrayerDay::fajr}, {"sunrise", &PrayerDay::sunrise}, {"dhuhr", &PrayerDay::dhuhr},
    {"asr", &PrayerDay::asr},   {"maghrib", &PrayerDay::maghrib}, {"isha", &PrayerDay::isha},
};

PrayerDay compute_case(const json& c) {
  const CalendarDate date = parse_date(c.at("date"));
  const Madhab madhab = c.at("madhab") == "Hanafi" ? Madhab::Hanafi : Madhab::Standard;
  return testing::compute(c.at("lat").get<float>(), c.at("lon").get<float>(), date,
                          c.at("offset_minutes").get<int>(), kMethods.at(c.at("method")), madhab);
}

std::string describe(const json& c, const char* prayer) {
  return c.at("place").get<std::string>() + " " + c.at("date").get<std::string>() + " " +
         c.at("method").get<std::string>() + " " + c.at("madhab").get<std::string>() + " " + prayer;
}

std::string describe_high(const json& c, const char* prayer) {
  return c.at("place").get<std::string>() + " " + c.at("date").get<std::string>() + " " +
         c.at("method").get<std::string>() + " " + prayer;
}

TEST(PrayerReference, SinglePrecisionArithmeticToTheSecond) {
  const json reference = load("float32_reference.json");
  // The platform's sinf/cosf may differ from the correctly rounded value by one unit in the last
  // place; that moves a truncated second once in a few thousand times.
  std::size_t times = 0;
  std::size_t off_by_one = 0;
  for (const json& c : reference.at("cases")) {
    const PrayerDay day = compute_case(c);
    for (const Named& p : kPrayers) {
      ++times;
      const std::string expected = c.at("expected").at(p.key);
      const std::string actual = hms(day.*p.field);
      if (actual == expected) continue;
      const int diff = std::abs(seconds_of_day(day.*p.field) - parse_seconds(expected));
      EXPECT_EQ(diff, 1) << describe(c, p.key) << ": " << actual << " instead of " << expected;
      ++off_by_one;
    }
  }
  EXPECT_GT(times, 20000u);
  EXPECT_LE(off_by_one * 2000, times) << off_by_one << " of " << times << " times differ";
}

TEST(PrayerReference, AgreesWithTheAdhanPackage) {
  const json reference = load("adhan_reference.json");
  // Largest difference each prayer may show (seconds); measured worst: dhuhr 22, sunrise 60,
  // maghrib 59, asr 99, isha 88, fajr 144 (fajr near the latitude where the angle stops being
  // reached, where every small difference in the sun's position is magnified).
  const std::map<std::string, int> bound{{"fajr", 180}, {"sunrise", 75}, {"dhuhr", 30},
                                         {"asr", 120},  {"maghrib", 75}, {"isha", 120}};
  std::size_t compared = 0;
  std::size_t within_20s = 0;
  std::size_t by_rule = 0;
  for (const json& c : reference.at("cases")) {
    ASSERT_LT(std::abs(c.at("lat").get<double>()), 48.5);
    by_rule += c.at("by_rule").size();
    const PrayerDay day = compute_case(c);
    for (const Named& p : kPrayers) {
      const json& expected = c.at("expected").at(p.key);
      const TimeOfDay actual = day.*p.field;
      ASSERT_TRUE(expected.is_string()) << describe(c, p.key);
      int diff = std::abs(seconds_of_day(actual) - parse_seconds(expected));
      diff = std::min(diff, 86400 - diff);
      EXPECT_LE(diff, bound.at(p.key)) << describe(c, p.key) << ": " << hms(actual) << " against "
                                       << expected.get<std::string>();
      ++compared;
      if (diff <= 20) ++within_20s;
    }
  }
  EXPECT_GT(compared, 20000u);
  // Near 48 degrees in midsummer some fajr angles are not reached; those times are compared too.
  EXPECT_GT(by_rule, 0u);
  // Most times agree within 20 s; a fault in a shared term would drag all of them away.
  EXPECT_GT(within_20s * 10, compared * 7) << within_20s << " of " << compared;
}

// Seconds between a host time and a reference's seconds from local midnight, on a 24-hour dial.
int dial_apart(TimeOfDay actual, int64_t reference) {
  const int64_t diff = ((seconds_of_day(actual) - reference) % 86400 + 86400) % 86400;
  return static_cast<int>(std::min<int64_t>(diff, 86400 - diff));
}

PrayerDay compute_high_latitude(const json& c) {
  return testing::compute(c.at("lat").get<float>(), c.at("lon").get<float>(),
                          parse_date(c.at("date")), c.at("offset_minutes").get<int>(),
                          kMethods.at(c.at("method")));
}

// Whether the night-portion limit, not the angle, gives a day's fajr or isha.
bool limit_decides(const json& c, const char* prayer) {
  const CalendarDate date = parse_date(c.at("date"));
  const PrayerSchedule schedule{c.at("lat").get<float>(), c.at("lon").get<float>(), date,
                                config_for_method(kMethods.at(c.at("method")), Madhab::Standard)};
  const auto sun =
      solar_day(schedule, fixed_local_clock(date, testing::offset_minutes(c.at("offset_minutes"))));
  const float sunrise = sunrise_hours(*sun);
  const float sunset = maghrib_hours(*sun);
  const float night = night_hours(sunrise, sunset);
  if (std::string(prayer) == "fajr") {
    const float angle = fajr_hours(*sun, schedule.config.fajr_angle);
    return !(angle >= fajr_by_night_portion(sunrise, night, schedule.config.fajr_angle));
  }
  const float angle = isha_hours(*sun, schedule);
  return !(angle <= isha_by_night_portion(sunset, night, schedule.config.isha_angle));
}

// Through the summer the night-portion limit decides fajr and isha for weeks, and where it stops
// deciding the angle takes over without a jump. Both packages apply the limit every day as the
// online timings service does, so a place offline gets the times it gets online. Where the limit
// decides, the host stays within two minutes of both; an angle near the latitude where it stops
// being reached magnifies every small difference in the sun's position, as it does further south
// (see the bounds above).
TEST(PrayerReference, HighLatitudeSummersFollowTheNightPortionLimit) {
  const json reference = load("high_latitude_reference.json");
  const std::map<std::string, int> bound{{"fajr", 190}, {"sunrise", 90}, {"dhuhr", 30},
                                         {"asr", 150},  {"maghrib", 90}, {"isha", 150}};
  std::size_t compared = 0;
  std::size_t by_limit = 0;
  std::size_t within_60s = 0;
  std::size_t packages_part = 0;
  for (const json& c : reference.at("cases")) {
    if (c.at("kind") != "summer") continue;
    const PrayerDay day = compute_high_latitude(c);
    for (const Named& p : kPrayers) {
      // Of Umm al-Qura only the fajr angle is compared; its isha is an interval after sunset.
      if (c.at("method") == "UmmAlQura" && std::string(p.key) == "isha") continue;
      const std::string prayer = p.key;
      const bool limited = (prayer == "fajr" || prayer == "isha") && limit_decides(c, p.key);
      const int allowed = limited ? 120 : bound.at(prayer);
      const json& by_praytime = c.at("praytime").at(p.key);
      const json& by_adhan = c.at("adhan").at(p.key);
      ASSERT_TRUE(by_praytime.is_number() && by_adhan.is_number()) << describe_high(c, p.key);
      // adhan measures the night to the next day's sunrise, praytime (like the online service)
      // to this day's a day later; in spring that parts them by a minute or two where the limit
      // decides, and adhan slips now and then. It is compared where the two agree within a
      // minute, and allowed that minute.
      const bool packages_agree =
          std::abs(by_praytime.get<int64_t>() - by_adhan.get<int64_t>()) <= 60;
      if (!packages_agree) ++packages_part;
      for (const json* expected : {&by_praytime, &by_adhan}) {
        if (expected == &by_adhan && !packages_agree) continue;
        const int diff = dial_apart(day.*p.field, expected->get<int64_t>());
        EXPECT_LE(diff, allowed + (expected == &by_adhan ? 60 : 0))
            << describe_high(c, p.key) << ": " << hms(day.*p.field) << " against "
            << (expected == &by_adhan ? "adhan" : "praytime") << (limited ? " (limit)" : "");
        ++compared;
        if (diff <= 60) ++within_60s;
      }
      if (limited) ++by_limit;
    }
  }
  EXPECT_GT(compared, 100000u);
  EXPECT_GT(by_limit, 5000u);
  EXPECT_LT(packages_part * 20, compared) << packages_part << " times where the packages part";
  EXPECT_GT(within_60s * 20, compared * 17) << within_60s << " of " << compared;
}

// North of the polar circle, days whose sun's centre stays below the horizon at noon still have
// a sunrise and a sunset, and an asr by the usual shadow rule: shortly after noon, as praytime
// computes it (adhan's asr wanders off on such days and is not compared).
TEST(PrayerReference, LowSunDaysHaveTheUsualAsr) {
  const json reference = load("high_latitude_reference.json");
  std::size_t days = 0;
  for (const json& c : reference.at("cases")) {
    if (c.at("kind") != "low_sun") continue;
    const PrayerDay day = compute_high_latitude(c);  // throws if the day is refused
    ++days;
    for (const Named& p : {Named{"dhuhr", &PrayerDay::dhuhr}, Named{"asr", &PrayerDay::asr}}) {
      const int diff = dial_apart(day.*p.field, c.at("praytime").at(p.key).get<int64_t>());
      EXPECT_LE(diff, 60) << describe_high(c, p.key) << ": " << hms(day.*p.field);
    }
  }
  EXPECT_GT(days, 40u);
}

TEST(PrayerReference, HijriDatesAgreeWithTheIslamicCivilCalendar) {
  const json reference = load("adhan_reference.json");
  std::size_t checked = 0;
  for (const json& entry : reference.at("hijri")) {
    const json& g = entry.at("gregorian");
    const CalendarDate date{g[0].get<int32_t>(), g[1].get<uint8_t>(), g[2].get<uint8_t>()};
    const HijriDate expected{entry.at("hijri")[0].get<int32_t>(),
                             entry.at("hijri")[1].get<uint8_t>(),
                             entry.at("hijri")[2].get<uint8_t>()};
    ASSERT_EQ(gregorian_to_hijri(date), expected) << entry.dump();
    ++checked;
  }
  EXPECT_GT(checked, 15000u);
}

}  // namespace
}  // namespace lumara::prayer
