// Semantic versions (major.minor.patch, optional pre-release and build parts) and their
// precedence, as update manifests and the program's own version write them.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace lumara {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
  std::string build;                     // after "+"; ignored by precedence
};

// Accepts one leading "v" ("v1.2.3"), as release tags are often written.
std::expected<SemVer, std::string> parse_semver(std::string_view text);

// Precedence: numbers first, then a pre-release ranks below its release; build data is ignored.
std::strong_ordering compare_semver(const SemVer& a, const SemVer& b);

}  // namespace lumara
