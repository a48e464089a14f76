#include "app/shared_states.h"
#include "commands/close_to_tray.h"
#include "dispatch/routes.h"

namespace lumara {

void add_desktop_routes(RouteTable& table) {
  table.push_back(
      {"set_close_to_tray", RunsOn::EventLoop,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         auto enabled = args.boolean("enabled");
         if (!enabled) return std::unexpected(enabled.error());
         set_close_to_tray(app.states->close_to_tray, *enabled);
         return std::string("null");
       }});
}

}  // namespace lumara
