#pragma once
// Minimal UTF-8 walking for the term builders. Ill-formed input never aborts: a bad byte
// sequence decodes as one negative code point, which every caller treats as a separator.

#include <cstddef>
#include <string>
#include <string_view>

namespace lumara {

// Decodes the code point at `pos` and advances `pos` past it. Returns a negative value for an
// ill-formed sequence (and advances past the bytes that belong to it).
int decode_utf8(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of a valid code point (U+0000..U+10FFFF, no surrogates).
void append_utf8(std::string& out, char32_t code_point);

// Number of code points; an ill-formed sequence counts as one.
std::size_t count_code_points(std::string_view text);

}  // namespace lumara
