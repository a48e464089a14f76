/*
 * Sends one HTTP GET or POST through a libcurl easy handle and collects the whole reply body in
 * memory. The free functions build an HttpRequest: a URL with a form-encoded query, headers and a
 * JSON body. HttpClient::create initializes libcurl once per process and makes a handle. send
 * checks the headers, turns the request's TransferLimits into curl options and callbacks, performs
 * the transfer and maps the outcome to an HttpResponse or an HttpError. A Transfer record on
 * send's stack is shared with the write and progress callbacks; they set its flags, and send reads
 * those flags afterwards to choose the error kind.
 */
#include "net/http_client.h"

#include <curl/curl.h>
#include <string.h>

#include <algorithm>
#include <mutex>

#include "net/http_failure_text.h"

namespace lumara {

// Owns the easy handle. The unique_ptr with HandleFree releases it once, when the HttpClient that
// holds it is destroyed.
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
      // Each line is zeroed in place with explicit_bzero, which is not dropped as a dead store,
      // before curl frees the list.
      explicit_bzero(item->data, strlen(item->data));
    }
    curl_slist_free_all(head);
  }
  bool append(const std::string& line) {
    // On failure curl_slist_append returns null and leaves the old list intact. head is kept, so
    // the destructor still wipes and frees it.
    curl_slist* grown = curl_slist_append(head, line.c_str());
    if (grown == nullptr) return false;
    head = grown;
    return true;
  }
};

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // OR-ing 0x20 maps ASCII upper case onto lower case, so one range test covers both. For example,
  // 'Q' (0x51) becomes 'q' (0x71), while '@' (0x40) becomes 0x60 and fails.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  // The remaining token characters. Space, colon and any byte from 0x80 up fail here.
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool valid_header_name(std::string_view name) {
  // An empty name is refused, because a header line needs at least one name character.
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
    // Tab is the only control byte accepted. CR, LF and NUL are refused, so a value cannot end its
    // line early.
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

// One call's body and the limits it is held to.
struct Transfer {
  std::string* body = nullptr;
  std::size_t max_body = 0;
  std::chrono::steady_clock::time_point start;
  std::chrono::milliseconds deadline{0};
  std::size_t bytes_per_second = 0;
  bool too_large = false;
  bool past_deadline = false;
  std::chrono::milliseconds allowed{0};  // the deadline that passed
};

size_t collect_body(char* data, size_t size, size_t count, void* target) {
  auto& transfer = *static_cast<Transfer*>(target);
  const size_t bytes = size * count;
  // The subtraction cannot wrap, because the body never grows past max_body. For example, with a
  // limit of 1000, 900 bytes held and a 200-byte chunk: 200 > 100, so too_large is set and 0 is
  // returned.
  if (transfer.max_body > 0 && bytes > transfer.max_body - transfer.body->size()) {
    transfer.too_large = true;
    return 0;  // anything short of `bytes` ends the transfer
  }
  transfer.body->append(data, bytes);
  return bytes;
}

// The time the whole call may take: the deadline, and for a large reply one more second per
// `bytes_per_second` of what it declares or has sent, counted up to the size limit only.
std::chrono::milliseconds allowed_time(const Transfer& transfer, curl_off_t declared,
                                       curl_off_t received) {
  std::chrono::milliseconds allowed = transfer.deadline;
  if (transfer.bytes_per_second > 0) {
    // The larger of the declared and received counts is taken, and a negative count is clamped to
    // 0.
    auto bytes = static_cast<std::size_t>(std::max<curl_off_t>({declared, received, 0}));
    if (transfer.max_body > 0) bytes = std::min(bytes, transfer.max_body);
    // Integer division drops partial seconds. For example, with a deadline of 30 s, 2,000,000
    // bytes declared, a rate of 100,000 bytes a second and a limit of 1,000,000, bytes is capped
    // at 1,000,000, giving 30 s + 10 s = 40 s.
    allowed += std::chrono::seconds(bytes / transfer.bytes_per_second);
  }
  return allowed;
}

// Called by the client about once a second at the least, also while nothing arrives.
int check_deadline(void* data, curl_off_t download_total, curl_off_t download_now, curl_off_t,
                   curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(data);
  // With no deadline set, returning 0 lets the transfer go on.
  if (transfer.deadline.count() <= 0) return 0;
  const auto allowed = allowed_time(transfer, download_total, download_now);
  // Time counts from transfer.start, set just before the transfer, so connecting counts toward the
  // deadline.
  if (std::chrono::steady_clock::now() - transfer.start < allowed) return 0;
  transfer.past_deadline = true;
  transfer.allowed = allowed;
  // A non-zero return makes curl abort the transfer. send then sees past_deadline and reports
  // TimedOut with the allowed time.
  return 1;
}

std::string curl_error_text(CURLcode code, const char* buffer) {
  // curl's detailed message is used when it wrote one into the buffer. Otherwise the generic text
  // for the code is used.
  if (buffer[0] != '\0') return buffer;
  return curl_easy_strerror(code);
}

HttpFailure failure_kind(CURLcode code) {
  // Name lookup, connect and TLS failures all count as Connect. Codes not listed fall to Transfer.
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return HttpFailure::Connect;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::TimedOut;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpFailure::TooLarge;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpFailure::Request;
    default:
      return HttpFailure::Transfer;
  }
}

}  // namespace

