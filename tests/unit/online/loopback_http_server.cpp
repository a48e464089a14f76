/*
 * Serves HTTP/1.1 to tests on a loopback port that the kernel chooses. The constructor binds the
 * socket and then starts an acceptor thread. That thread polls the listening socket and a wake
 * pipe, and gives each accepted connection its own thread. A connection thread reads one request,
 * records it under the mutex, asks the handler for a CannedReply and writes it with Connection:
 * close. The destructor wakes the acceptor through the pipe, joins it and then every connection
 * thread, so a handler that is still blocked holds destruction until it returns.
 */
#include "loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace lumara::testing_support {

namespace {

// Compares header names without regard to case, so "Content-Length" matches "content-length".
// Lengths are checked first. The cast to unsigned char is needed because std::tolower on a
// negative char is undefined behaviour.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A send may write fewer bytes than asked, so this loops until the view is used up. MSG_NOSIGNAL
// turns a peer that has hung up into a failed send instead of a SIGPIPE that would kill the test
// process. The false result is what ends the drip and endless loops in serve.
bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

// Gives the reason phrase for the status line; any other code gets "Status", so 404 goes out as
// "HTTP/1.1 404 Status".
const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 401:
      return "Unauthorized";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    default:
      return "Status";
  }
}

// Reads one request: the head up to the blank line, then a Content-Length body.
bool read_request(int fd, RecordedRequest& out) {
  // The first reads may already carry part of the body; whatever follows the blank line is kept as
  // the start of the body.
  std::string data;
  char buffer[4096];
  std::size_t head_end = std::string::npos;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    data.append(buffer, static_cast<size_t>(got));
  }
  const std::string head = data.substr(0, head_end);
  std::string body = data.substr(head_end + 4);

  std::size_t line_end = head.find("\r\n");
  const std::string request_line = head.substr(0, line_end);
  // For "GET /a?b=1 HTTP/1.1", sp1 follows the method and sp2 precedes the version, so the target
  // is "/a?b=1". A line with a single space has sp1 equal to sp2 and is rejected.
  const std::size_t sp1 = request_line.find(' ');
  const std::size_t sp2 = request_line.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return false;
  out.method = request_line.substr(0, sp1);
  out.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);

  std::size_t content_length = 0;
  // Each pass takes the text after the previous CRLF; the last header has no CRLF after it and
  // runs to the end of the head. Lines without a colon are skipped. Names keep their spelling, and
  // values lose only their leading blanks. If Content-Length repeats, the last one wins. Without
  // it, no further body is read.
  while (line_end != std::string::npos) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string line =
        head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    const std::size_t first = value.find_first_not_of(" \t");
    value = first == std::string::npos ? std::string() : value.substr(first);
    if (same_name(name, "content-length")) content_length = std::stoul(value);
    out.headers.emplace_back(std::move(name), std::move(value));
  }
  // Reads on until at least the announced number of body bytes has arrived; a peer that closes
  // early fails the request, and nothing is recorded.
  while (body.size() < content_length) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    body.append(buffer, static_cast<size_t>(got));
  }
  out.body = std::move(body);
  return true;
}

}  // namespace

// "/a?b" gives "/a". Without a '?', find yields npos and the whole target is returned.
std::string RecordedRequest::path() const {
  return target.substr(0, target.find('?'));
}

std::string RecordedRequest::query() const {
  const std::size_t mark = target.find('?');
  return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

std::vector<std::string> RecordedRequest::header_names() const {
  std::vector<std::string> names;
  for (const auto& [name, value] : headers) names.push_back(name);
  return names;
}

std::vector<std::string> RecordedRequest::header_values(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [n, value] : headers) {
    if (same_name(n, name)) values.push_back(value);
  }
  return values;
}

// Port 0 lets the kernel pick a free port; getsockname reads it back for base_url. Any failure in
// setup throws.
LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 64) != 0) {
    throw std::runtime_error("bind/listen failed");
  }
  socklen_t length = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (::pipe2(wake_pipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // The acceptor starts last, once every descriptor it uses is open.
  acceptor_ = std::thread([this] { accept_loop(); });
}

// Any readable event on the pipe makes accept_loop return. Connection threads are joined only
// after the acceptor, so no thread is appended to connections_ while it is being walked.
LoopbackHttpServer::~LoopbackHttpServer() {
  (void)!::write(wake_pipe_[1], "x", 1);
  acceptor_.join();
  for (auto& connection : connections_) connection.join();
  ::close(listen_fd_);
  ::close(wake_pipe_[0]);
  ::close(wake_pipe_[1]);
}

std::string LoopbackHttpServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

// The wake pipe is checked before the listening socket, so shutdown wins even when a connection is
// waiting. The mutex guards connections_, which the destructor also walks.
void LoopbackHttpServer::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

// The request is recorded before the handler runs, so requests() shows it even when the handler
// blocks or the reply is dropped.
void LoopbackHttpServer::serve(int fd) {
  RecordedRequest request;
  if (read_request(fd, request)) {
    {
      const std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    const CannedReply reply = handler_(request);
    if (reply.drop != Drop::BeforeReply) {
      // For MidBody, 100 bytes more than the body are announced and half the body is sent: a
      // 10-byte body goes out as Content-Length 110 with 5 bytes.
      const std::size_t announced = reply.body.size() + (reply.drop == Drop::MidBody ? 100 : 0);
      std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                         "\r\nContent-Type: " + reply.content_type;
      // Without a length the body ends where the connection does.
      if (!reply.endless) head += "\r\nContent-Length: " + std::to_string(announced);
      head += "\r\nConnection: close\r\n";
      for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
      head += "\r\n";
      // An endless reply with an empty body repeats 64 KiB blocks of 'x'; with a non-empty body,
      // the body itself is repeated.
      const std::string filler = reply.body.empty() && reply.endless ? std::string(65536, 'x') : "";
      const std::string_view body =
          reply.drop == Drop::MidBody
              ? std::string_view(reply.body).substr(0, reply.body.size() / 2)
          : filler.empty() ? std::string_view(reply.body)
                           : std::string_view(filler);
      bool open = send_all(fd, head);
      // The body goes out at least once and repeats only for endless replies, until a send fails.
      // When dripping, each byte is followed by a sleep of drip_every.
      do {
        if (reply.drip_every.count() == 0) {
          open = open && send_all(fd, body);
        } else {
          for (std::size_t i = 0; open && i < body.size(); ++i) {
            open = send_all(fd, body.substr(i, 1));
            std::this_thread::sleep_for(reply.drip_every);
          }
        }
      } while (open && reply.endless);
    }
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace lumara::testing_support
