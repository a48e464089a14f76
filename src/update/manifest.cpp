/*
 * Parses the update server's JSON manifest into an UpdateManifest and picks the package for a
 * build target. The first field of the wrong shape rejects the whole manifest with a readable
 * reason. The version must be text that parse_semver accepts. notes and pub_date are optional
 * text, and a present pub_date must pass a hand-written RFC 3339 check.
 */
#include "update/manifest.h"

#include <nlohmann/json.hpp>

namespace lumara {

namespace {

using nlohmann::json;

// A field that may be absent or null; present, it must be text.
std::expected<std::optional<std::string>, std::string> optional_text(const json& object,
                                                                     const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) {
    return std::unexpected(std::string("the manifest's \"") + name + "\" is not text");
  }
  return std::optional<std::string>(it->get<std::string>());
}

// Both url and signature must be text, and other keys are ignored. at names the object in the
// error, as in platform "linux-x86_64".
std::expected<UpdatePackage, std::string> read_package(const json& object, const std::string& at) {
  if (!object.is_object()) return std::unexpected("the manifest's " + at + " is not an object");
  UpdatePackage package;
  const std::pair<const char*, std::string*> fields[] = {{"url", &package.url},
                                                         {"signature", &package.signature}};
  for (const auto& [name, field] : fields) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) {
      return std::unexpected("the manifest's " + at + " has no \"" + name + "\" text");
    }
    *field = it->get<std::string>();
  }
  return package;
}

// Reads count ASCII digits starting at at as a decimal number, so "2025" gives 2025. Returns false
// when the text is too short or a character is not a digit.
bool digits(std::string_view text, size_t at, size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap years: 2024 and 2000 are leap years, 1900 is not. month must be 1 to 12.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool is_rfc3339_date_time(std::string_view t) {
  int year, month, day, hour, minute, second;
  // The shortest accepted form is 20 characters, "2025-01-31T12:00:00Z". The size check therefore
  // makes every fixed position up to index 19 readable.
  if (!digits(t, 0, 4, year) || t.size() < 20 || t[4] != '-' || !digits(t, 5, 2, month) ||
      t[7] != '-' || !digits(t, 8, 2, day) || (t[10] != 'T' && t[10] != 't') ||
      !digits(t, 11, 2, hour) || t[13] != ':' || !digits(t, 14, 2, minute) || t[16] != ':' ||
      !digits(t, 17, 2, second)) {
    return false;
  }
  // The month is range-checked before days_in_month indexes its table. A second of 60 allows for a
  // leap second.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 60) {
    return false;
  }
  size_t at = 19;
  // A fraction needs at least one digit and may have any number of them.
  if (t[at] == '.') {
    const size_t start = ++at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    if (at == start) return false;
  }
  if (at == t.size()) return false;
  if (t[at] == 'Z' || t[at] == 'z') return at + 1 == t.size();
  int offset_hours, offset_minutes;
  // An offset must end the text and be exactly six characters, such as +03:00.
  return (t[at] == '+' || t[at] == '-') && t.size() == at + 6 &&
         digits(t, at + 1, 2, offset_hours) && t[at + 3] == ':' &&
         digits(t, at + 4, 2, offset_minutes) && offset_hours <= 23 && offset_minutes <= 59;
}

std::expected<UpdateManifest, std::string> parse_update_manifest(std::string_view json_text) {
  // With no callback and exceptions off, bad JSON comes back as a discarded value instead of
  // throwing.
  const json root = json::parse(json_text, nullptr, false);
  if (root.is_discarded()) return std::unexpected(std::string("the manifest is not valid JSON"));
  if (!root.is_object()) return std::unexpected(std::string("the manifest is not a JSON object"));

  UpdateManifest manifest;
  const auto version = root.find("version");
  if (version == root.end() || !version->is_string()) {
    return std::unexpected(std::string("the manifest has no \"version\" text"));
  }
  auto semver = parse_semver(version->get<std::string>());
  if (!semver) return std::unexpected("the manifest's " + semver.error());
  manifest.semver = *semver;
  manifest.version = version->get<std::string>();
  // The leading v is dropped only from the stored text: "v1.0.4" is kept as "1.0.4".
  if (manifest.version.starts_with('v')) manifest.version.erase(0, 1);

  auto notes = optional_text(root, "notes");
  if (!notes) return std::unexpected(notes.error());
  manifest.notes = *notes;
  auto pub_date = optional_text(root, "pub_date");
  if (!pub_date) return std::unexpected(pub_date.error());
  if (*pub_date && !is_rfc3339_date_time(**pub_date)) {
    return std::unexpected("the manifest's \"pub_date\" is not a date-time: " + **pub_date);
  }
  manifest.pub_date = *pub_date;

  const auto platforms = root.find("platforms");
  if (platforms != root.end()) {
    if (!platforms->is_object()) {
      return std::unexpected(std::string("the manifest's \"platforms\" is not an object"));
    }
    // Every platform entry must be a valid package; one bad entry rejects the whole manifest.
    for (const auto& [target, entry] : platforms->items()) {
      auto package = read_package(entry, "platform \"" + target + "\"");
      if (!package) return std::unexpected(package.error());
      manifest.platforms.emplace(target, std::move(*package));
    }
  } else {
    // Without platforms, the top level itself must carry url and signature.
    auto package = read_package(root, "top level");
    if (!package) return std::unexpected(package.error());
    manifest.package = std::move(*package);
  }
  return manifest;
}

std::expected<UpdatePackage, std::string> package_for_target(const UpdateManifest& manifest,
                                                             std::string_view target) {
  // A top-level package serves any target. Parsing fills only one of the two forms.
  if (manifest.package) return *manifest.package;
  const auto it = manifest.platforms.find(std::string(target));
  if (it == manifest.platforms.end()) {
    return std::unexpected("the manifest has no package for " + std::string(target));
  }
  return it->second;
}

}  // namespace lumara
