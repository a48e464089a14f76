// Single-precision prayer-time arithmetic. Every operation rounds to 32 bits; fmaf appears only
// where the sum is meant to be fused, and the library is built with -ffp-contract=off so that the
// compiler fuses nothing else. Changing the order of any operation moves times by seconds.
#include "times.h"

#include <cmath>
#include <utility>

#include "../hijri.h"

namespace lumara::prayer {

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kPi = 3.1415927f;
constexpr float kSunsetZenith = 90.83333f;  // refraction and the sun's radius

float sin_deg(float degrees) {
  return std::sin(degrees * kDegToRad);
}
float cos_deg(float degrees) {
  return std::cos(degrees * kDegToRad);
}

// asin from atan, with 1 - x*x rounded before the subtraction.
float asin_via_atan(float x) {
  return std::atan(x / std::sqrt(1.0f - x * x));
}

// The conversion of a float to an unsigned 8-bit component: NaN and negatives read as 0.
uint8_t saturate_u8(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 255.0f) return 255;
  return static_cast<uint8_t>(value);
}

bool is_leap_year(int32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

uint8_t days_in_month(int32_t year, uint8_t month) {
  static constexpr uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

}  // namespace

float day_number(CalendarDate date) {
  const auto j = static_cast<float>(julian_j(date));
  return (j - 1524.5f) - 2451544.5f;
}

float sun_declination(float d) {
  const float obliquity = (-0.0000004f * d) + 23.44f;
  const float mean_longitude = std::fma(0.9856474f, d, 280.466f);
  const float anomaly = std::fma(0.9856003f, d, 357.528f);
  const float ecliptic_longitude = std::fma(0.02f, sin_deg(anomaly + anomaly),
                                            std::fma(1.915f, sin_deg(anomaly), mean_longitude));
  const float s = sin_deg(ecliptic_longitude) * sin_deg(obliquity);
  return asin_via_atan(s) * kRadToDeg;
}

std::expected<float, PrayerError> solar_noon_hours(CalendarDate date, float longitude,
                                                   const LocalClock& clock) {
  auto offset = clock.offset(date);
  if (!offset) return std::unexpected(offset.error());
  const float zone_hours = offset->as_hours();

  const float d = day_number(date);
  const float g = std::fma(0.9856003f, d, 357.528f);
  const float centre =
      std::fma(0.0003f, sin_deg(3.0f * g), std::fma(1.9148f, sin_deg(g), 0.02f * sin_deg(g + g)));
  const float lambda = std::fma(0.9856003f, d, 280.47f) + centre;
  const float reduction =
      std::fma(0.0014f, sin_deg(6.0f * lambda),
               std::fma(-2.468f, sin_deg(lambda + lambda), 0.053f * sin_deg(lambda * 4.0f)));
  return ((reduction + centre) * 4.0f) / 60.0f + ((zone_hours * 15.0f - longitude) / 15.0f + 12.0f);
}

std::expected<SolarDay, PrayerError> solar_day(const PrayerSchedule& s, const LocalClock& clock) {
  auto noon = solar_noon_hours(s.date, s.longitude, clock);
  if (!noon) return std::unexpected(noon.error());
  const float declination = sun_declination(day_number(s.date));
  return SolarDay{*noon,
                  declination,
                  sin_deg(declination),
                  cos_deg(declination),
                  sin_deg(s.latitude),
                  cos_deg(s.latitude)};
}

float hour_angle_hours(const SolarDay& sun, float angle) {
  const float x = (cos_deg(angle) - sun.sin_declination * sun.sin_latitude) /
                  (sun.cos_latitude * sun.cos_declination);
  // acos from atan; no clamp, so |x| > 1 (an angle never reached) gives NaN.
  return (std::atan(-x / std::sqrt(std::fma(-x, x, 1.0f))) + kHalfPi) * kRadToDeg / 15.0f;
}

float asr_hours(const SolarDay& sun, Madhab madhab) {
  // The sun's altitude at noon, radians.
  const float noon_altitude = asin_via_atan(
      std::fma(sun.sin_latitude, sun.sin_declination, sun.cos_latitude * sun.cos_declination));
  const float shadow = static_cast<float>(static_cast<uint8_t>(madhab));
  // Zenith distance of the sun at asr, radians. When the sun's centre stays below the horizon at
  // noon (a day that still has a sunrise, thanks to refraction) the sum is negative and atan gives
  // the zenith distance less half a turn: the sun is then lower than the horizon at asr too.
  float zenith = std::atan(1.0f / std::tan(noon_altitude) + shadow);
  if (zenith < 0.0f) zenith += kPi;
  // The negative of that zenith distance in degrees; the hour angle needs only its cosine.
  const float angle = 90.0f - std::fma(2.0f, kQuarterPi, zenith) * kRadToDeg;
  // Whenever the sun rises, asr's shadow is met before sunset. With the sun a hair from the
  // horizon at noon it is met moments after noon, closer than single precision can place, and
  // the hour angle may come out as no number: it is then noon's.
  const float after_noon = hour_angle_hours(sun, angle);
  return std::isnan(after_noon) ? sun.noon : sun.noon + after_noon;
}

float maghrib_hours(const SolarDay& sun) {
  return sun.noon + hour_angle_hours(sun, kSunsetZenith);
}

float isha_hours(const SolarDay& sun, const PrayerSchedule& s) {
  if (s.config.isha_interval > 0.0f) {
    // The Hijri date is needed only here, under the interval rule.
    const bool ramadan = gregorian_to_hijri(s.date).month == 9;
    const float minutes = ramadan ? s.config.isha_interval_ramadan : s.config.isha_interval;
    return (sun.noon + minutes / 60.0f) + hour_angle_hours(sun, kSunsetZenith);
  }
  return sun.noon + hour_angle_hours(sun, 90.0f + s.config.isha_angle);
}

float fajr_hours(const SolarDay& sun, float fajr_angle) {
  return sun.noon - hour_angle_hours(sun, 90.0f + fajr_angle);
}

float sunrise_hours(const SolarDay& sun) {
  return sun.noon - hour_angle_hours(sun, kSunsetZenith);
}

float night_hours(float sunrise, float sunset) {
  return 24.0f - (sunset - sunrise);
}

float fajr_by_night_portion(float sunrise, float night, float fajr_angle) {
  return sunrise - (fajr_angle / 60.0f) * night;
}

float isha_by_night_portion(float sunset, float night, float isha_angle) {
  return sunset + (isha_angle / 60.0f) * night;
}

std::expected<TimeOfDay, PrayerError> hours_to_time(float hours, CalendarDate date) {
  const float whole = std::floor(hours);
  // 24 h and more wrap to the early hours, a time before the date's midnight to the late evening.
  float hour = std::fmod(whole, 24.0f);
  if (hour < 0.0f) hour += 24.0f;
  const float fraction = hours - whole;
  const float minute = std::floor(fraction * 60.0f);
  const float second = std::floor((fraction * 60.0f - minute) * 60.0f);

  if (date.year < -9999 || date.year > 9999) {
    return std::unexpected(PrayerError::invalid_time("year"));
  }
  if (date.month < 1 || date.month > 12) {
    return std::unexpected(PrayerError::invalid_time("month"));
  }
  if (date.day < 1 || date.day > days_in_month(date.year, date.month)) {
    return std::unexpected(PrayerError::invalid_time("day"));
  }
  const TimeOfDay time{saturate_u8(hour), saturate_u8(minute), saturate_u8(second)};
  if (time.hour > 23) return std::unexpected(PrayerError::invalid_time("hour"));
  if (time.minute > 59) return std::unexpected(PrayerError::invalid_time("minute"));
  if (time.second > 59) return std::unexpected(PrayerError::invalid_time("second"));
  return time;
}

std::expected<PrayerSchedule, PrayerError> new_prayer_schedule(float latitude, float longitude,
                                                               const LocalClock& clock) {
  auto today = clock.date();
  if (!today) return std::unexpected(today.error());
  return PrayerSchedule{latitude, longitude, *today, PrayerConfig{}};
}

std::expected<PrayerDay, PrayerError> calculate_schedule(const PrayerSchedule& s,
                                                         const LocalClock& clock) {
  auto sun = solar_day(s, clock);
  if (!sun) return std::unexpected(sun.error());
  const float dhuhr = sun->noon;
  const float asr = asr_hours(*sun, s.config.madhab);
  const float maghrib = maghrib_hours(*sun);
  float isha = isha_hours(*sun, s);
  float fajr = fajr_hours(*sun, s.config.fajr_angle);
  const float sunrise = sunrise_hours(*sun);
  // Under a midnight sun or a polar night there is no sunrise or sunset to measure from; no
  // time of such a day would be true, so the day is refused rather than read as midnight.
  if (std::isnan(dhuhr) || std::isnan(asr) || std::isnan(maghrib) || std::isnan(sunrise)) {
    return std::unexpected(PrayerError::no_sunrise_or_sunset());
  }
  // Far from the equator the summer night is short: fajr is never earlier than the fajr angle's
  // sixtieth parts of the night before sunrise, and isha by angle never later than its share after
  // sunset; an angle the sun does not reach takes that share outright. Applied as a limit every
  // day, the times move smoothly into and out of the days the angle is not reached. An isha
  // interval counts from sunset and is left alone.
  const float night = night_hours(sunrise, maghrib);
  const float earliest_fajr = fajr_by_night_portion(sunrise, night, s.config.fajr_angle);
  if (std::isnan(fajr) || fajr < earliest_fajr) fajr = earliest_fajr;
  if (s.config.isha_interval <= 0.0f) {
    const float latest_isha = isha_by_night_portion(maghrib, night, s.config.isha_angle);
    if (std::isnan(isha) || isha > latest_isha) isha = latest_isha;
  }
  // In this order; the first time that fails to convert ends the computation.
  const std::pair<float, TimeOfDay PrayerDay::*> steps[] = {
      {dhuhr, &PrayerDay::dhuhr}, {asr, &PrayerDay::asr},   {maghrib, &PrayerDay::maghrib},
      {isha, &PrayerDay::isha},   {fajr, &PrayerDay::fajr}, {sunrise, &PrayerDay::sunrise},
  };
  PrayerDay day;
  for (const auto& [hours, field] : steps) {
    auto time = hours_to_time(hours, s.date);
    if (!time) return std::unexpected(time.error());
    day.*field = *time;
  }
  return day;
}

}  // namespace lumara::prayer
