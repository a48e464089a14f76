/*
 * Handles one page call in a fixed order. The access check comes first and rejects with its own
 * error. Names with the plugin prefix go to the plugin dispatcher. All other names go to the
 * program's commands, and whatever neither side answers is rejected.
 */
#include "dispatch/page_calls.h"

#include "app/context.h"
#include "commands/plugins.h"
#include "dispatch/dispatcher.h"

namespace lumara {

void handle_page_call(const App& app, const CallOrigin& origin, Call call) {
  if (auto allowed = check_page_call(app.context->access_control, call.name, origin); !allowed) {
    call.responder->reject(std::move(allowed.error()));
    return;
  }
  if (call.name.starts_with(kPluginPrefix)) {
    if (!dispatch_plugin_call(app, origin.window, call)) {
      call.responder->reject(plugin_not_supported(call.name));
    }
    return;
  }
  // The responder and the name are copied first, because the call is moved into dispatch_command
  // and may come back unanswered.
  auto responder = call.responder;
  std::string name = call.name;
  if (!dispatch_command(app, std::move(call))) responder->reject(command_not_found(name));
}

}  // namespace lumara