std::string form_urlencode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // In the worst case every byte becomes three characters, so one reserve is enough. For example,
  // "a b/" becomes "a+b%2F".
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
      // The high nibble is written first, then the low one.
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
    // The separator depends on whether the URL already holds a '?'. For example, "x?a=1" plus (b,
    // 2) gives "x?a=1&b=2".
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
  // call_once runs the global init exactly once, even with concurrent first callers. Later callers
  // read the stored code, so a failed init keeps failing.
  std::call_once(global_init, [] { init_code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (init_code != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(init_code)));
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return std::unexpected(std::string("HTTP client could not be created"));
  // The new client takes ownership of the handle.
  return HttpClient(new Handle{curl});
}

std::expected<HttpResponse, HttpError> HttpClient::send(const HttpRequest& request) {
  CURL* curl = handle_->curl;
  char error_buffer[CURL_ERROR_SIZE] = {};
  HttpResponse response;
  // Builds a Request-kind failure for anything refused before the transfer starts.
  const auto refused = [](std::string detail) {
    return std::unexpected(HttpError{HttpFailure::Request, std::move(detail)});
  };

  // The list lives in this frame for the whole transfer. The handle points at it until it is unset
  // after the transfer.
  HeaderList headers;
  for (const HttpHeader& header : request.headers) {
    if (!valid_header_name(header.name)) {
      return refused("builder error: invalid HTTP header name \"" + header.name + "\"");
    }
    // The value is not repeated in the text: it may be a key.
    if (!valid_header_value(header.value)) {
      return refused("builder error: invalid HTTP header value for \"" + header.name + "\"");
    }
    // "Name;" is curl's form for a header sent with an empty value ("Name:" would drop it).
    const std::string line =
        header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    // On a failed append, the lines added so far stay in the list and are wiped by its destructor.
    if (!headers.append(line)) return refused("out of memory");
  }
  // No "Expect: 100-continue" round trip before a body.
  if (!headers.append("Expect:")) return refused("out of memory");

  const TransferLimits& limits = request.limits;
  // Shared with collect_body and check_deadline through the data pointers set below, so it must
  // outlive curl_easy_perform.
  Transfer transfer;
  transfer.body = &response.body;
  transfer.max_body = limits.max_body_bytes;
  transfer.deadline = limits.deadline;
  transfer.bytes_per_second = limits.deadline_bytes_per_second;

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // Only http and https are allowed. A URL with another scheme fails with
  // CURLE_UNSUPPORTED_PROTOCOL, which maps to Request.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name lookups
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.head);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // The peer certificate is verified, and the value 2 below requires the host name to match it.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (request.follow_redirects) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // At most ten hops are followed, and each redirect must also stay on http or https.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  if (limits.connect_timeout.count() > 0) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(limits.connect_timeout.count()));
  }
  if (limits.low_speed_bytes > 0 && limits.low_speed_time.count() > 0) {
    // While the speed stays below this limit for that many seconds, curl ends the transfer with
    // CURLE_OPERATION_TIMEDOUT, which maps to TimedOut.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(limits.low_speed_time.count()));
  }
  if (limits.max_body_bytes > 0) {
    // A reply that declares a larger length is refused before its body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(limits.max_body_bytes));
  }
  if (limits.deadline.count() > 0) {
    // curl calls the progress callback only with NOPROGRESS off, so without a deadline it is never
    // called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, check_deadline);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  }
  if (request.method == HttpMethod::Post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // The body is not copied by curl, so request.body must stay unchanged until the transfer
    // returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }

  // Set last, so the deadline counts from the start of the transfer and not from setting options.
  transfer.start = std::chrono::steady_clock::now();
  // Blocks this thread until the reply is complete or a limit or failure ends it.
  const CURLcode code = curl_easy_perform(curl);
  // The list and the transfer die with this call; the handle must not point at them afterwards.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
  if (code != CURLE_OK) {
    // Whatever arrived is dropped at once: it may be large.
    std::string().swap(response.body);
    // The deadline check comes first. An abort from check_deadline yields curl's generic
    // aborted-by-callback code, and only this flag tells it apart.
    if (transfer.past_deadline) {
      return std::unexpected(HttpError{
          HttpFailure::TimedOut, "no complete reply within " + format_duration(transfer.allowed)});
    }
    // The reply is too large either when collect_body refused a chunk, which curl reports as a
    // write error, or when the declared length passed MAXFILESIZE.
    if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) {
      return std::unexpected(
          HttpError{HttpFailure::TooLarge,
                    "the reply is larger than " + format_byte_size(limits.max_body_bytes)});
    }
    return std::unexpected(HttpError{failure_kind(code), curl_error_text(code, error_buffer)});
  }
  // Only the transport decides success. For example, a 500 reply still returns a response with its
  // status and body.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace lumara
