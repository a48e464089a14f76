/*
 * Turns the program's HTTP client into the update service's fetch callback.
 */
#include "update/http_fetch.h"

#include "net/http_client.h"
#include "net/http_failure_text.h"

namespace lumara {

UpdateFetch http_update_fetch(UpdateTransferLimits limits) {
  // The limits are captured by value. Package requests get the package limits, and any other kind
  // gets the manifest limits.
  return [limits](const FetchRequest& fetch) -> std::expected<FetchReply, std::string> {
    auto client = HttpClient::create();
    if (!client) return std::unexpected(client.error());
    HttpRequest request = build_http_request(HttpMethod::Get, fetch.url);
    for (const auto& [name, value] : fetch.headers) add_header(request, name, value);
    request.follow_redirects = true;
    request.limits = fetch.kind == FetchKind::Package ? limits.package : limits.manifest;
    auto response = client->send(request);
    if (!response) return std::unexpected(http_failure_text(kUpdateService, response.error()));
    // The status goes back with the body for the service to judge. A failed send becomes an error
    // text naming the update server.
    return FetchReply{response->status, std::move(response->body)};
  };
}

}  // namespace lumara
