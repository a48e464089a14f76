/*
 * Turns coordinates and the page's method and madhab codes into today's six prayer times. It
 * checks the ranges, maps the codes, builds a schedule for the place and clock, sets the
 * schedule's configuration and calculates, then formats each time as zero-padded hours and
 * minutes. The result serializes as one object whose keys keep the order written.
 */
#include "commands/prayer_times.h"

#include <cstdio>

#include "dispatch/json_write.h"
#include "pray/times.h"

namespace lumara {

namespace {

std::string hours_minutes(prayer::TimeOfDay time) {
  char text[16];
  // Zero-padded to two digits: hour 5 and minute 7 give "05:07".
  std::snprintf(text, sizeof text, "%02u:%02u", unsigned{time.hour}, unsigned{time.minute});
  return text;
}

}  // namespace

prayer::CalculationMethod method_from_code(std::string_view code) {
  using prayer::CalculationMethod;
  if (code == "1") return CalculationMethod::Karachi;
  if (code == "2") return CalculationMethod::Isna;
  if (code == "3") return CalculationMethod::MuslimWorldLeague;
  if (code == "4") return CalculationMethod::UmmAlQura;
  if (code == "5") return CalculationMethod::Egyptian;
  // Unknown codes, including "" and "6", fall back to Isna, the same as "2".
  return CalculationMethod::Isna;
}

prayer::Madhab madhab_from_code(std::string_view code) {
  // Only "1" selects Hanafi; every other text, the empty one included, is Standard.
  return code == "1" ? prayer::Madhab::Hanafi : prayer::Madhab::Standard;
}

std::expected<PrayerTimes, std::string> prayer_times(double lat, double lon,
                                                     const std::string& method,
                                                     const std::string& madhab,
                                                     const prayer::LocalClock& clock) {
  // Outside these ranges the computation still yields six times, all of them meaningless.
  // The negated tests also refuse NaN.
  if (!(lat >= -90.0 && lat <= 90.0)) return std::unexpected(std::string(kLatitudeOutOfRange));
  if (!(lon >= -180.0 && lon <= 180.0)) return std::unexpected(std::string(kLongitudeOutOfRange));
  const prayer::CalculationMethod calculation = method_from_code(method);
  const prayer::Madhab asr_madhab = madhab_from_code(madhab);
  auto schedule =
      prayer::new_prayer_schedule(static_cast<float>(lat), static_cast<float>(lon), clock);
  if (!schedule) return std::unexpected(prayer::fmt_prayer_error(schedule.error()));
  // Assigned after the schedule exists and before calculate_schedule, so the calculation runs with
  // the method and madhab chosen here.
  schedule->config = prayer::config_for_method(calculation, asr_madhab);
  auto day = prayer::calculate_schedule(*schedule, clock);
  if (!day) return std::unexpected(prayer::fmt_prayer_error(day.error()));
  return PrayerTimes{hours_minutes(day->fajr),    hours_minutes(day->sunrise),
                     hours_minutes(day->dhuhr),   hours_minutes(day->asr),
                     hours_minutes(day->maghrib), hours_minutes(day->isha)};
}

std::string serialize_prayer_times(const PrayerTimes& times) {
  OrderedJson object;
  object["Fajr"] = times.fajr;
  object["Sunrise"] = times.sunrise;
  object["Dhuhr"] = times.dhuhr;
  object["Asr"] = times.asr;
  object["Maghrib"] = times.maghrib;
  object["Isha"] = times.isha;
  return write_json(object);
}

}  // namespace lumara
