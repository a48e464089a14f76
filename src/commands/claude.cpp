#include "commands/claude.h"

#include "commands/api_key.h"
#include "json_read.h"
#include "net/http_client.h"
#include "net/http_failure_text.h"
#include "platform/secret_store.h"

namespace lumara {

namespace {

// Owns the key for the length of one call and wipes it on the way out.
struct KeyHolder {
  std::string key;
  HttpRequest request;
  ~KeyHolder() {
    wipe_secret(key);
    for (auto& header : request.headers) wipe_secret(header.value);
  }
};

}  // namespace

std::expected<nlohmann::json, std::string> claude(const nlohmann::json& body,
                                                  std::string_view api_base,
                                                  const TransferLimits& limits) {
  const auto entry = open_api_key_entry();
  if (!entry) return std::unexpected(entry.error());
  auto secret = read_credential(*entry);
  if (!secret) return std::unexpected(std::string(kNoApiKeyText));

  KeyHolder call;
  call.key = std::move(*secret);

  auto client = HttpClient::create();
  if (!client) return std::unexpected(client.error());
  call.request = build_http_request(HttpMethod::Post, std::string(api_base) + "/v1/messages");
  add_header(call.request, "x-api-key", call.key);
  add_header(call.request, "anthropic-version", "2023-06-01");
  add_header(call.request, "content-type", "application/json");
  call.request.limits = limits;
  // nlohmann::json keeps object members in a std::map: ascending byte order of the keys.
  set_json_body(call.request, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));

  auto response = client->send(call.request);
  if (!response) return std::unexpected(http_failure_text(kAiService, response.error()));
  // Any JSON reply is the page's to read, an error status included: it carries the provider's
  // own message.
  auto reply = read_json(response->body);
  if (!reply) {
    return std::unexpected(unexpected_reply_text(kAiService, response->status,
                                                 "error decoding response body: " + reply.error()));
  }
  return std::move(*reply);
}

}  // namespace lumara
