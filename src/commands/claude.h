// The AI relay: one request body from the page goes to the provider's Messages endpoint with the
// stored key; the provider's JSON reply comes back unchanged, whatever its HTTP status.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "net/http_client.h"

namespace lumara {

// The provider's API address (scheme and host).
inline constexpr std::string_view kAiApiBase = "https://api.anthropic.com";

inline constexpr std::string_view kNoApiKeyText = "No API key saved. Add it in Settings.";

// The provider sends its reply whole once the reading is written, which can legitimately take a
// few minutes (the page asks for up to 4000 tokens) and stays far below 4 MiB: a call not done
// within five minutes, or a larger reply, is given up.
inline constexpr TransferLimits kAiTransferLimits{
    .connect_timeout = std::chrono::seconds(15),
    .low_speed_bytes = kStalledBytesPerSecond,
    .low_speed_time = std::chrono::minutes(5),
    .deadline = std::chrono::minutes(5),
    .max_body_bytes = 4 * 1024 * 1024,
};

// The provider as the subject of an error text.
inline constexpr std::string_view kAiService = "The AI service";

// Sends `body` (written compact, object members in ascending key order) to `api_base` +
// "/v1/messages" and answers the reply parsed as JSON. Without a readable stored key the call is
// refused before any network activity.
std::expected<nlohmann::json, std::string> claude(const nlohmann::json& body,
                                                  std::string_view api_base = kAiApiBase,
                                                  const TransferLimits& limits = kAiTransferLimits);

}  // namespace lumara
