#include "local_clock.h"

#include <ctime>

namespace lumara::prayer {

namespace {

// localtime_r consults the zone rules (TZ, else /etc/localtime) for this very moment.
std::expected<std::tm, PrayerError> local_now() {
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return std::unexpected(PrayerError::unknown_offset());
  std::tm tm{};
  if (localtime_r(&now, &tm) == nullptr) return std::unexpected(PrayerError::unknown_offset());
  return tm;
}

}  // namespace

float UtcOffset::as_hours() const {
  const int32_t total = hours * 3600 + minutes * 60 + seconds;
  return static_cast<float>(total) / 3600.0f;
}

std::expected<CalendarDate, PrayerError> get_local_date() {
  auto tm = local_now();
  if (!tm) return std::unexpected(tm.error());
  return CalendarDate{tm->tm_year + 1900, static_cast<uint8_t>(tm->tm_mon + 1),
                      static_cast<uint8_t>(tm->tm_mday)};
}

std::expected<UtcOffset, PrayerError> get_local_utc_offset() {
  auto tm = local_now();
  if (!tm) return std::unexpected(tm.error());
  const auto total = static_cast<int32_t>(tm->tm_gmtoff);
  return UtcOffset{total / 3600, (total % 3600) / 60, total % 60};
}

const LocalClock& system_local_clock() {
  static const LocalClock clock{get_local_date, get_local_utc_offset};
  return clock;
}

LocalClock fixed_local_clock(CalendarDate date, UtcOffset offset) {
  return LocalClock{[date] { return std::expected<CalendarDate, PrayerError>(date); },
                    [offset] { return std::expected<UtcOffset, PrayerError>(offset); }};
}

}  // namespace lumara::prayer
