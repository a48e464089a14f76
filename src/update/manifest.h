// The update manifest: what the update server publishes about the newest version.
//   {"version": "1.0.4", "notes": "...", "pub_date": "2025-01-31T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "...", "signature": "..."}, ...}}
// or, for a single package, "url" and "signature" at the top level instead of "platforms".
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "update/semver.h"

namespace lumara {

struct UpdatePackage {
  std::string url;
  std::string signature;  // base64 of the package's minisign signature file
};

struct UpdateManifest {
  std::string version;  // as published, without a leading "v"
  SemVer semver;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339 date-time
  std::map<std::string, UpdatePackage> platforms;
  std::optional<UpdatePackage> package;  // the top-level form
};

std::expected<UpdateManifest, std::string> parse_update_manifest(std::string_view json_text);

// The package for `target` ("linux-x86_64"); a manifest without one for it is an error.
std::expected<UpdatePackage, std::string> package_for_target(const UpdateManifest& manifest,
                                                             std::string_view target);

// True for an RFC 3339 date-time such as "2025-01-31T12:00:00.5+03:00".
bool is_rfc3339_date_time(std::string_view text);

}  // namespace lumara
