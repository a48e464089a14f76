/*
 * Forwards the request text to the depth-checked JSON reader and returns its value or error
 * unchanged.
 */
#include "dispatch/request_json.h"

namespace lumara {

std::expected<nlohmann::json, RequestJsonError> read_request_json(std::string_view text) {
  return read_json_checked(text);
}

}  // namespace lumara
