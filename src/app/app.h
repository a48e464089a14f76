// The application handle: what a command body, a handler or a timer thread needs of the running
// program. A plain copyable value; everything it points to lives until the process ends.
#pragma once

namespace lumara {

class Shell;
class TaskPool;
struct SharedStates;
struct AppContext;
struct OnlineEndpoints;

struct App {
  Shell* shell = nullptr;
  SharedStates* states = nullptr;
  TaskPool* tasks = nullptr;
  const AppContext* context = nullptr;
  // The network commands' addresses; null means the built-in ones (only the test tool sets it).
  const OnlineEndpoints* endpoints = nullptr;
};

}  // namespace lumara
