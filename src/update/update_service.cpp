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

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

const char* reason_phrase(long status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return nullptr;
  }
}

}  // namespace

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

std::string http_status_text(long status) {
  const char* reason = reason_phrase(status);
  return reason == nullptr ? std::to_string(status) : std::to_string(status) + " " + reason;
}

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

std::string UpdateService::fill_placeholders(std::string url) const {
  const size_t dash = config_.target.find('-');
  replace_all(url, "{{current_version}}", config_.current_version);
  replace_all(url, "{{target}}", config_.target.substr(0, dash));
  replace_all(url, "{{arch}}",
              dash == std::string::npos ? std::string() : config_.target.substr(dash + 1));
  return url;
}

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

  auto manifest = parse_update_manifest(answer->body);
  if (!manifest) return std::unexpected(manifest.error());
  if (compare_semver(manifest->semver, current_) <= 0) return std::optional<UpdateRecord>();
  auto package = package_for_target(*manifest, config_.target);
  if (!package) return std::unexpected(package.error());
  return UpdateRecord{manifest->version, config_.current_version,
                      manifest->notes,   manifest->pub_date,
                      package->url,      package->signature};
}

std::expected<std::string, std::string> UpdateService::download_update(
    const UpdateRecord& update) const {
  FetchRequest request{update.download_url,
                       {{"Accept", "application/octet-stream"},
                        {"User-Agent", "lumara-updater/" + config_.current_version}}};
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
  auto signature = parse_minisign_signature(update.signature);
  if (!signature) return std::unexpected(signature.error());
  if (auto verified = verify_minisign(key_, *signature, package); !verified) {
    return std::unexpected(verified.error());
  }
  return replace_executable(config_.executable, package);
}

std::string UpdateService::restart_app() const {
  if (!config_.restart) return "no way to restart the program";
  return config_.restart(config_.executable);
}

}  // namespace lumara
