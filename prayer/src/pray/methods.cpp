#include "methods.h"

namespace lumara::prayer {

PrayerConfig config_for_method(CalculationMethod method, Madhab madhab) {
  auto index = static_cast<std::size_t>(method);
  // A code outside the table is read as Isna, as the command's own code table does.
  if (index >= CALCULATION_METHODS.size())
    index = static_cast<std::size_t>(CalculationMethod::Isna);
  const CalculationMethodRow& row = CALCULATION_METHODS[index];
  return PrayerConfig{row.isha_interval, row.isha_interval_ramadan, row.fajr_angle, row.isha_angle,
                      madhab};
}

}  // namespace lumara::prayer
