// HTTP client on libcurl: one fresh handle per call (no connection shared between calls), TLS
// verification on, the whole reply body as bytes. Failures are the client's own error texts.
// No deadline on the whole call: a large or slow reply may take as long as it keeps arriving,
// but each request states how long connecting may take and when a transfer counts as stalled.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumara {

enum class HttpMethod { Get, Post };

struct HttpHeader {
  std::string name;
  std::string value;
};

// When a transfer is given up, with the client's own error text: connecting (name lookup, TCP
// and TLS) must be done within `connect_timeout`; once connected, a transfer during which fewer
// than `low_speed_bytes` a second move for `low_speed_time` on end is dead (a server that
// accepts and never answers, or drips a byte now and then). Zero leaves a limit off.
struct TransferLimits {
  std::chrono::milliseconds connect_timeout{0};
  long low_speed_bytes = 0;
  std::chrono::seconds low_speed_time{0};
};

// Below this many bytes a second, a transfer is "almost nothing arriving".
inline constexpr long kStalledBytesPerSecond = 100;

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;                  // absolute, query included
  std::vector<HttpHeader> headers;  // sent in this order
  std::string body;                 // sent with Post only
  // Off by default: a redirect would carry the request's headers (keys included) to another host.
  bool follow_redirects = false;
  TransferLimits limits;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// The application/x-www-form-urlencoded serializer: ASCII letters, digits and "*-._" stay, a
// space becomes "+", every other byte is percent-encoded in upper case.
std::string form_urlencode(std::string_view text);

HttpRequest build_http_request(HttpMethod method, std::string url);

// Appends name=value pairs, form-urlencoded, in the given order.
void add_query_params(HttpRequest& request,
                      const std::vector<std::pair<std::string_view, std::string_view>>& pairs);

void add_header(HttpRequest& request, std::string name, std::string value);

// Sets the body to JSON text; the content type is the caller's header.
void set_json_body(HttpRequest& request, std::string json_text);

class HttpClient {
 public:
  // A client for one call.
  static std::expected<HttpClient, std::string> create();

  // Sends the request and reads the whole reply. The status is reported, never judged.
  std::expected<HttpResponse, std::string> send(const HttpRequest& request);

 private:
  struct Handle;
  struct HandleFree {
    void operator()(Handle* handle) const;
  };
  explicit HttpClient(Handle* handle) : handle_(handle) {}
  std::unique_ptr<Handle, HandleFree> handle_;
};

}  // namespace lumara
