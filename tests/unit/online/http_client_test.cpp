/*
 * Exercises the HTTP client against a loopback server that records every request it receives and
 * answers with a canned reply, and checks the form-encoding and query helpers on their own. Each
 * client test builds a request with build_http_request, adds headers, a body or transfer limits,
 * sends it through the local send helper, then compares the response or the typed error with what
 * the server recorded. The failure tests cover refused connections, dropped and cut replies,
 * stalls, deadlines, size limits and header values the client refuses before anything reaches the
 * server. Each server lives only within its test's scope, so its recorded requests belong to that
 * test alone.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "loopback_http_server.h"

namespace lumara {
namespace {

using testing_support::CannedReply;
using testing_support::Drop;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;

// An address where nothing listens: a port taken and released again.
std::string refused_base() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zero-initialised, so sin_port is 0 and bind lets the system choose a free port.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // getsockname reads back the chosen port; since listen is never called and the socket is closed,
  // a connect to that port is refused.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // ntohs turns the port from network byte order into a host number before it is printed.
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// Creates a fresh client for every call and folds a creation failure into an HttpError of kind
// Request, so tests only handle one error type.
std::expected<HttpResponse, HttpError> send(const HttpRequest& request) {
  auto client = HttpClient::create();
  if (!client) return std::unexpected(HttpError{HttpFailure::Request, client.error()});
  return client->send(request);
}

// Our own headers, in the order they arrived (the client's defaults left out).
std::vector<std::string> names_among(const RecordedRequest& r, std::vector<std::string> ours) {
  // Keeps the order in which headers arrived, not the order of ours, so comparing against ours
  // checks ordering; names match exactly, case included. Example: arrived Host, Zeta, Accept,
  // Alpha, Mid gives Zeta, Alpha, Mid.
  std::vector<std::string> seen;
  for (const auto& name : r.header_names()) {
    if (std::find(ours.begin(), ours.end(), name) != ours.end()) seen.push_back(name);
  }
  return seen;
}

struct EncodeCase {
  std::string input;
  std::string expected;
};

class FormUrlencode : public testing::TestWithParam<EncodeCase> {};

TEST_P(FormUrlencode, FollowsTheFormSerializer) {
  EXPECT_EQ(form_urlencode(GetParam().input), GetParam().expected);
}

// Spaces become '+', and "*-._" stays as it is; every other byte, '~' and the other punctuation
// included, becomes %XX in upper-case hex. Multi-byte text is encoded byte by byte, and so are
// control characters and DEL.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormUrlencode,
    testing::Values(EncodeCase{"", ""}, EncodeCase{"abc XYZ 019", "abc+XYZ+019"},
                    EncodeCase{"*-._", "*-._"}, EncodeCase{"~!'()", "%7E%21%27%28%29"},
                    EncodeCase{"a+b&c=d/e?f#g%", "a%2Bb%26c%3Dd%2Fe%3Ff%23g%25"},
                    EncodeCase{"صلاة الفجر",
                               "%D8%B5%D9%84%D8%A7%D8%A9+%D8%A7%D9%84%D9%81%D8%AC%D8%B1"},
                    EncodeCase{"\n\t\x7F", "%0A%09%7F"}));

TEST(AddQueryParams, AppendsPairsInOrder) {
  HttpRequest request = build_http_request(HttpMethod::Get, "https://example.test/p");
  // Pairs keep their given order; the first is joined with '?' and the rest with '&', and each
  // value is form-encoded, so "a b" becomes "a+b".
  add_query_params(request, {{"skey", "a b"}, {"specialist", "true"}});
  EXPECT_EQ(request.url, "https://example.test/p?skey=a+b&specialist=true");
  // A second call sees the existing '?' and continues with '&'; an empty value still yields "x=".
  add_query_params(request, {{"x", ""}});
  EXPECT_EQ(request.url, "https://example.test/p?skey=a+b&specialist=true&x=");
}

TEST(HttpClient, GetSendsHeadersInOrderAndReadsTheWholeBody) {
  // A 300000-byte body checks that the client keeps reading until the whole reply is in, not just
  // the first piece.
  const std::string big(300000, 'x');
  LoopbackHttpServer server(
      [&](const RecordedRequest&) { return CannedReply(200, "text/plain", big); });
  HttpRequest request = build_http_request(HttpMethod::Get, server.base_url() + "/a/b?q=1");
  // Added out of alphabetical order, so a client that sorted its headers would fail the order
  // check; the values carry a space and a non-ASCII byte through unchanged.
  add_header(request, "Zeta", "1");
  add_header(request, "Alpha", "two words");
  add_header(request, "Mid", "ü");
  const auto response = send(request);
  ASSERT_TRUE(response.has_value()) << response.error().detail;
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, big);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/a/b?q=1");
  EXPECT_EQ(names_among(requests[0], {"Zeta", "Alpha", "Mid"}),
            (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
  EXPECT_EQ(requests[0].header_values("Alpha"), std::vector<std::string>{"two words"});
  EXPECT_EQ(requests[0].header_values("Mid"), std::vector<std::string>{"ü"});
  // No user agent of our own, no 100-continue round trip.
  EXPECT_TRUE(requests[0].header_values("User-Agent").empty());
  EXPECT_TRUE(requests[0].header_values("Expect").empty());
}

TEST(HttpClient, PostSendsTheBodyBytesAndOneContentType) {
  const std::string body = std::string("{\"a\":\"\xD8\xB3\"}") + std::string(5000, ' ');
  LoopbackHttpServer server([](const RecordedRequest&) { return CannedReply(200, "x/y", "ok"); });
  HttpRequest request = build_http_request(HttpMethod::Post, server.base_url() + "/v1/messages");
  add_header(request, "content-type", "application/json");
  set_json_body(request, body);
  const auto response = send(request);
  ASSERT_TRUE(response.has_value()) << response.error().detail;
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, body);
  // Exactly one value is required: the header added by hand and set_json_body together must not
  // produce a second content-type.
  EXPECT_EQ(requests[0].header_values("content-type"),
            std::vector<std::string>{"application/json"});
  EXPECT_TRUE(requests[0].header_values("Expect").empty());
}

TEST(HttpClient, ReportsAnyStatusWithItsBodyBytes) {
  // The length constructor keeps the leading NUL byte, which a plain C-string constructor would
  // stop at.
  const std::string bytes("\x00\xFF\xFEnot text", 11);
  // Every status, error codes included, comes back as a response with its body, not as an
  // HttpError.
  for (const int status : {200, 401, 429, 500}) {
    LoopbackHttpServer server([&](const RecordedRequest&) {
      return CannedReply(status, "application/octet-stream", bytes);
    });
    const auto response = send(build_http_request(HttpMethod::Get, server.base_url() + "/"));
    ASSERT_TRUE(response.has_value()) << response.error().detail;
    EXPECT_EQ(response->status, status);
    EXPECT_EQ(response->body, bytes);
  }
}

TEST(HttpClient, SendsAnEmptyHeaderValue) {
  LoopbackHttpServer server([](const RecordedRequest&) { return CannedReply(); });
  HttpRequest request = build_http_request(HttpMethod::Post, server.base_url() + "/");
  // An empty value must still be sent as a header, in its place among ours, not dropped.
  add_header(request, "x-api-key", "");
  add_header(request, "anthropic-version", "2023-06-01");
  ASSERT_TRUE(send(request).has_value());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header_values("x-api-key"), std::vector<std::string>{""});
  EXPECT_EQ(names_among(requests[0], {"x-api-key", "anthropic-version"}),
            (std::vector<std::string>{"x-api-key", "anthropic-version"}));
}

TEST(HttpClient, RefusesHeaderValuesThatWouldBreakTheRequest) {
  LoopbackHttpServer server([](const RecordedRequest&) { return CannedReply(); });
  // CR LF, a lone LF, a lone CR, a NUL (kept by the length constructor) and DEL are each refused
  // as a Request failure.
  for (const std::string& value :
       {std::string("sk\r\nX-Injected: 1"), std::string("sk\nabc"), std::string("sk\rabc"),
        std::string("sk\0abc", 6), std::string("sk\x7F")}) {
    HttpRequest request = build_http_request(HttpMethod::Post, server.base_url() + "/");
    add_header(request, "x-api-key", value);
    const auto response = send(request);
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().kind, HttpFailure::Request);
    const std::string& text = response.error().detail;
    EXPECT_NE(text.find("x-api-key"), std::string::npos) << text;
    // The detail names the header but must never echo its value, checked by looking for the "sk"
    // prefix.
    EXPECT_EQ(text.find("sk"), std::string::npos) << "the value leaked into the text";
  }
  HttpRequest bad_name = build_http_request(HttpMethod::Get, server.base_url() + "/");
  add_header(bad_name, "bad name", "v");
  EXPECT_FALSE(send(bad_name).has_value());
  // Neither the bad values nor the bad name produced any request at the server.
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, TransportFailuresAreTheClientsText) {
  // A refused connection is a Connect failure whose detail names the host it tried.
  const auto refused = send(build_http_request(HttpMethod::Get, refused_base() + "/"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, HttpFailure::Connect);
  EXPECT_NE(refused.error().detail.find("127.0.0.1"), std::string::npos) << refused.error().detail;

  // A connection closed before any reply, and one cut partway through a body, are both Transfer
  // failures; a partial body is never handed back as a success.
  LoopbackHttpServer dropping(
      [](const RecordedRequest&) { return CannedReply::dropped(Drop::BeforeReply); });
  const auto dropped = send(build_http_request(HttpMethod::Get, dropping.base_url() + "/"));
  ASSERT_FALSE(dropped.has_value());
  EXPECT_EQ(dropped.error().kind, HttpFailure::Transfer);
  EXPECT_FALSE(dropped.error().detail.empty());

  LoopbackHttpServer cut([](const RecordedRequest&) {
    auto reply = CannedReply(200, "application/json", "{\"partial\": true}");
    reply.drop = Drop::MidBody;
    return reply;
  });
  const auto partial = send(build_http_request(HttpMethod::Get, cut.base_url() + "/"));
  ASSERT_FALSE(partial.has_value());
  EXPECT_EQ(partial.error().kind, HttpFailure::Transfer);
  EXPECT_FALSE(partial.error().detail.empty());
}

// Holds replies back until released (or for half a minute at most, so a failed test still ends).
class Stall {
 public:
  CannedReply hold() {
    std::unique_lock lock(mutex_);
    // The predicate covers a release that happens before the wait begins; after 30 seconds the
    // reply is returned whether or not release was called.
    changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
    return CannedReply(200, "text/plain", "late");
  }
  // Sets the flag under the lock and wakes every waiter, so each held handler returns.
  void release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
};

TEST(HttpClient, StalledTransfersAreGivenUpWithTheClientsText) {
  Stall stall;
  LoopbackHttpServer silent([&](const RecordedRequest&) { return stall.hold(); });
  LoopbackHttpServer dripping([](const RecordedRequest&) {
    CannedReply reply(200, "text/plain", std::string(1000, 'x'));
    reply.drip_every = std::chrono::milliseconds(200);
    return reply;
  });
  // Positional order matches the designated fields used below: a 5 second connect timeout, then
  // giving up after one second below 100 bytes a second.
  const TransferLimits limits{std::chrono::seconds(5), 100, std::chrono::seconds(1)};
  // The silent server sends nothing, and the dripping one sends far below 100 bytes a second; both
  // must end as TimedOut with the same low-speed text.
  for (const auto* server : {&silent, &dripping}) {
    HttpRequest request = build_http_request(HttpMethod::Get, server->base_url() + "/");
    request.limits = limits;
    const auto given_up = send(request);
    ASSERT_FALSE(given_up.has_value());
    EXPECT_EQ(given_up.error().kind, HttpFailure::TimedOut);
    EXPECT_TRUE(given_up.error().detail.starts_with(
        "Operation too slow. Less than 100 bytes/sec transferred"))
        << given_up.error().detail;
  }
  // Released only after the loop, so the silent server's handler returns at once here; if an
  // assertion aborts the test first, the 30 second bound in hold still ends it.
  stall.release();
}

CannedReply dripping(std::size_t bytes) {
  // 200 bytes a second: twice what the stall test asks for, so only a deadline ends it.
  CannedReply reply(200, "text/plain", std::string(bytes, 'd'));
  reply.drip_every = std::chrono::milliseconds(5);
  return reply;
}

TEST(HttpClient, ADeadlineEndsATransferThatDripsAboveTheStallRate) {
  // 100000 bytes at 200 a second would take about 500 seconds; the rate stays above the 100-byte
  // floor, so only the 1500 ms deadline can stop it.
  LoopbackHttpServer server([](const RecordedRequest&) { return dripping(100000); });
  HttpRequest request = build_http_request(HttpMethod::Get, server.base_url() + "/");
  request.limits = {.connect_timeout = std::chrono::seconds(5),
                    .low_speed_bytes = 100,
                    .low_speed_time = std::chrono::minutes(1),
                    .deadline = std::chrono::milliseconds(1500)};
  const auto started = std::chrono::steady_clock::now();
  const auto given_up = send(request);
  ASSERT_FALSE(given_up.has_value());
  EXPECT_EQ(given_up.error().kind, HttpFailure::TimedOut);
  // The deadline's own text, with the duration written in milliseconds.
  EXPECT_EQ(given_up.error().detail, "no complete reply within 1500 ms");
  // Far below the stall limit's minute: the deadline ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST(HttpClient, ADeclaredLengthExtendsTheDeadline) {
  // 400 bytes at 200 a second: about two seconds, past a deadline of one second alone but
  // within one second plus a second for every 50 bytes declared.
  LoopbackHttpServer server([](const RecordedRequest&) { return dripping(400); });
  HttpRequest request = build_http_request(HttpMethod::Get, server.base_url() + "/");
  // The allowance is the deadline plus one second for every 50 declared bytes: 1 + 400 / 50 = 9
  // seconds, well past the roughly 2 seconds the drip needs.
  request.limits = {.deadline = std::chrono::seconds(1), .deadline_bytes_per_second = 50};
  const auto whole = send(request);
  ASSERT_TRUE(whole.has_value()) << whole.error().detail;
  EXPECT_EQ(whole->body, std::string(400, 'd'));

  // With no per-byte allowance only the one second remains, which the 2 second drip overruns.
  request.limits.deadline_bytes_per_second = 0;
  const auto cut = send(request);
  ASSERT_FALSE(cut.has_value());
  EXPECT_EQ(cut.error().kind, HttpFailure::TimedOut);
}

TEST(HttpClient, RepliesLargerThanTheLimitAreRefused) {
  constexpr std::size_t kLimit = 1024 * 1024;
  struct Case {
    const char* name;
    CannedReply reply;
    bool taken;
  };
  const CannedReply endless = CannedReply::without_end("application/octet-stream");
  // Exactly 1 MiB is accepted, one byte more is refused, and so is a reply with no length that
  // never ends; the 60 second deadline is long enough that the size limit, not time, ends the last
  // case.
  const Case cases[] = {
      {"exactly the limit", CannedReply(200, "text/plain", std::string(kLimit, 'a')), true},
      {"declared one byte more", CannedReply(200, "text/plain", std::string(kLimit + 1, 'a')),
       false},
      {"no length, never ending", endless, false},
  };
  for (const Case& c : cases) {
    LoopbackHttpServer server([&](const RecordedRequest&) { return c.reply; });
    HttpRequest request = build_http_request(HttpMethod::Get, server.base_url() + "/");
    request.limits = {.deadline = std::chrono::seconds(60), .max_body_bytes = kLimit};
    const auto response = send(request);
    if (c.taken) {
      ASSERT_TRUE(response.has_value()) << c.name << ": " << response.error().detail;
      EXPECT_EQ(response->body.size(), kLimit) << c.name;
    } else {
      ASSERT_FALSE(response.has_value()) << c.name;
      EXPECT_EQ(response.error().kind, HttpFailure::TooLarge) << c.name;
      // The limit appears in the same wording that format_byte_size produces.
      EXPECT_EQ(response.error().detail, "the reply is larger than 1 MiB") << c.name;
    }
  }
}

TEST(HttpClient, FollowsRedirectsOnlyWhenAsked) {
  LoopbackHttpServer target(
      [](const RecordedRequest&) { return CannedReply(200, "text/plain", "moved here"); });
  LoopbackHttpServer origin([&](const RecordedRequest&) {
    return CannedReply(302, "text/plain", "").with_header("Location", target.base_url() + "/new");
  });
  HttpRequest request = build_http_request(HttpMethod::Get, origin.base_url() + "/old");
  // By default the 302 comes back as it is, and the target never sees a request, so the key goes
  // nowhere but the origin.
  add_header(request, "x-api-key", "secret");
  const auto kept = send(request);
  ASSERT_TRUE(kept.has_value()) << kept.error().detail;
  EXPECT_EQ(kept->status, 302);
  EXPECT_TRUE(target.requests().empty()) << "the key travelled to another host";

  // With following turned on, the client goes to the Location URL and returns the target's reply.
  request.follow_redirects = true;
  const auto followed = send(request);
  ASSERT_TRUE(followed.has_value()) << followed.error().detail;
  EXPECT_EQ(followed->status, 200);
  EXPECT_EQ(followed->body, "moved here");
}

}  // namespace
}  // namespace lumara
