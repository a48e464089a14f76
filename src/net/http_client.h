// HTTP client on libcurl: one fresh handle per call (no connection shared between calls), TLS
// verification on, the whole reply body as bytes. Each request states how long connecting may
// take, when a transfer counts as stalled, when the whole call must be over and how large a
// reply it takes, so that no server can hold a caller or fill its memory for good.
#pragma once

#include <chrono>
#include <cstddef>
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

// When a transfer is given up: connecting (name lookup, TCP and TLS) must be done within
// `connect_timeout`; once connected, a transfer during which fewer than `low_speed_bytes` a
// second move for `low_speed_time` on end is dead (a server that accepts and never answers).
// A server that drips just fast enough to pass that test is ended by `deadline`, the time the
// whole call may take; a reply that declares a length gets one more second for every
// `deadline_bytes_per_second` bytes declared (or received), so a large download at a slow but
// working speed still ends. A reply body larger than `max_body_bytes` is refused (at once when
// its declared length is larger). Zero leaves a limit off.
struct TransferLimits {
  std::chrono::milliseconds connect_timeout{0};
  long low_speed_bytes = 0;
  std::chrono::seconds low_speed_time{0};
  std::chrono::milliseconds deadline{0};
  std::size_t max_body_bytes = 0;
  std::size_t deadline_bytes_per_second = 0;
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

// Why a call brought no reply.
enum class HttpFailure {
  Request,   // the request itself could not be sent as asked (a header value that is not one)
  Connect,   // name lookup, connection or TLS failed: the service was not reached
  TimedOut,  // connecting took too long, the transfer stalled or the deadline passed
  TooLarge,  // the reply is larger than the request takes
  Transfer,  // the connection broke off, or another failure of the client
};

struct HttpError {
  HttpFailure kind = HttpFailure::Transfer;
  std::string detail;  // the client's own text, or what passed the request's limits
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
  std::expected<HttpResponse, HttpError> send(const HttpRequest& request);

 private:
  struct Handle;
  struct HandleFree {
    void operator()(Handle* handle) const;
  };
  explicit HttpClient(Handle* handle) : handle_(handle) {}
  std::unique_ptr<Handle, HandleFree> handle_;
};

}  // namespace lumara
