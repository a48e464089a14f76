// lumara-invoke: runs the host core without a display and answers page commands read from
// standard input, one JSON request per line:
//   {"cmd": NAME, "args": OBJECT}          (or "bytes": [..] in place of "args")
// Each answer is one line, in request order: {"ok": VALUE} or {"err": TEXT}. Host events and
// notifications are printed as {"event": NAME, "payload": VALUE} and
// {"notification": {"title": T, "body": B}} lines as they happen.
// --dorar-base URL and --ai-base URL send the two network commands to another address (scheme,
// host and port, e.g. a loopback stand-in) in place of the built-in ones.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/context.h"
#include "app/setup_states.h"
#include "commands/online_endpoints.h"
#include "dispatch/dispatcher.h"
#include "dispatch/json_write.h"
#include "dispatch/request_json.h"
#include "net/task_pool.h"
#include "shell/headless_shell.h"

namespace {

using lumara::OrderedJson;

std::mutex g_output;

void print_line(const std::string& line) {
  std::lock_guard lock(g_output);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void print_answer(const char* kind, OrderedJson value) {
  OrderedJson line;
  line[kind] = std::move(value);
  print_line(lumara::write_json(line));
}

// Holds the one answer of a call until the main loop prints it.
class WaitingResponder : public lumara::Responder {
 public:
  void resolve(std::string json_text) override { set(true, std::move(json_text)); }
  void reject(std::string error_text) override { set(false, std::move(error_text)); }

  // Waits for the answer, running the work handed to the main thread meanwhile.
  std::pair<bool, std::string> wait(lumara::HeadlessShell& shell) {
    std::unique_lock lock(mutex_);
    while (!answered_) {
      lock.unlock();
      shell.run_pending();
      lock.lock();
      done_.wait_for(lock, std::chrono::milliseconds(5), [this] { return answered_; });
    }
    return {ok_, text_};
  }

 private:
  void set(bool ok, std::string text) {
    std::lock_guard lock(mutex_);
    if (answered_) return;
    answered_ = true;
    ok_ = ok;
    text_ = std::move(text);
    done_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable done_;
  bool answered_ = false;
  bool ok_ = false;
  std::string text_;
};

struct Options {
  std::filesystem::path resources;
  std::optional<std::filesystem::path> data;
  long wait_ms = 0;
  lumara::OnlineEndpoints endpoints;
};

int usage() {
  std::fprintf(stderr,
               "usage: lumara-invoke --resources DIR --data DIR [--wait-ms N] [--dorar-base URL]\n"
               "                     [--ai-base URL]\n"
               "  reads {\"cmd\":NAME,\"args\":{...}} lines on standard input\n");
  return 2;
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--resources") {
      auto v = value();
      if (!v) return std::nullopt;
      options.resources = *v;
    } else if (arg == "--data") {
      auto v = value();
      if (!v) return std::nullopt;
      options.data = *v;
    } else if (arg == "--dorar-base") {
      auto v = value();
      if (!v) return std::nullopt;
      options.endpoints.dorar_base = *v;
    } else if (arg == "--ai-base") {
      auto v = value();
      if (!v) return std::nullopt;
      options.endpoints.ai_base = *v;
    } else if (arg == "--wait-ms") {
      auto v = value();
      if (!v) return std::nullopt;
      try {
        options.wait_ms = std::stol(*v);
      } catch (...) {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Turns one request line into a call, or an error text for the line.
std::expected<lumara::Call, std::string> read_request(const std::string& line) {
  auto read = lumara::read_request_json(line);
  if (!read) {
    if (read.error().too_deep) return std::unexpected("invalid request: " + read.error().text);
    return std::unexpected(std::string("invalid request: not JSON"));
  }
  const nlohmann::json request = std::move(*read);
  if (!request.is_object()) {
    return std::unexpected(std::string("invalid request: expected an object"));
  }
  auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) {
    return std::unexpected(std::string("invalid request: \"cmd\" must be a string"));
  }
  lumara::Call call;
  call.name = cmd->get<std::string>();
  if (auto bytes = request.find("bytes"); bytes != request.end()) {
    std::vector<std::uint8_t> raw;
    if (!bytes->is_array()) return std::unexpected(std::string("invalid request: \"bytes\""));
    for (const auto& b : *bytes) {
      if (!b.is_number_unsigned() || b.get<unsigned>() > 255) {
        return std::unexpected(std::string("invalid request: \"bytes\""));
      }
      raw.push_back(b.get<std::uint8_t>());
    }
    call.payload = std::move(raw);
  } else if (auto args = request.find("args"); args != request.end()) {
    call.payload = *args;
  } else {
    call.payload = nlohmann::json::object();
  }
  return call;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse_options(argc, argv);
  if (!options || options->resources.empty()) return usage();

  lumara::HeadlessShell shell;
  shell.set_line_sink(print_line);
  auto states = lumara::open_shared_states(
      lumara::StatePaths{options->resources / "lumara-quran.db",
                         options->resources / "lumara-hadith.db", options->data});
  lumara::TaskPool tasks(4);
  const lumara::AppContext context = lumara::build_context(lumara::embedded_assets());
  const lumara::App app{&shell, states.get(), &tasks, &context, &options->endpoints};

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto call = read_request(line);
    if (!call) {
      print_answer("err", call.error());
      continue;
    }
    auto responder = std::make_shared<WaitingResponder>();
    call->responder = responder;
    std::string name = call->name;
    if (!lumara::dispatch_command(app, std::move(*call))) {
      print_answer("err", lumara::command_not_found(name));
      continue;
    }
    auto [ok, text] = responder->wait(shell);
    if (ok) {
      print_answer("ok", OrderedJson::parse(text, nullptr, false));
    } else {
      print_answer("err", text);
    }
  }

  // Keep running so that scheduled timers can fire.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(options->wait_ms);
  while (std::chrono::steady_clock::now() < until) {
    shell.run_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  shell.run_pending();
  std::fflush(stdout);
  // The adhan timer may still be waiting: leave without stopping it.
  std::_Exit(0);
}
