/*
 * Reads the local date and the noon UTC offset from the C library's zone rules, and packages
 * either those readings or fixed values as a LocalClock of two callables.
 */
#include "local_clock.h"

namespace lumara::prayer {

namespace {

UtcOffset offset_of(const std::tm& tm) {
  const auto total = static_cast<int32_t>(tm.tm_gmtoff);
  // tm_gmtoff is in seconds east of UTC. Division truncates toward zero, so every part keeps the
  // sign: -12600 gives -3, -30, 0.
  return UtcOffset{total / 3600, (total % 3600) / 60, total % 60};
}

}  // namespace

float UtcOffset::as_hours() const {
  const int32_t total = hours * 3600 + minutes * 60 + seconds;
  return static_cast<float>(total) / 3600.0f;
}

// localtime_r and mktime consult the zone rules (TZ, else /etc/localtime).
std::expected<CalendarDate, PrayerError> get_local_date_at(std::time_t instant) {
  // std::time returns -1 when it cannot read the time, and that is reported as UnknownOffset.
  if (instant == static_cast<std::time_t>(-1)) {
    return std::unexpected(PrayerError::unknown_offset());
  }
  std::tm tm{};
  if (localtime_r(&instant, &tm) == nullptr) return std::unexpected(PrayerError::unknown_offset());
  return CalendarDate{tm.tm_year + 1900, static_cast<uint8_t>(tm.tm_mon + 1),
                      static_cast<uint8_t>(tm.tm_mday)};
}

std::expected<CalendarDate, PrayerError> get_local_date() {
  return get_local_date_at(std::time(nullptr));
}

std::expected<UtcOffset, PrayerError> get_utc_offset_at_noon(CalendarDate date) {
  std::tm noon{};
  noon.tm_year = date.year - 1900;
  noon.tm_mon = date.month - 1;
  noon.tm_mday = date.day;
  noon.tm_hour = 12;
  // mktime normalises the fields and fixes tm_isdst itself, so a noon inside summer time gets the
  // summer offset.
  noon.tm_isdst = -1;  // let the zone rules say whether summer time holds then
  const std::time_t instant = std::mktime(&noon);
  if (instant == static_cast<std::time_t>(-1)) {
    return std::unexpected(PrayerError::unknown_offset());
  }
  std::tm local{};
  if (localtime_r(&instant, &local) == nullptr) {
    return std::unexpected(PrayerError::unknown_offset());
  }
  return offset_of(local);
}

LocalClock zone_local_clock(std::function<std::time_t()> now) {
  // Only the date depends on now; the offset always comes from the zone rules for the date passed
  // in.
  return LocalClock{[now = std::move(now)] { return get_local_date_at(now()); },
                    get_utc_offset_at_noon};
}

const LocalClock& system_local_clock() {
  // The clock is built once, on first call, and is shared by every caller afterwards.
  static const LocalClock clock = zone_local_clock([] { return std::time(nullptr); });
  return clock;
}

LocalClock fixed_local_clock(CalendarDate date, UtcOffset offset) {
  return LocalClock{
      [date] { return std::expected<CalendarDate, PrayerError>(date); },
      [offset](CalendarDate) { return std::expected<UtcOffset, PrayerError>(offset); }};
}

}  // namespace lumara::prayer
