// The command table, assembled from one group of routes per command family. A route reads its
// arguments with ArgReader, runs the body and gives back the answer's JSON text or an error text.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "dispatch/args.h"

namespace lumara {

using RouteBody =
    std::function<std::expected<std::string, std::string>(const App&, const ArgReader&)>;

enum class RunsOn {
  EventLoop,  // answered inside the dispatcher, on the event-loop thread
  Task,       // moved to the task pool; arguments are read there
  Store,      // moved to the store's own queue (in order, one at a time); arguments are read there
};

struct Route {
  std::string_view name;
  RunsOn runs_on;
  RouteBody body;
};

using RouteTable = std::vector<Route>;

void add_store_routes(RouteTable& table);    // search_*, kv_*
void add_desktop_routes(RouteTable& table);  // set_close_to_tray, autostart, open_url
void add_quran_routes(RouteTable& table);    // quran_*
void add_hadith_routes(RouteTable& table);   // hadith_*
void add_prayer_routes(RouteTable& table);   // prayer_times
void add_adhan_routes(RouteTable& table);    // reschedule_adhans
void add_online_routes(RouteTable& table);   // dorar_search, claude
void add_api_key_routes(RouteTable& table);  // save_api_key, has_api_key, clear_api_key

// Adapters from a body's outcome to the answer's JSON text.
inline std::expected<std::string, std::string> answer_null(
    const std::expected<void, std::string>& outcome) {
  if (!outcome) return std::unexpected(outcome.error());
  return std::string("null");
}

template <class T, class Writer>
std::expected<std::string, std::string> answer_with(const std::expected<T, std::string>& outcome,
                                                    Writer write) {
  if (!outcome) return std::unexpected(outcome.error());
  return write(*outcome);
}

}  // namespace lumara
