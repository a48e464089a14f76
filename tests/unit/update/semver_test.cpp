// Version precedence decides whether an update is offered at all.
#include "update/semver.h"

#include <gtest/gtest.h>

namespace lumara {
namespace {

// Parses both texts and returns compare_semver's ordering. The EXPECTs name any input that did not
// parse.
std::strong_ordering order(const char* a, const char* b) {
  auto left = parse_semver(a);
  auto right = parse_semver(b);
  EXPECT_TRUE(left) << a;
  EXPECT_TRUE(right) << b;
  return compare_semver(*left, *right);
}

TEST(SemVer, PrecedenceFollowsTheRules) {
  // Each pair is in ascending order.
  const std::pair<const char*, const char*> ascending[] = {
      {"1.0.3", "1.0.4"},
      {"1.0.3", "1.1.0"},
      {"1.0.3", "2.0.0"},
      {"1.0.9", "1.0.10"},  // numbers, not text
      {"1.9.0", "1.10.0"},
      {"9.0.0", "10.0.0"},
      {"1.0.4-rc.1", "1.0.4"},  // a pre-release ranks below its release
      {"1.0.3", "1.0.4-alpha"},
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},  // numeric below alphanumeric
      {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"1.0.0-rc.1", "1.0.0"},
      {"1.0.0-Z", "1.0.0-a"},  // ASCII order
      {"1.2.3", "18446744073709551615.0.0"},
  };
  // Every pair is checked both ways, so compare_semver must also give greater when the arguments
  // swap. For example, 1.0.9 < 1.0.10 because parts compare as numbers, and "Z" < "a" because the
  // byte values are compared. The largest 64-bit value is still a valid major number.
  for (const auto& [low, high] : ascending) {
    EXPECT_EQ(order(low, high), std::strong_ordering::less) << low << " < " << high;
    EXPECT_EQ(order(high, low), std::strong_ordering::greater) << high << " > " << low;
  }
}

// Build metadata after '+' and a single leading 'v' do not count, so "v1.0.3" and "1.0.3+build.7"
// both compare equal to "1.0.3".
TEST(SemVer, BuildDataAndALeadingVDoNotChangePrecedence) {
  EXPECT_EQ(order("1.0.3+build.7", "1.0.3"), std::strong_ordering::equal);
  EXPECT_EQ(order("1.0.3+a", "1.0.3+b"), std::strong_ordering::equal);
  EXPECT_EQ(order("v1.0.3", "1.0.3"), std::strong_ordering::equal);
  EXPECT_EQ(order("1.0.3-rc.1+x", "1.0.3-rc.1"), std::strong_ordering::equal);
}

// The pre-release splits on '.' into text identifiers, and a hyphen inside one, as in "x-y", is
// kept. The build part is stored whole, dots included.
TEST(SemVer, ReadsEveryPart) {
  auto v = parse_semver("12.3.45-rc.1.x-y+exp.sha.5114f85");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 12u);
  EXPECT_EQ(v->minor, 3u);
  EXPECT_EQ(v->patch, 45u);
  EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(v->build, "exp.sha.5114f85");
}

// Refused: leading zeros in numeric parts and in numeric pre-release identifiers, empty
// identifiers or parts, characters other than alphanumerics and hyphen, surrounding spaces, an
// uppercase or doubled v, signs, and a major one past the 64-bit maximum. The error quotes the
// input exactly.
TEST(SemVer, RejectsWhatIsNotAVersion) {
  const char* invalid[] = {"",
                           "1",
                           "1.0",
                           "1.0.3.4",
                           "01.0.3",
                           "1.00.3",
                           "1.0.03",
                           "a.b.c",
                           "1.0.3-",
                           "1.0.3+",
                           "1.0.3-01",
                           "1.0.3-a..b",
                           "1.0.3-a_b",
                           " 1.0.3",
                           "1.0.3 ",
                           "vv1.0.3",
                           "V1.0.3",
                           "-1.0.3",
                           "1.0.-3",
                           "1.0.3-rc+",
                           "1..3",
                           "1.0.3+a..b",
                           "18446744073709551616.0.0"};
  for (const char* text : invalid) {
    auto v = parse_semver(text);
    ASSERT_FALSE(v) << "\"" << text << "\"";
    EXPECT_EQ(v.error(), std::string("invalid version \"") + text + "\"");
  }
}

}  // namespace
}  // namespace lumara
