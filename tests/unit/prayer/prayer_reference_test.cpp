// Checks the library against two programs computed at test time (see CMakeLists.txt):
//  - float32_reference.json: the same single-precision arithmetic evaluated independently in
//    JavaScript; the times must agree to the second.
//  - adhan_reference.json: the npm package `adhan`, a full astronomical implementation set to the
//    same angles, intervals and madhab, no added minutes, its twilight-angle rule only where the
//    sun never reaches the fajr or isha angle (listed under "by_rule"). The host's
//    short formulas take the sun's position at 0 h UT of the date, so their times move away from
//    a full implementation by up to about two minutes at these latitudes; the bounds below are
//    what the formulas allow, and still catch a wrong angle, interval, madhab or offset.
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
