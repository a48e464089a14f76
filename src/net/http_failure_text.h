// Failures of outside calls as a person reads them: what happened first, then the detail (the
// client's or the parser's own text), e.g. "The AI service did not answer in time (no complete
// reply within 5 minutes)".
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "net/http_client.h"

namespace lumara {

// `service` names the other side as the start of a sentence: "The AI service".
std::string http_failure_text(std::string_view service, const HttpError& error);

// A reply that is not what the caller expects (not JSON, or not the expected shape); its status
// is named when it is not a success.
std::string unexpected_reply_text(std::string_view service, long status, std::string_view detail);

// "4 MiB", "512 KiB", "1000 bytes".
std::string format_byte_size(std::size_t bytes);

// "5 minutes", "30 seconds", "1500 ms".
std::string format_duration(std::chrono::milliseconds duration);

}  // namespace lumara
