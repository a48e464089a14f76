/*
 * Registers four desktop routes, all answered on the event-loop thread. Each reads its arguments
 * in order and stops at the first one that fails to read. It answers null, a bare true or false,
 * or the body's error text.
 */
#include "app/shared_states.h"
#include "commands/close_to_tray.h"
#include "commands/desktop.h"
#include "dispatch/routes.h"

namespace lumara {

void add_desktop_routes(RouteTable& table) {
  table.push_back(
      {"set_close_to_tray", RunsOn::EventLoop,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         auto enabled = args.boolean("enabled");
         if (!enabled) return std::unexpected(enabled.error());
         // set_close_to_tray gives back nothing to check here, so once the flag is read this route
         // always answers null.
         set_close_to_tray(app.states->close_to_tray, *enabled);
         return std::string("null");
       }});
  table.push_back({"get_autostart", RunsOn::EventLoop,
                   [](const App& app, const ArgReader&) -> std::expected<std::string, std::string> {
                     // The answer is a bare JSON boolean built from get_autostart's result, with
                     // no argument read.
                     return std::string(get_autostart(app) ? "true" : "false");
                   }});
  table.push_back(
      {"set_autostart", RunsOn::EventLoop,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         auto enabled = args.boolean("enabled");
         if (!enabled) return std::unexpected(enabled.error());
         // Unlike set_close_to_tray, this setter's outcome is checked, and its failure text
         // becomes the call's error.
         return answer_null(set_autostart(app, *enabled));
       }});
  table.push_back(
      {"open_url", RunsOn::EventLoop,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         auto url = args.text("url");
         if (!url) return std::unexpected(url.error());
         // The URL goes to open_url together with the app's shell. Its failure text becomes the
         // call's error; success answers null.
         return answer_null(open_url(*app.shell, *url));
       }});
}

}  // namespace lumara
