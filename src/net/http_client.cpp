#include "net/http_client.h"

#include <curl/curl.h>
#include <string.h>

#include <mutex>

namespace lumara {

struct HttpClient::Handle {
  CURL* curl = nullptr;
};

void HttpClient::HandleFree::operator()(Handle* handle) const {
  if (handle->curl != nullptr) curl_easy_cleanup(handle->curl);
  delete handle;
}

namespace {

// curl's list of header lines, wiped before release because it may hold a key.
struct HeaderList {
  curl_slist* head = nullptr;
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() {
    for (curl_slist* item = head; item != nullptr; item = item->next) {
      explicit_bzero(item->data, strlen(item->data));
    }
    curl_slist_free_all(head);
  }
  bool append(const std::string& line) {
    curl_slist* grown = curl_slist_append(head, line.c_str());
    if (grown == nullptr) return false;
    head = grown;
    return true;
  }
};

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool valid_header_name(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!is_token_char(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Visible ASCII, blanks, tabs and bytes from 0x80 up; control characters would break the request
// apart (or smuggle extra header lines into it).
bool valid_header_value(std::string_view value) {
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

size_t collect_body(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

std::string curl_error_text(CURLcode code, const char* buffer) {
  if (buffer[0] != '\0') return buffer;
  return curl_easy_strerror(code);
}

}  // namespace

std::string form_urlencode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '*' ||
        c == '-' || c == '.' || c == '_') {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

HttpRequest build_http_request(HttpMethod method, std::string url) {
  HttpRequest request;
  request.method = method;
  request.url = std::move(url);
  return request;
}

void add_query_params(HttpRequest& request,
                      const std::vector<std::pair<std::string_view, std::string_view>>& pairs) {
  for (const auto& [name, value] : pairs) {
    request.url += request.url.find('?') == std::string::npos ? '?' : '&';
    request.url += form_urlencode(name);
    request.url += '=';
    request.url += form_urlencode(value);
  }
}

void add_header(HttpRequest& request, std::string name, std::string value) {
  request.headers.push_back({std::move(name), std::move(value)});
}

void set_json_body(HttpRequest& request, std::string json_text) {
  request.body = std::move(json_text);
}

std::expected<HttpClient, std::string> HttpClient::create() {
  static std::once_flag global_init;
  static CURLcode init_code = CURLE_OK;
  std::call_once(global_init, [] { init_code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (init_code != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(init_code)));
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return std::unexpected(std::string("HTTP client could not be created"));
  return HttpClient(new Handle{curl});
}

std::expected<HttpResponse, std::string> HttpClient::send(const HttpRequest& request) {
  CURL* curl = handle_->curl;
  char error_buffer[CURL_ERROR_SIZE] = {};
  HttpResponse response;

  HeaderList headers;
  for (const HttpHeader& header : request.headers) {
    if (!valid_header_name(header.name)) {
      return std::unexpected("builder error: invalid HTTP header name \"" + header.name + "\"");
    }
    // The value is not repeated in the text: it may be a key.
    if (!valid_header_value(header.value)) {
      return std::unexpected("builder error: invalid HTTP header value for \"" + header.name +
                             "\"");
    }
    // "Name;" is curl's form for a header sent with an empty value ("Name:" would drop it).
    const std::string line =
        header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    if (!headers.append(line)) return std::unexpected(std::string("out of memory"));
  }
  // No "Expect: 100-continue" round trip before a body.
  if (!headers.append("Expect:")) return std::unexpected(std::string("out of memory"));

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name lookups
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.head);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (request.follow_redirects) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  const TransferLimits& limits = request.limits;
  if (limits.connect_timeout.count() > 0) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(limits.connect_timeout.count()));
  }
  if (limits.low_speed_bytes > 0 && limits.low_speed_time.count() > 0) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(limits.low_speed_time.count()));
  }
  if (request.method == HttpMethod::Post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }

  const CURLcode code = curl_easy_perform(curl);
  // The list dies with this call; the handle must not point at it afterwards.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  if (code != CURLE_OK) return std::unexpected(curl_error_text(code, error_buffer));
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace lumara
