// HTTP client on libcurl: one fresh handle per call (no connection shared between calls), TLS
// verification on, no time-out of its own, the whole reply body as bytes. Failures are the
// client's own error texts.
#pragma once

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

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;                  // absolute, query included
  std::vector<HttpHeader> headers;  // sent in this order
  std::string body;                 // sent with Post only
  // Off by default: a redirect would carry the request's headers (keys included) to another host.
  bool follow_redirects = false;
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
