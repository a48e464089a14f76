// Reads a command's named JSON arguments by kind, producing the rejection texts the page sees:
// "invalid args `KEY` for command `NAME`: REASON".
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/call.h"

namespace lumara {

// The JSON reader's description of a value it did not want: "invalid type: FOUND, expected
// WANTED" or "invalid value: FOUND, expected WANTED".
std::string describe_found(const nlohmann::json& value);
std::string invalid_type(const nlohmann::json& found, std::string_view wanted);
std::string invalid_value(const nlohmann::json& found, std::string_view wanted);

// Reads one list element; the error is the element's reason (no "invalid args" prefix).
template <class T>
using ElementReader = std::function<std::expected<T, std::string>(const nlohmann::json&)>;

class ArgReader {
 public:
  ArgReader(std::string command, const Payload& payload);

  std::expected<std::string, std::string> text(std::string_view key) const;
  std::expected<std::optional<std::string>, std::string> optional_text(std::string_view key) const;
  std::expected<std::uint16_t, std::string> u16(std::string_view key) const;
  std::expected<std::uint32_t, std::string> u32(std::string_view key) const;
  std::expected<double, std::string> f64(std::string_view key) const;
  std::expected<bool, std::string> boolean(std::string_view key) const;
  std::expected<nlohmann::json, std::string> json_value(std::string_view key) const;

  template <class T>
  std::expected<std::vector<T>, std::string> list(std::string_view key,
                                                  const ElementReader<T>& element) const {
    auto value = required(key);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_array())
      return std::unexpected(fail(key, invalid_type(**value, "a sequence")));
    std::vector<T> items;
    items.reserve((*value)->size());
    for (const auto& item : **value) {
      auto read = element(item);
      if (!read) return std::unexpected(fail(key, read.error()));
      items.push_back(std::move(*read));
    }
    return items;
  }

  // The full rejection text for `key` with `reason`.
  std::string fail(std::string_view key, std::string_view reason) const;

 private:
  // The value under `key`, or the missing-key / bytes-payload rejection.
  std::expected<const nlohmann::json*, std::string> required(std::string_view key) const;
  const nlohmann::json* find(std::string_view key) const;
  std::expected<std::uint64_t, std::string> unsigned_in_range(std::string_view key,
                                                              std::uint64_t max,
                                                              std::string_view wanted) const;

  std::string command_;
  const Payload& payload_;
};

}  // namespace lumara
