// The update service: reads the manifest, compares versions, downloads the package, verifies its
// minisign signature and installs it over the running program, then restarts into it. Endpoints,
// key, network and restart are parameters, so tests can point it at a loopback server, a key
// pair of their own and a file of their own.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/http_status.h"
#include "update/minisign.h"
#include "update/semver.h"

namespace lumara {

// What is fetched decides how long it may take and how large it may be.
enum class FetchKind { Manifest, Package };

struct FetchRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  FetchKind kind = FetchKind::Manifest;
};

struct FetchReply {
  long status = 0;
  std::string body;
};

// One GET; fails only when no reply arrived (the status is the caller's to judge).
using UpdateFetch = std::function<std::expected<FetchReply, std::string>(const FetchRequest&)>;
// Starts `executable` in place of this process; returns only on failure, with the reason.
using UpdateRestart = std::function<std::string(const std::filesystem::path& executable)>;

struct UpdateServiceConfig {
  std::vector<std::string> endpoints;  // tried in order; "{{current_version}}", "{{target}}"
                                       // and "{{arch}}" are filled in
  std::string pubkey;                  // base64 of a minisign public-key file
  std::string current_version;         // the running program's version
  std::string target;                  // this build's key in the manifest, "linux-x86_64"
  std::filesystem::path executable;    // the file an update replaces and a restart starts
  UpdateFetch fetch;
  UpdateRestart restart;
};

// What the manifest offers, as the flow and the later steps use it.
struct UpdateRecord {
  std::string version;          // the offered version
  std::string current_version;  // the running one
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string download_url;
  std::string signature;  // base64 of the package's minisign signature file
};

class UpdateService {
 public:
  // Fails when the configuration cannot work: no endpoint, an unreadable key or version, no
  // network function or no file to replace.
  static std::expected<UpdateService, std::string> create(UpdateServiceConfig config);

  // An update when an endpoint offers a version newer than the running one, nothing when it
  // does not; an error when no endpoint answers or the manifest cannot be read.
  std::expected<std::optional<UpdateRecord>, std::string> query_update() const;

  // The whole package. Network failures are given in backquotes, the service's form for them.
  std::expected<std::string, std::string> download_update(const UpdateRecord& update) const;

  // Verifies `package` against the update's signature with the configured key, and only then
  // puts it in place of the executable.
  std::expected<void, std::string> install_update(std::string_view package,
                                                  const UpdateRecord& update) const;

  // Starts the installed program in place of this one; returns only on failure.
  std::string restart_app() const;

 private:
  UpdateService(UpdateServiceConfig config, MinisignPublicKey key, SemVer current)
      : config_(std::move(config)), key_(key), current_(std::move(current)) {}

  std::string fill_placeholders(std::string url) const;

  UpdateServiceConfig config_;
  MinisignPublicKey key_;
  SemVer current_;
};

// This build's key in an update manifest: "linux-" followed by the processor ("x86_64").
std::string this_build_target();

}  // namespace lumara
