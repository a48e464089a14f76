/*
 * Turns failures of outside calls into sentences that start with the service and end with the
 * client's own detail in parentheses. It also writes byte sizes and durations in the largest unit
 * that divides them exactly. A Request failure gets no subject and returns only its detail.
 */
#include "net/http_failure_text.h"

#include "net/http_status.h"

namespace lumara {

namespace {

std::string with_detail(std::string sentence, std::string_view detail) {
  if (detail.empty()) return sentence;
  return sentence + " (" + std::string(detail) + ")";
}

std::string counted(long long count, std::string_view unit) {
  // Adds "s" unless the count is exactly 1: 1 gives "1 minute", and 0 gives "0 bytes".
  return std::to_string(count) + " " + std::string(unit) + (count == 1 ? "" : "s");
}

}  // namespace

std::string http_failure_text(std::string_view service, const HttpError& error) {
  const std::string subject(service);
  switch (error.kind) {
    case HttpFailure::Connect:
      return with_detail(subject + " could not be reached", error.detail);
    case HttpFailure::TimedOut:
      return with_detail(subject + " did not answer in time", error.detail);
    case HttpFailure::TooLarge:
      return with_detail(subject + " sent a reply that is too large", error.detail);
    case HttpFailure::Transfer:
      return with_detail(subject + " broke off the connection", error.detail);
    case HttpFailure::Request:
      break;
  }
  // Our own request could not go out; the client's text says which part of it.
  return error.detail;
}

std::string unexpected_reply_text(std::string_view service, long status, std::string_view detail) {
  const std::string subject(service);
  // A 2xx status says nothing about what went wrong, so only the content problem is reported. Any
  // other status is named through http_status_text.
  if (status >= 200 && status <= 299) {
    return with_detail(subject + " answered with something that is not the expected reply", detail);
  }
  return with_detail(subject + " answered with status " + http_status_text(status) +
                         " instead of the expected reply",
                     detail);
}

std::string format_byte_size(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  constexpr std::size_t kMiB = 1024 * kKiB;
  // Exact multiples only, checked from the largest unit down: 4194304 gives "4 MiB", while 1536 is
  // no multiple of 1024 and gives "1536 bytes".
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return counted(static_cast<long long>(bytes), "byte");
}

std::string format_duration(std::chrono::milliseconds duration) {
  const long long ms = duration.count();
  // The ms > 0 test keeps zero out of minutes, so 0 gives "0 seconds". 90000 is no whole minute
  // and gives "90 seconds", and 1500 gives "1500 ms".
  if (ms % 60000 == 0 && ms > 0) return counted(ms / 60000, "minute");
  if (ms % 1000 == 0) return counted(ms / 1000, "second");
  return std::to_string(ms) + " ms";
}

}  // namespace lumara
