#include "json_read.h"

#include <utility>

namespace lumara {

namespace {

struct TooDeep {};

}  // namespace

std::expected<nlohmann::json, JsonReadError> read_json_checked(std::string_view text) {
  // `depth` counts the containers around the one that starts: 0 for the outermost. Throwing
  // stops the parser at once; what it built so far is at most the limit deep.
  const nlohmann::json::parser_callback_t guard = [](int depth, nlohmann::json::parse_event_t event,
                                                     nlohmann::json&) {
    const bool starts = event == nlohmann::json::parse_event_t::object_start ||
                        event == nlohmann::json::parse_event_t::array_start;
    if (starts && depth >= static_cast<int>(kMaxJsonDepth)) throw TooDeep{};
    return true;
  };
  try {
    return nlohmann::json::parse(text, guard);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(JsonReadError{false, e.what()});
  } catch (const TooDeep&) {
    return std::unexpected(JsonReadError{
        true, "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"});
  }
}

std::expected<nlohmann::json, std::string> read_json(std::string_view text) {
  auto value = read_json_checked(text);
  if (!value) return std::unexpected(std::move(value.error().text));
  return std::move(*value);
}

}  // namespace lumara
