/*
 * Supports the unit tests with three pieces. The first is a uniquely named temporary folder that
 * is deleted with its contents. The second is a responder that records each answer under a mutex
 * and wakes any waiter. The third is a TestApp that opens the shared states on temporary files,
 * dispatches one call and blocks until the answer arrives or the wait limit passes.
 */
#include "support/test_app.h"

#include <atomic>
#include <random>

namespace lumara::test {

TempDir::TempDir() {
  // The process-wide counter and the random number together keep folder names distinct, both
  // within one run and across runs.
  static std::atomic<int> counter{0};
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() /
          ("lumara-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // Uses the error_code overload, so a failed removal is ignored instead of throwing from the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void RecordingResponder::resolve(std::string json_text) {
  std::lock_guard lock(mutex_);
  outcome_.ok = std::move(json_text);
  ++outcome_.answers;
  answered_.notify_all();
}

void RecordingResponder::reject(std::string error_text) {
  std::lock_guard lock(mutex_);
  outcome_.err = std::move(error_text);
  ++outcome_.answers;
  answered_.notify_all();
}

Outcome RecordingResponder::wait(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // wait_for returns once the limit passes even without an answer. The copy returned then has
  // answers 0 and neither ok nor err set.
  answered_.wait_for(lock, limit, [this] { return outcome_.answers > 0; });
  return outcome_;
}

Outcome RecordingResponder::outcome() {
  std::lock_guard lock(mutex_);
  return outcome_;
}

TestApp::TestApp(std::optional<StatePaths> paths) : context(build_context({})) {
  if (!paths) {
    paths = StatePaths{dir.path() / "missing-quran.db", dir.path() / "missing-hadith.db",
                       dir.path() / "data"};
  }
  states = open_shared_states(*paths);
}

CallResult TestApp::call(const std::string& name, const std::string& args) {
  return call_with_payload(name, nlohmann::json::parse(args));
}

CallResult TestApp::call_with_payload(const std::string& name, Payload payload) {
  auto responder = std::make_shared<RecordingResponder>();
  CallResult result;
  result.handled = dispatch_command(app(), Call{name, std::move(payload), responder});
  // The call waits only when the dispatcher accepted the command. Otherwise the outcome stays
  // empty with handled false.
  if (result.handled) result.outcome = responder->wait();
  return result;
}

}  // namespace lumara::test
