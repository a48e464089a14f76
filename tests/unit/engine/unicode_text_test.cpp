#include "unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lumara {
namespace {

struct TrimCase {
  std::string input;
  std::string expected;
};

class TrimWhiteSpace : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimWhiteSpace, RemovesExactlyWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_white_space(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimWhiteSpace,
    testing::Values(
        TrimCase{"", ""}, TrimCase{" \t\n\v\f\r", ""}, TrimCase{"  key  ", "key"},
        TrimCase{"\r\nsk-ant-1\r\n", "sk-ant-1"},
        // NEL, NBSP, ogham mark, en quad .. hair space, line/paragraph separators, narrow NBSP,
        // medium mathematical space, ideographic space
        TrimCase{"\u0085\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000x\u3000\u00A0", "x"},
        // zero width space and the byte order mark are not White_Space
        TrimCase{"\u200Bx\uFEFF", "\u200Bx\uFEFF"},
        // inner white space stays
        TrimCase{" a \u00A0 b ", "a \u00A0 b"},
        // invalid bytes are never white space
        TrimCase{"\xA0 x \xC2", "\xA0 x \xC2"}, TrimCase{" \xFF ", "\xFF"}));

struct LossyCase {
  std::string input;
  std::string expected;
};

class DecodeUtf8Lossy : public testing::TestWithParam<LossyCase> {};

TEST_P(DecodeUtf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  EXPECT_EQ(decode_utf8_lossy(GetParam().input), GetParam().expected);
}

const std::string R = "\uFFFD";

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUtf8Lossy,
    testing::Values(LossyCase{"", ""}, LossyCase{"plain", "plain"}, LossyCase{"صحيح 😀", "صحيح 😀"},
                    LossyCase{"a\xFF"
                              "b",
                              "a" + R + "b"},
                    // overlong: the lead C0 is never valid, the continuation byte is alone
                    LossyCase{"\xC0\xAF", R + R},
                    // a truncated three-byte sequence is one maximal subpart
                    LossyCase{"\xE2\x82", R}, LossyCase{"\xE2\x82x", R + "x"},
                    // surrogates are not valid: each byte is replaced
                    LossyCase{"\xED\xA0\x80", R + R + R},
                    LossyCase{"\xF0\x9F\x98"
                              "a",
                              R + "a"},
                    // above U+10FFFF
                    LossyCase{"\xF4\x90\x80\x80", R + R + R + R}, LossyCase{"\x80\x80", R + R}));

}  // namespace
}  // namespace lumara
