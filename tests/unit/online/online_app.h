// A host core for the online commands: the headless shell, a pool of four workers (as the test
// tool has), and the two network commands pointed at a loopback address.
#pragma once

#include <memory>
#include <string>

#include "app/app.h"
#include "commands/online_endpoints.h"
#include "dispatch/dispatcher.h"
#include "net/task_pool.h"
#include "shell/headless_shell.h"
#include "support/test_app.h"

namespace lumara::test {

class OnlineApp {
 public:
  explicit OnlineApp(const std::string& base) {
    endpoints.dorar_base = base;
    endpoints.ai_base = base;
  }

  App app() { return App{&shell, nullptr, &tasks, nullptr, &endpoints}; }

  // Dispatches the call; a task command may still be running when this returns.
  std::shared_ptr<RecordingResponder> start(const std::string& name, const std::string& args) {
    auto responder = std::make_shared<RecordingResponder>();
    handled = dispatch_command(app(), Call{name, nlohmann::json::parse(args), responder});
    return responder;
  }

  Outcome call(const std::string& name, const std::string& args = "{}") {
    return start(name, args)->wait(std::chrono::seconds(30));
  }

  bool handled = false;
  HeadlessShell shell;
  OnlineEndpoints endpoints;
  TaskPool tasks{4};
};

}  // namespace lumara::test
