/*
 * Parses version strings into SemVer and orders them by precedence. parse_semver drops one leading
 * "v", cuts the build part at the first "+", then the pre-release part at the first "-" of what is
 * left, and requires exactly three numeric core fields; the helpers split on dots and check
 * identifier characters. compare_semver compares the three numbers, then ranks a release above its
 * pre-releases, then compares pre-release identifiers pairwise through compare_identifier.
 */
#include "update/semver.h"

#include <algorithm>
#include <charconv>

namespace lumara {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
  return std::ranges::all_of(text, is_digit);
}

// Always yields at least one part: "" gives one empty part and "1..2" an empty middle one, which
// callers reject; "1.2.3" gives "1", "2", "3".
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

// A numeric field: digits only, no leading zero, within 64 bits.
bool parse_number(std::string_view text, std::uint64_t& out) {
  // "0" passes and "01" fails; from_chars reports out of range above 18446744073709551615, so such
  // a field is rejected.
  if (text.empty() || !all_digits(text) || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// Pre-release parts are checked with the leading-zero rule and build parts without it, so "+001"
// is accepted but "-001" is not.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  for (std::string_view part : split_dots(text)) {
    if (part.empty() || !std::ranges::all_of(part, is_identifier_char)) return false;
    if (numeric_without_leading_zero && all_digits(part) && part.size() > 1 && part[0] == '0') {
      return false;
    }
  }
  return true;
}

// Both numeric: "9" against "10" is decided by length, 1 < 2. A numeric identifier ranks below an
// alphanumeric one, and two alphanumeric ones compare bytewise, so "Beta" ranks below "alpha".
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // No leading zeros, so the longer number is the larger one.
    if (auto order = a.size() <=> b.size(); order != 0) return order;
    return a <=> b;
  }
  if (a_numeric != b_numeric) {
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return a <=> b;
}

}  // namespace

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
  // Copied before `text` is trimmed, so the error quotes the input as given.
  const std::string original(text);
  auto invalid = [&] { return std::unexpected("invalid version \"" + original + "\""); };
  if (text.starts_with('v')) text.remove_prefix(1);

  SemVer version;
  // The build part is cut first, so in "1.0.0+build-5" the "-" stays in the build and no
  // pre-release is read.
  const size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    if (!valid_identifiers(build, false)) return invalid();
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  const size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    const std::string_view pre = text.substr(dash + 1);
    if (!valid_identifiers(pre, true)) return invalid();
    for (std::string_view part : split_dots(pre)) version.pre_release.emplace_back(part);
    text = text.substr(0, dash);
  }
  const auto core = split_dots(text);
  if (core.size() != 3 || !parse_number(core[0], version.major) ||
      !parse_number(core[1], version.minor) || !parse_number(core[2], version.patch)) {
    return invalid();
  }
  return version;
}

std::strong_ordering compare_semver(const SemVer& a, const SemVer& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // A release outranks any of its pre-releases.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // An empty list compares as true, so 1.0.0 against 1.0.0-rc.1 is true <=> false, greater.
    return a.pre_release.empty() <=> b.pre_release.empty();
  }
  const size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (size_t i = 0; i < common; ++i) {
    if (auto order = compare_identifier(a.pre_release[i], b.pre_release[i]); order != 0) {
      return order;
    }
  }
  // With an equal common prefix the longer list ranks higher: "alpha" below "alpha.1".
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace lumara
