/*
 * Answers a fixed set of shell and plugin calls from a route table. dispatch_plugin_call looks up
 * the call's name, reads its arguments, runs the matching body, and settles the call's responder
 * with the body's JSON text or its error. Each body returns JSON that is already written out (a
 * number, string, boolean or null as text), and that text goes to the responder as it is. Names
 * outside the table are left unanswered for the caller to handle.
 */
#include "commands/plugins.h"

#include <atomic>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/context.h"
#include "dispatch/args.h"
#include "dispatch/json_write.h"
#include "shell/shell.h"

namespace lumara {

namespace {

using PluginBody = std::function<std::expected<std::string, std::string>(
    const App&, const std::string& window_label, const ArgReader&)>;

struct PluginRoute {
  std::string_view name;
  PluginBody body;
};

constexpr std::string_view kBadEventName =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Writes the text as a JSON string, with quotes and escapes, e.g. granted becomes "granted" with
// its quotes.
std::string text_json(const std::string& text) {
  return write_json(nlohmann::json(text));
}

// The reader's own error comes back unchanged; only a name that was read but breaks the character
// rule gets the fixed message.
std::expected<std::string, std::string> read_event_name(const ArgReader& args) {
  auto event = args.text("event");
  if (!event) return std::unexpected(event.error());
  if (!is_valid_event_name(*event)) return std::unexpected(std::string(kBadEventName));
  return *event;
}

const std::vector<PluginRoute>& plugin_routes() {
  // Built on first use, with the language serializing that initialization, and only read
  // afterwards.
  static const std::vector<PluginRoute> routes = {
      // The page keeps its handlers; the host hands out the subscription's id.
      {"plugin:event|listen",
       [](const App&, const std::string&,
          const ArgReader& args) -> std::expected<std::string, std::string> {
         auto event = read_event_name(args);
         if (!event) return std::unexpected(event.error());
         // One counter serves all windows and events, starting at 1; fetch_add gives concurrent
         // calls distinct ids, returned as a decimal JSON number.
         static std::atomic<std::uint32_t> next_id{1};
         return std::to_string(next_id.fetch_add(1));
       }},
      {"plugin:event|unlisten",
       [](const App&, const std::string&,
          const ArgReader& args) -> std::expected<std::string, std::string> {
         auto event = read_event_name(args);
         if (!event) return std::unexpected(event.error());
         // The id must be readable as an unsigned 32-bit value; once both reads succeed, the
         // answer is null.
         auto id = args.u32("eventId");
         if (!id) return std::unexpected(id.error());
         return std::string("null");
       }},
      // Desktop notifications need no permission on this platform.
      {"plugin:notification|is_permission_granted",
       [](const App&, const std::string&, const ArgReader&)
           -> std::expected<std::string, std::string> { return std::string("true"); }},
      {"plugin:notification|request_permission",
       [](const App&, const std::string&, const ArgReader&)
           -> std::expected<std::string, std::string> { return text_json("granted"); }},
      {"plugin:notification|notify",
       [](const App& app, const std::string&,
          const ArgReader& args) -> std::expected<std::string, std::string> {
         auto title = args.text("title");
         if (!title) return std::unexpected(title.error());
         auto body = args.optional_text("body");
         if (!body) return std::unexpected(body.error());
         // A missing body is shown as an empty text; a shell failure becomes the rejection.
         auto shown = app.shell->show_notification(*title, body->value_or(""));
         if (!shown) return std::unexpected(shown.error());
         return std::string("null");
       }},
      {"plugin:app|name",
       [](const App& app, const std::string&,
          const ArgReader&) -> std::expected<std::string, std::string> {
         return text_json(app.context->package.product_name);
       }},
      {"plugin:app|version",
       [](const App& app, const std::string&,
          const ArgReader&) -> std::expected<std::string, std::string> {
         return text_json(app.context->identity.version);
       }},
      {"plugin:app|identifier",
       [](const App& app, const std::string&,
          const ArgReader&) -> std::expected<std::string, std::string> {
         return text_json(app.context->identity.identifier);
       }},
      // The window's title is fixed: nothing may change it.
      {"plugin:window|title",
       [](const App& app, const std::string& label,
          const ArgReader&) -> std::expected<std::string, std::string> {
         // The title comes from the window's configuration, not from the live window; an unknown
         // label is rejected.
         const WindowConfig* window = find_window_config(*app.context, label);
         if (window == nullptr) return std::unexpected("window not found: " + label);
         return text_json(window->title);
       }},
      {"plugin:window|is_visible",
       [](const App& app, const std::string& label,
          const ArgReader&) -> std::expected<std::string, std::string> {
         auto visible = app.shell->window_is_visible(label);
         if (!visible) return std::unexpected(visible.error());
         return std::string(*visible ? "true" : "false");
       }},
  };
  return routes;
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  // Empty names fail, and bytes of 0x80 and above fail too, so no name with non-ASCII text passes.
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string plugin_not_supported(std::string_view command) {
  return "Command " + std::string(command) + " is allowed but not supported by Lumara";
}

bool dispatch_plugin_call(const App& app, const std::string& window_label, Call& call) {
  for (const auto& route : plugin_routes()) {
    // The first exact name match wins; the table holds one entry per name.
    if (route.name != call.name) continue;
    std::expected<std::string, std::string> outcome;
    try {
      // The reader is built inside the try, so an exception from argument parsing or from the body
      // becomes a rejection that names the command.
      ArgReader args(call.name, call.payload);
      outcome = route.body(app, window_label, args);
    } catch (const std::exception& e) {
      outcome = std::unexpected("command `" + call.name + "` failed: " + e.what());
    }
    if (outcome) {
      call.responder->resolve(std::move(*outcome));
    } else {
      call.responder->reject(std::move(outcome.error()));
    }
    // True once the call is settled, whether it was resolved or rejected.
    return true;
  }
  return false;
}

}  // namespace lumara
