#include "dispatch/dispatcher.h"

#include <exception>

#include "app/shared_states.h"
#include "dispatch/routes.h"
#include "net/task_pool.h"

namespace lumara {

namespace {

const RouteTable& route_table() {
  static const RouteTable table = [] {
    RouteTable t;
    add_quran_routes(t);
    add_hadith_routes(t);
    add_online_routes(t);
    add_api_key_routes(t);
    add_prayer_routes(t);
    add_adhan_routes(t);
    add_store_routes(t);
    add_desktop_routes(t);
    return t;
  }();
  return table;
}

const Route* find_route(const std::string& name) {
  for (const auto& route : route_table()) {
    if (route.name == name) return &route;  // byte for byte: case and blanks count
  }
  return nullptr;
}

// Reads the arguments, runs the body and answers. Nothing a call carries may take the host down:
// an unexpected failure inside a body is answered as an error (a database lock it held is
// poisoned on the way out, see with_db).
void run_route(const App& app, const Route& route, const Call& call) {
  std::expected<std::string, std::string> outcome;
  try {
    ArgReader args(call.name, call.payload);
    outcome = route.body(app, args);
  } catch (const std::exception& e) {
    outcome = std::unexpected("command `" + call.name + "` failed: " + e.what());
  } catch (...) {
    outcome = std::unexpected("command `" + call.name + "` failed");
  }
  if (outcome) {
    call.responder->resolve(std::move(*outcome));
  } else {
    call.responder->reject(std::move(outcome.error()));
  }
}

}  // namespace

std::string command_not_found(const std::string& name) {
  return "Command " + name + " not found";
}

bool dispatch_command(const App& app, Call call) {
  const Route* route = find_route(call.name);
  if (route == nullptr) return false;
  if (route->runs_on == RunsOn::Task) {
    app.tasks->spawn([app, route, call = std::move(call)] { run_route(app, *route, call); });
  } else if (route->runs_on == RunsOn::Store && app.states != nullptr) {
    app.states->search.queue.spawn(
        [app, route, call = std::move(call)] { run_route(app, *route, call); });
  } else {
    run_route(app, *route, call);
  }
  return true;
}

}  // namespace lumara
