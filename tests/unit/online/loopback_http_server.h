// A small HTTP/1.1 server on 127.0.0.1 for tests: records every request exactly as it arrived
// (header order and spelling included) and answers what the test's handler says. Each connection
// is served on its own thread, so a handler may hold requests back to observe concurrency.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace lumara::testing_support {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query, as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The path without the query.
  std::string path() const;
  // The raw query (after "?"), or empty.
  std::string query() const;
  // Header names in the order they came.
  std::vector<std::string> header_names() const;
  // Every value sent under `name` (compared without case).
  std::vector<std::string> header_values(std::string_view name) const;
};

enum class Drop {
  None,
  BeforeReply,  // close the connection without answering
  MidBody,      // announce a longer body, send part of it, close
};

struct CannedReply {
  CannedReply() = default;
  CannedReply(int status_code, std::string type, std::string text)
      : status(status_code), content_type(std::move(type)), body(std::move(text)) {}
  static CannedReply dropped(Drop how) {
    CannedReply reply;
    reply.drop = how;
    return reply;
  }
  // A body of `bytes` blanks sent a byte every 5 ms (200 B/s: above the stall rate, far below a
  // real reply's pace).
  static CannedReply dripping(std::size_t bytes, std::string type = "application/json") {
    CannedReply reply(200, std::move(type), std::string(bytes, ' '));
    reply.drip_every = std::chrono::milliseconds(5);
    return reply;
  }
  // A reply that declares no length and never ends.
  static CannedReply without_end(std::string type = "application/json") {
    CannedReply reply(200, std::move(type), "");
    reply.endless = true;
    return reply;
  }
  CannedReply with_header(std::string name, std::string value) && {
    headers.emplace_back(std::move(name), std::move(value));
    return std::move(*this);
  }

  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // extra reply headers
  Drop drop = Drop::None;
  // When set, the body goes out one byte at a time, this long apart (until the client hangs up).
  std::chrono::milliseconds drip_every{0};
  // When set, no length is declared and the body (or blocks of "x" when it is empty) is sent
  // again and again until the client hangs up.
  bool endless = false;
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<CannedReply(const RecordedRequest&)>;

  explicit LoopbackHttpServer(Handler handler);
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;
  ~LoopbackHttpServer();

  // "http://127.0.0.1:PORT"
  std::string base_url() const;
  std::vector<RecordedRequest> requests() const;

 private:
  void accept_loop();
  void serve(int fd);

  Handler handler_;
  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace lumara::testing_support
