#pragma once

#include <cstdint>
#include <expected>

#include "../calendar.h"
#include "error.h"
#include "local_clock.h"
#include "methods.h"

namespace lumara::prayer {

// The input of one computation.
struct PrayerSchedule {
  float latitude = 0;   // degrees, north positive
  float longitude = 0;  // degrees, east positive
  CalendarDate date;    // the local date the times are for
  PrayerConfig config;
};

// A local time of day on the schedule's date, whole seconds.
struct TimeOfDay {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;

  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

struct PrayerDay {
  TimeOfDay fajr;
  TimeOfDay sunrise;
  TimeOfDay dhuhr;
  TimeOfDay asr;
  TimeOfDay maghrib;
  TimeOfDay isha;
};

// A schedule for today's local date with a default config; the caller sets the config.
std::expected<PrayerSchedule, PrayerError> new_prayer_schedule(
    float latitude, float longitude, const LocalClock& clock = system_local_clock());

// The day's six times on the machine's clock (the offset in force at local noon of the date),
// computed in single precision. Fajr and isha by angle are held within the angle-based portion of
// the night (an angle the sun does not reach takes that portion); a day without sunrise or sunset
// is refused (NoSunriseOrSunset).
std::expected<PrayerDay, PrayerError> calculate_schedule(
    const PrayerSchedule& schedule, const LocalClock& clock = system_local_clock());

// The computation's steps, in hours of the local clock; exposed for tests.

// Days from 1 January 2000, 0 h UT, to the date's midnight.
float day_number(CalendarDate date);
// The sun's declination on day d, degrees.
float sun_declination(float d);
// Solar noon on the local clock, at the offset the clock gives for the date.
std::expected<float, PrayerError> solar_noon_hours(CalendarDate date, float longitude,
                                                   const LocalClock& clock);

// What the steps after noon share. Each value depends on the schedule alone, so one evaluation
// serves all six times and gives exactly what recomputing it for each time would.
struct SolarDay {
  float noon = 0;         // N, hours of the local clock
  float declination = 0;  // degrees
  float sin_declination = 0;
  float cos_declination = 0;
  float sin_latitude = 0;
  float cos_latitude = 0;
};
std::expected<SolarDay, PrayerError> solar_day(const PrayerSchedule& schedule,
                                               const LocalClock& clock);

// Hours between solar noon and the sun's zenith distance `angle` (degrees); NaN when the sun
// never reaches it that day.
float hour_angle_hours(const SolarDay& sun, float angle);
float asr_hours(const SolarDay& sun, Madhab madhab);
float maghrib_hours(const SolarDay& sun);
float isha_hours(const SolarDay& sun, const PrayerSchedule& schedule);
float fajr_hours(const SolarDay& sun, float fajr_angle);
float sunrise_hours(const SolarDay& sun);
// Hours from sunset to the next sunrise, the next sunrise taken as this day's, a day later.
float night_hours(float sunrise, float sunset);
// The angle's sixtieth parts of the night before sunrise, or after sunset: the earliest fajr and
// the latest isha by angle.
float fajr_by_night_portion(float sunrise, float night, float fajr_angle);
float isha_by_night_portion(float sunset, float night, float isha_angle);
// A value in hours as a time of day on `date`: truncated to whole seconds, 24 h and more wrap
// to the early hours and values below 0 to the late evening; NaN reads as 0.
std::expected<TimeOfDay, PrayerError> hours_to_time(float hours, CalendarDate date);

}  // namespace lumara::prayer
