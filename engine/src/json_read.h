// Parsing JSON that comes from outside the program (the online replies). Nesting is capped: the
// parser itself copes with any depth, but writing or releasing a value nested many thousands of
// levels deep recurses once per level and would overflow the thread's stack.
#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lumara {

inline constexpr std::size_t kMaxJsonDepth = 128;

// Why a text could not be read.
struct JsonReadError {
  bool too_deep = false;  // parsed far enough to see the nesting limit passed
  std::string text;       // the parser's text, or the nesting text
};

// The parsed value, or why it cannot be read.
std::expected<nlohmann::json, JsonReadError> read_json_checked(std::string_view text);

// The parsed value, or the parser's error text.
std::expected<nlohmann::json, std::string> read_json(std::string_view text);

}  // namespace lumara
