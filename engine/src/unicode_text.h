// Text helpers on UTF-8: trimming by the Unicode White_Space property and lossy decoding.
#pragma once

#include <string>
#include <string_view>

namespace lumara {

// Whether `code_point` has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// `text` without the White_Space characters at both ends. Bytes that do not form valid UTF-8
// are never taken for white space.
std::string_view trim_white_space(std::string_view text);

// `bytes` as valid UTF-8: each maximal invalid subsequence becomes one U+FFFD, as the Unicode
// standard recommends (and as browsers decode).
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace lumara
