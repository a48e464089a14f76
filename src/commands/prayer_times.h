// The page's request for today's prayer times at a place, on the machine's own clock.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "pray/local_clock.h"
#include "pray/methods.h"

namespace lumara {

// The day's times as "HH:MM" texts (seconds dropped, never rounded).
struct PrayerTimes {
  std::string fajr;
  std::string sunrise;
  std::string dhuhr;
  std::string asr;
  std::string maghrib;
  std::string isha;
};

// The page's codes: exactly one character each; anything else is the last row of the table.
prayer::CalculationMethod method_from_code(std::string_view code);
prayer::Madhab madhab_from_code(std::string_view code);

inline constexpr std::string_view kLatitudeOutOfRange = "latitude out of range -90..=90";
inline constexpr std::string_view kLongitudeOutOfRange = "longitude out of range -180..=180";

// Today's times for latitude/longitude in degrees; coordinates that are not finite or lie
// outside the ranges above are refused, other errors are the library's error text.
std::expected<PrayerTimes, std::string> prayer_times(
    double lat, double lon, const std::string& method, const std::string& madhab,
    const prayer::LocalClock& clock = prayer::system_local_clock());

// {"Fajr":..,"Sunrise":..,"Dhuhr":..,"Asr":..,"Maghrib":..,"Isha":..}, compact.
std::string serialize_prayer_times(const PrayerTimes& times);

}  // namespace lumara
