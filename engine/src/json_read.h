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

// The parsed value, or the parser's error text.
std::expected<nlohmann::json, std::string> read_json(std::string_view text);

}  // namespace lumara
