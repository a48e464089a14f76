/*
 * Holds the UTF-8 helpers, all built on one validator. valid_sequence gives the length of a
 * well-formed sequence, using the narrowed second-byte ranges that exclude overlong forms,
 * surrogates and code points above U+10FFFF. decode_at turns a sequence already checked into its
 * code point. trim_white_space walks forward sequence by sequence, and walks backward with
 * white_space_before, which first finds the lead byte of the last character. decode_utf8_lossy
 * copies runs of valid bytes unchanged and puts one U+FFFD in place of each maximal invalid
 * subpart.
 */
#include "unicode_text.h"

#include <cstddef>
#include <cstdint>

namespace lumara {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Length of the valid sequence starting at `pos` (1 to 4), or 0 when it is not valid; when not
// valid, `maximal` receives the length of the maximal subpart to replace (at least 1).
std::size_t valid_sequence(std::string_view s, std::size_t pos, std::size_t& maximal) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  maximal = 1;
  if (lead < 0x80) return 1;
  std::size_t need = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // Lead bytes C0 and C1, F5 to FF, and bare continuation bytes all fall to the else branch and
  // are invalid.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // Input that ends mid-sequence is invalid, and maximal counts the bytes matched so far. For a
    // trailing "E2 82", maximal is 2, so both bytes become one U+FFFD.
    if (pos + k >= s.size()) return 0;
    const unsigned char next = byte(pos + k);
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (next < lo || next > hi) return 0;
    maximal = k + 1;
  }
  return need + 1;
}

char32_t decode_at(std::string_view s, std::size_t pos, std::size_t len) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (len == 1) return byte(pos);
  // The mask keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4.
  char32_t cp = byte(pos) & (0xFF >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (byte(pos + k) & 0x3F);
  return cp;
}

// Byte length of the white-space character ending at `end`, or 0 when there is none.
std::size_t white_space_before(std::string_view s, std::size_t end) {
  std::size_t start = end;
  // The loop steps back over at most four bytes, stopping at the first byte that is not a
  // continuation byte, which is the presumed lead.
  while (start > 0 && end - start < 4) {
    --start;
    if (!is_continuation(static_cast<unsigned char>(s[start]))) break;
  }
  if (start == end) return 0;
  std::size_t maximal = 0;
  const std::size_t len = valid_sequence(s, start, maximal);
  // The sequence found must end exactly at end. Otherwise the bytes before end are not a whole
  // character and are not trimmed.
  if (len == 0 || start + len != end) return 0;
  return is_white_space(decode_at(s, start, len)) ? len : 0;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t maximal = 0;
    const std::size_t len = valid_sequence(text, begin, maximal);
    // An invalid byte stops the forward trim as surely as a non-space does.
    if (len == 0 || !is_white_space(decode_at(text, begin, len))) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t len = white_space_before(text, end);
    if (len == 0) break;
    end -= len;
  }
  return text.substr(begin, end - begin);
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  std::size_t run = 0;  // start of the valid bytes not yet copied
  while (pos < bytes.size()) {
    std::size_t maximal = 0;
    const std::size_t len = valid_sequence(bytes, pos, maximal);
    if (len != 0) {
      pos += len;
      continue;
    }
    out.append(bytes.substr(run, pos - run));
    out += kReplacement;
    // The walk skips the whole maximal subpart: for "A E2 82 B" it emits "A", one U+FFFD, then
    // "B".
    pos += maximal;
    run = pos;
  }
  out.append(bytes.substr(run));
  return out;
}

}  // namespace lumara
