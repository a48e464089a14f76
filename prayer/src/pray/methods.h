#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lumara::prayer {

// The asr convention, stored as its shadow factor.
enum class Madhab : uint8_t { Standard = 1, Hanafi = 2 };

// Selects a row of CALCULATION_METHODS.
enum class CalculationMethod : uint8_t {
  Karachi = 0,
  MuslimWorldLeague = 1,
  Egyptian = 2,
  UmmAlQura = 3,
  Isna = 4,
};

// The parameters of one calculation. Angles in degrees of depression, intervals in minutes.
struct PrayerConfig {
  float isha_interval = 0;  // > 0: isha this many minutes after sunset; 0: isha by angle
  float isha_interval_ramadan = 0;
  float fajr_angle = 0;
  float isha_angle = 0;
  Madhab madhab = Madhab::Standard;
};

struct CalculationMethodRow {
  CalculationMethod code;
  std::string_view name;
  float isha_interval;
  float isha_interval_ramadan;
  float fajr_angle;
  float isha_angle;
};

inline constexpr std::array<CalculationMethodRow, 5> CALCULATION_METHODS{{
    {CalculationMethod::Karachi, "Karachi", 0, 0, 18, 18},
    {CalculationMethod::MuslimWorldLeague, "MuslimWorldLeague", 0, 0, 18, 17},
    {CalculationMethod::Egyptian, "Egyptian", 0, 0, 19.5f, 17.5f},
    {CalculationMethod::UmmAlQura, "UmmAlQura", 90, 120, 18.5f, 0},
    {CalculationMethod::Isna, "Isna", 0, 0, 15, 15},
}};

// The method's row, unchanged, with the given madhab.
PrayerConfig config_for_method(CalculationMethod method, Madhab madhab);

}  // namespace lumara::prayer
