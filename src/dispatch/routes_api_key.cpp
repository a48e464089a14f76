// save_api_key, has_api_key, clear_api_key: on the event-loop thread, one bounded credential-store
// call each.
#include "commands/api_key.h"
#include "dispatch/routes.h"

namespace lumara {

void add_api_key_routes(RouteTable& table) {
  table.push_back(
      {"save_api_key", RunsOn::EventLoop,
       [](const App&, const ArgReader& args) -> std::expected<std::string, std::string> {
         // The key must be a text. A missing or mistyped argument ends the call with the reader's
         // error before any credential-store call.
         auto key = args.text("key");
         if (!key) return std::unexpected(key.error());
         auto saved = save_api_key(*key);
         // wipe_secret runs before the save's outcome is looked at, so it runs on success and on
         // failure alike.
         wipe_secret(*key);
         return answer_null(saved);
       }});
  table.push_back({"has_api_key", RunsOn::EventLoop,
                   [](const App&, const ArgReader&) -> std::expected<std::string, std::string> {
                     // Reads no arguments and cannot fail. The answer is the bare JSON literal
                     // true or false.
                     return std::string(has_api_key() ? "true" : "false");
                   }});
  table.push_back({"clear_api_key", RunsOn::EventLoop,
                   [](const App&, const ArgReader&) -> std::expected<std::string, std::string> {
                     // Success answers null. A failure to clear comes back as the call's error
                     // text.
                     return answer_null(clear_api_key());
                   }});
}

}  // namespace lumara
