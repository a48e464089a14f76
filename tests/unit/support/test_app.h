// A complete host core for tests: headless shell, shared states on temporary files, a task pool,
// and a responder that records the answer of a call.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/context.h"
#include "app/setup_states.h"
#include "dispatch/dispatcher.h"
#include "net/task_pool.h"
#include "shell/headless_shell.h"

namespace lumara::test {

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The outcome of one call: exactly one of ok (JSON text) and err (text), once answered.
struct Outcome {
  std::optional<std::string> ok;
  std::optional<std::string> err;
  int answers = 0;
};

class RecordingResponder : public Responder {
 public:
  void resolve(std::string json_text) override;
  void reject(std::string error_text) override;
  // Waits until answered (task commands answer from another thread).
  Outcome wait(std::chrono::milliseconds limit = std::chrono::seconds(10));
  Outcome outcome();

 private:
  std::mutex mutex_;
  std::condition_variable answered_;
  Outcome outcome_;
};

struct CallResult {
  bool handled = false;
  Outcome outcome;
};

class TestApp {
 public:
  // States opened from `paths`; by default no resource databases and "searches.db" in a fresh
  // temporary folder.
  explicit TestApp(std::optional<StatePaths> paths = std::nullopt);

  // Dispatches `name` with the JSON object text `args` and waits for the answer.
  CallResult call(const std::string& name, const std::string& args = "{}");
  CallResult call_with_payload(const std::string& name, Payload payload);

  App app() { return App{&shell, states.get(), &tasks, &context}; }

  TempDir dir;
  HeadlessShell shell;
  std::unique_ptr<SharedStates> states;
  AppContext context;
  // Last, so that it is destroyed first: its workers finish before what they use goes away.
  TaskPool tasks{2};
};

}  // namespace lumara::test
