// Writing answers: compact JSON, keys in the order given, invalid UTF-8 replaced rather than fatal.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace lumara {

using OrderedJson = nlohmann::ordered_json;

inline std::string write_json(const OrderedJson& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

inline std::string write_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace lumara
