// Reading the JSON text of one request from the page: the bridge's message, or a line of the
// test tool. Nesting is refused while parsing, at the depth the online replies are held to:
// copying, comparing and writing out a value recurse once per level, and a request nested tens of
// thousands of levels deep would overflow the stack of whichever thread touched it next.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string_view>

#include "json_read.h"

namespace lumara {

using RequestJsonError = JsonReadError;

// The request's value, or why it cannot be read.
std::expected<nlohmann::json, RequestJsonError> read_request_json(std::string_view text);

}  // namespace lumara
