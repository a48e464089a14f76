/*
 * Reads a call's named arguments for the dispatcher and turns every bad or missing value into one
 * rejection text. ArgReader looks keys up in the call's JSON object payload through required,
 * which rejects a bytes payload or an absent key. Each typed reader then checks the JSON kind and,
 * for integers, the range. describe_found, format_float and quote render the value that was
 * refused, so the message names both its kind and its content.
 */
#include "dispatch/args.h"

#include <charconv>
#include <cstdio>

namespace lumara {

namespace {

// A float as the JSON reader shows it: the shortest text that reads back the same, always with
// a decimal point for finite values ("1000.0", "2.5").
std::string format_float(double value) {
  char buffer[512];
  // Fixed format without a precision gives the shortest digits that read back the same, in plain
  // notation, so 1e3 prints as 1000 and then gains ".0".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  // If to_chars fails, std::to_string's six-decimal form is used instead.
  if (ec != std::errc()) return std::to_string(value);
  std::string text(buffer, end);
  // The inf and nan spellings get no ".0"; text that already has a point, such as 2.5, is left as
  // is.
  if (text.find('.') == std::string::npos && text.find("inf") == std::string::npos &&
      text.find("nan") == std::string::npos) {
    text += ".0";
  }
  return text;
}

// A text quoted and escaped the way the JSON reader quotes it in its messages.
std::string quote(const std::string& text) {
  std::string out = "\"";
  // Bytes are read as unsigned char, so UTF-8 bytes above 0x7f pass through unchanged instead of
  // comparing as negative.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::string describe_found(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    // nlohmann stores parsed negative integers as number_integer and non-negative ones as
    // number_unsigned, so each case is read with its own type and a large unsigned value never
    // wraps.
    case nlohmann::json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + format_float(value.get<double>()) + "`";
    case nlohmann::json::value_t::string:
      return "string " + quote(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      // The kinds left over, binary and discarded, are both reported as a byte array.
      return "byte array";
  }
}

std::string invalid_type(const nlohmann::json& found, std::string_view wanted) {
  return "invalid type: " + describe_found(found) + ", expected " + std::string(wanted);
}

std::string invalid_value(const nlohmann::json& found, std::string_view wanted) {
  return "invalid value: " + describe_found(found) + ", expected " + std::string(wanted);
}

ArgReader::ArgReader(std::string command, const Payload& payload)
    : command_(std::move(command)), payload_(payload) {}

std::string ArgReader::fail(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ +
         "`: " + std::string(reason);
}

const nlohmann::json* ArgReader::find(std::string_view key) const {
  const auto* object = std::get_if<nlohmann::json>(&payload_);
  // A JSON payload that is not an object gives nullptr, so every key then reads as missing.
  if (object == nullptr || !object->is_object()) return nullptr;
  auto it = object->find(std::string(key));
  return it == object->end() ? nullptr : &*it;
}

std::expected<const nlohmann::json*, std::string> ArgReader::required(std::string_view key) const {
  // A bytes payload is rejected before any lookup, with its own reason, because no key can be read
  // from raw bytes.
  if (std::holds_alternative<std::vector<std::uint8_t>>(payload_)) {
    return std::unexpected(fail(key, "command " + command_ + " expected a value for key " +
                                         std::string(key) +
                                         " but the IPC call used a bytes payload"));
  }
  const auto* value = find(key);
  if (value == nullptr) {
    return std::unexpected(
        fail(key, "command " + command_ + " missing required key " + std::string(key)));
  }
  return value;
}

std::expected<std::string, std::string> ArgReader::text(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return std::unexpected(fail(key, invalid_type(**value, "a string")));
  return (*value)->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> ArgReader::optional_text(
    std::string_view key) const {
  // A bytes payload is still an error here and reuses required's bytes rejection; only an object
  // whose key is absent or null gives an empty optional.
  if (std::holds_alternative<std::vector<std::uint8_t>>(payload_)) {
    auto value = required(key);
    return std::unexpected(value.error());
  }
  const auto* value = find(key);
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return std::unexpected(fail(key, invalid_type(*value, "a string")));
  return std::optional<std::string>(value->get<std::string>());
}

std::expected<std::uint64_t, std::string> ArgReader::unsigned_in_range(
    std::string_view key, std::uint64_t max, std::string_view wanted) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  const auto& v = **value;
  // Both integer kinds are range-checked. For u16, 70000 or -1 gives "invalid value", while 1.5 or
  // a string gives "invalid type".
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > max) return std::unexpected(fail(key, invalid_value(v, wanted)));
    return n;
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < 0 || static_cast<std::uint64_t>(n) > max) {
      return std::unexpected(fail(key, invalid_value(v, wanted)));
    }
    return static_cast<std::uint64_t>(n);
  }
  return std::unexpected(fail(key, invalid_type(v, wanted)));
}

std::expected<std::uint16_t, std::string> ArgReader::u16(std::string_view key) const {
  // The cast cannot truncate, because unsigned_in_range has already checked that the value is at
  // most 65535.
  auto n = unsigned_in_range(key, 65535, "u16");
  if (!n) return std::unexpected(n.error());
  return static_cast<std::uint16_t>(*n);
}

std::expected<std::uint32_t, std::string> ArgReader::u32(std::string_view key) const {
  auto n = unsigned_in_range(key, 4294967295ULL, "u32");
  if (!n) return std::unexpected(n.error());
  return static_cast<std::uint32_t>(*n);
}

std::expected<double, std::string> ArgReader::f64(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  // is_number also accepts integers, so 3 is read as 3.0.
  if (!(*value)->is_number()) return std::unexpected(fail(key, invalid_type(**value, "f64")));
  return (*value)->get<double>();
}

std::expected<bool, std::string> ArgReader::boolean(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_boolean()) {
    return std::unexpected(fail(key, invalid_type(**value, "a boolean")));
  }
  return (*value)->get<bool>();
}

std::expected<nlohmann::json, std::string> ArgReader::json_value(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  // Returns a copy of the value whatever its kind, including null.
  return **value;
}

}  // namespace lumara
