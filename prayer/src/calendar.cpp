#include "calendar.h"

#include <cmath>

namespace lumara::prayer {

namespace {

int32_t floor_div(int32_t a, int32_t b) {
  int32_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

int32_t julian_j(CalendarDate date) {
  int32_t y = date.year;
  int32_t m = date.month;
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  const int32_t a = floor_div(y, 100);
  const int32_t b = 2 - a + a / 4;
  // The two products are taken in single precision, as the times' day number expects.
  const auto years = static_cast<int32_t>(std::floor(365.25f * static_cast<float>(y + 4716)));
  const auto months = static_cast<int32_t>(std::floor(30.6f * static_cast<float>(m + 1)));
  return years + months + date.day + b;
}

}  // namespace lumara::prayer
