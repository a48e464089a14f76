// The host as the search benchmarks drive it: the shared states opened on given paths, a headless
// shell, one task worker and the built-in context, handed to the dispatcher as one App.
#pragma once

#include <memory>

#include "app/app.h"
#include "app/context.h"
#include "app/setup_states.h"
#include "net/task_pool.h"
#include "shell/headless_shell.h"

namespace lumara {

struct BenchHost {
  explicit BenchHost(const StatePaths& paths)
      : states(open_shared_states(paths)), context(build_context({})) {}
  App app() { return App{&shell, states.get(), &tasks, &context}; }

  HeadlessShell shell;
  std::unique_ptr<SharedStates> states;
  TaskPool tasks{1};
  AppContext context;
};

}  // namespace lumara
