/*
 * Builds the update service and carries out its steps. create checks the configuration and parses
 * the key and running version once, so the later calls use them without re-reading. query_update
 * takes the manifest from the first endpoint that answers with a 2xx status and returns an
 * UpdateRecord only for a newer version that has a package for this target. download_update
 * fetches the package body, install_update verifies it with the stored key before
 * replace_executable writes it, and restart_app passes the executable to the configured restart
 * function.
 */
#include "update/update_service.h"

#include "update/installer.h"
#include "update/manifest.h"

namespace lumara {

namespace {

bool is_success(long status) {
  return status >= 200 && status <= 299;
}

std::string in_backquotes(const std::string& text) {
  return "`" + text + "`";
}

// The search resumes past the inserted text, so a replacement is never scanned again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// Chosen when compiling; any other processor stops the build.
std::string this_build_target() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
#error "no update target is defined for this processor"
#endif
}

// Checks run in this order and the first failing one is reported; an unreadable key or version
// fails here rather than at the first query.
std::expected<UpdateService, std::string> UpdateService::create(UpdateServiceConfig config) {
  if (config.endpoints.empty()) return std::unexpected(std::string("no update endpoint"));
  if (!config.fetch) return std::unexpected(std::string("no network access for updates"));
  if (config.executable.empty()) return std::unexpected(std::string("no program file to update"));
  auto key = parse_minisign_public_key(config.pubkey);
  if (!key) return std::unexpected(key.error());
  auto current = parse_semver(config.current_version);
  if (!current) return std::unexpected(current.error());
  return UpdateService(std::move(config), *key, std::move(*current));
}

// The target is split at its first "-": "linux-x86_64" fills {{target}} with "linux" and {{arch}}
// with "x86_64"; with no dash {{target}} gets the whole target and {{arch}} is empty.
std::string UpdateService::fill_placeholders(std::string url) const {
  const size_t dash = config_.target.find('-');
  replace_all(url, "{{current_version}}", config_.current_version);
  replace_all(url, "{{target}}", config_.target.substr(0, dash));
  replace_all(url, "{{arch}}",
              dash == std::string::npos ? std::string() : config_.target.substr(dash + 1));
  return url;
}

// Only the last failure is kept; create refuses an empty endpoint list, so the starting message is
// always replaced when every endpoint fails.
std::expected<std::optional<UpdateRecord>, std::string> UpdateService::query_update() const {
  std::string last_error = "no update endpoint answered";
  std::optional<FetchReply> answer;
  for (const std::string& endpoint : config_.endpoints) {
    FetchRequest request{fill_placeholders(endpoint),
                         {{"Accept", "application/json"},
                          {"User-Agent", "lumara-updater/" + config_.current_version}}};
    auto reply = config_.fetch(request);
    if (!reply) {
      last_error = in_backquotes(reply.error());
    } else if (!is_success(reply->status)) {
      last_error =
          in_backquotes("Update endpoint answered with status: " + http_status_text(reply->status));
    } else {
      answer = std::move(*reply);
      break;
    }
  }
  if (!answer) return std::unexpected(last_error);

  // The loop has ended, so a manifest that cannot be read is not retried at another endpoint.
  auto manifest = parse_update_manifest(answer->body);
  if (!manifest) return std::unexpected(manifest.error());
  // An equal version offers nothing; build data is ignored, so 1.2.3+a equals 1.2.3.
  if (compare_semver(manifest->semver, current_) <= 0) return std::optional<UpdateRecord>();
  // Looked up only for a newer version, so an older manifest without this target is not an error.
  auto package = package_for_target(*manifest, config_.target);
  if (!package) return std::unexpected(package.error());
  return UpdateRecord{manifest->version, config_.current_version,
                      manifest->notes,   manifest->pub_date,
                      package->url,      package->signature};
}

std::expected<std::string, std::string> UpdateService::download_update(
    const UpdateRecord& update) const {
  // FetchKind::Package tells the fetch function that a package, not a manifest, is asked for.
  FetchRequest request{update.download_url,
                       {{"Accept", "application/octet-stream"},
                        {"User-Agent", "lumara-updater/" + config_.current_version}},
                       FetchKind::Package};
  auto reply = config_.fetch(request);
  if (!reply) return std::unexpected(in_backquotes(reply.error()));
  if (!is_success(reply->status)) {
    return std::unexpected(
        in_backquotes("Download request failed with status: " + http_status_text(reply->status)));
  }
  return std::move(reply->body);
}

std::expected<void, std::string> UpdateService::install_update(std::string_view package,
                                                               const UpdateRecord& update) const {
  // The signature is read only at install time, so a malformed one surfaces as an install failure.
  auto signature = parse_minisign_signature(update.signature);
  if (!signature) return std::unexpected(signature.error());
  if (auto verified = verify_minisign(key_, *signature, package); !verified) {
    return std::unexpected(verified.error());
  }
  // Reached only when verification succeeded; the executable is untouched otherwise.
  return replace_executable(config_.executable, package);
}

std::string UpdateService::restart_app() const {
  // An empty restart function yields this reason instead of a call.
  if (!config_.restart) return "no way to restart the program";
  return config_.restart(config_.executable);
}

}  // namespace lumara
