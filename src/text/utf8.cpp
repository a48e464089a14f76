/*
 * Walks and builds UTF-8 for the term builders. Decoding goes through ICU's U8_NEXT macro,
 * encoding is done by hand, and counting reuses the decoder, so an ill-formed run counts as one
 * code point.
 */
#include "text/utf8.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace lumara {

// U8_NEXT works on an int32 offset and length, so the position is converted to them and back
// around the call.
int decode_utf8(std::string_view text, std::size_t& pos) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  auto offset = static_cast<std::int32_t>(pos);
  UChar32 c = 0;
  U8_NEXT(bytes, offset, length, c);
  pos = static_cast<std::size_t>(offset);
  return c;
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    // Two-byte form: U+0627 gives 0xC0|0x18 = 0xD8, then 0x80|0x27 = 0xA7.
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) decode_utf8(text, pos);
  return count;
}

}  // namespace lumara
