/*
 * Turns a built-in list of module commands into permission definitions, expands capabilities into
 * allow and deny tables, and checks page calls against them. permission_definitions gives each
 * module an allow- and a deny- permission per command, plus a default set. resolve_access_control
 * walks each capability's references through Resolver, recursing through default sets, and records
 * one Grant per window for every command a found permission allows or denies. Both tables are
 * keyed by table_key and sorted by name for find_entry's binary search. check_page_call lets a
 * matching deny win over any allow.
 */
#include "app/acl.h"

#include <algorithm>
#include <map>
#include <set>

namespace lumara {

namespace {

// Every module's commands and which of them its default set allows. Each command gets an
// "allow-" and a "deny-" permission; the default set lists the allow permissions of `defaults`.
struct ModuleCommands {
  // Becomes the definition key. table_key drops a leading "core:" from it.
  std::string_view key;
  std::vector<std::string_view> commands;
  // Each name here must also be in `commands`, because the default set refers to allow permissions
  // by name and resolution fails on an unknown one.
  std::vector<std::string_view> defaults;
};

// A function-local static built on first call. Its string_views point at literals, so they stay
// valid.
const std::vector<ModuleCommands>& module_commands() {
  static const std::vector<ModuleCommands> modules = {
      {"autostart", {"disable", "enable", "is_enabled"}, {"disable", "enable", "is_enabled"}},
      {"core:app",
       {"app_hide", "app_show", "bundle_type", "default_window_icon",
        "fetch_data_store_identifiers", "identifier", "name", "register_listener",
        "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
        "shell_version", "supports_multiple_windows", "version"},
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "shell_version", "version"}},
      {"core:event",
       {"emit", "emit_to", "listen", "unlisten"},
       {"emit", "emit_to", "listen", "unlisten"}},
      {"core:image",
       {"from_bytes", "from_path", "new", "rgba", "size"},
       {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"core:menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"},
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"core:path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"},
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"core:resources", {"close"}, {"close"}},
      {"core:tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"},
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"core:webview",
       {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
        "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
        "set_webview_background_color", "set_webview_focus", "set_webview_position",
        "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
        "webview_show", "webview_size"},
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"core:window",
       {// reading state
        "activity_name", "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
        "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
        "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
        "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
        "primary_monitor", "scale_factor", "scene_identifier", "theme", "title",
        // changing a window
        "center", "close", "create", "destroy", "hide", "maximize", "minimize",
        "request_user_attention", "show", "start_dragging", "start_resize_dragging",
        "toggle_maximize", "unmaximize", "unminimize", "set_always_on_bottom", "set_always_on_top",
        "set_background_color", "set_badge_count", "set_badge_label", "set_closable",
        "set_content_protected", "set_cursor_grab", "set_cursor_icon", "set_cursor_position",
        "set_cursor_visible", "set_decorations", "set_effects", "set_enabled", "set_focus",
        "set_focusable", "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size",
        "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon", "set_position",
        "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
        "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
        "set_visible_on_all_workspaces"},
       {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
        "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
        "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
        "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
        "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
        "scale_factor",       "scene_identifier",   "theme",           "title"}},
      {"dialog", {"message", "open", "save"}, {"message", "open", "save"}},
      {"log", {"log"}, {"log"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
        "register_action_types", "register_listener", "remove_active", "request_permission",
        "show"},
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
        "register_action_types", "register_listener", "remove_active", "request_permission",
        "show"}},
      {"updater",
       {"check", "download", "download_and_install", "install"},
       {"check", "download", "download_and_install", "install"}},
  };
  return modules;
}

// The core modules whose default sets make up the default set of "core".
constexpr std::string_view kCoreModules[] = {"path",  "event",     "window", "webview", "app",
                                             "image", "resources", "menu",   "tray"};

// A permission identifier names its command in lower case with "-" for "_".
std::string permission_name(std::string_view action, std::string_view command) {
  // Example: ("allow", "set_app_theme") gives "allow-set-app-theme".
  std::string name(action);
  name += '-';
  for (char c : command) name += c == '_' ? '-' : c;
  return name;
}

// Example: ("core:window", "close") gives kPluginPrefix followed by "window|close", while a key
// such as "dialog" is used whole. check_page_call looks commands up in this same form.
std::string table_key(std::string_view definition_key, std::string_view command) {
  std::string_view module = definition_key;
  if (module.starts_with("core:")) module.remove_prefix(5);
  std::string key(kPluginPrefix);
  key += module;
  key += '|';
  key += command;
  return key;
}

// A linear search that returns the first definition with that key, or null.
const PermissionDefinition* find_definition(const std::vector<PermissionDefinition>& definitions,
                                            std::string_view key) {
  for (const auto& d : definitions) {
    if (d.key == key) return &d;
  }
  return nullptr;
}

// Collects, in reference order, every concrete permission one capability reaches. `owners[i]` is
// the definition key of `found[i]`, which table_key needs. The pointers point into `definitions`
// and are valid only while that vector is unchanged.
struct Resolver {
  const std::vector<PermissionDefinition>& definitions;
  std::set<std::string> visiting;  // qualified names on the current path, against cycles
  std::vector<const Permission*> found;
  std::vector<std::string> owners;  // the definition key of each found permission

  std::expected<void, std::string> expand(std::string_view qualified) {
    // Splits at the last colon, so "core:window:default" is identifier "default" in definition
    // "core:window". A reference without a colon fails.
    auto colon = qualified.rfind(':');
    if (colon == std::string_view::npos) {
      return std::unexpected("permission `" + std::string(qualified) + "` names no definition");
    }
    return expand_in(qualified.substr(0, colon), qualified.substr(colon + 1));
  }

  std::expected<void, std::string> expand_in(std::string_view key, std::string_view identifier) {
    const PermissionDefinition* definition = find_definition(definitions, key);
    if (definition == nullptr) {
      return std::unexpected("unknown permission definition `" + std::string(key) + "`");
    }
    std::string qualified = std::string(key) + ":" + std::string(identifier);
    // A name already on the current path means a default set reaches itself. It is erased again at
    // the end, so a permission reached by two separate paths is accepted and recorded twice.
    if (!visiting.insert(qualified).second) {
      return std::unexpected("permission set `" + qualified + "` includes itself");
    }
    // A default-constructed expected holds success, so an empty default set resolves to nothing
    // without error.
    std::expected<void, std::string> outcome;
    if (definition->default_set.identifier == identifier) {
      for (const auto& entry : definition->default_set.permissions) {
        // An entry with a colon is resolved as a qualified name. Without one, it names a
        // permission of this same definition, such as "allow-message" inside "dialog".
        outcome = entry.find(':') != std::string::npos ? expand(entry) : expand_in(key, entry);
        if (!outcome) break;
      }
    } else {
      auto it = std::find_if(definition->permissions.begin(), definition->permissions.end(),
                             [&](const Permission& p) { return p.identifier == identifier; });
      if (it == definition->permissions.end()) {
        outcome = std::unexpected("unknown permission `" + qualified + "`");
      } else {
        found.push_back(&*it);
        owners.emplace_back(key);
      }
    }
    visiting.erase(qualified);
    return outcome;
  }
};

// Adds one Grant per capability window, skipping one with the same local_only and window, which
// absorbs permissions reached twice. The entry for `name` is created even when the capability has
// no windows, and an entry without grants matches no call.
void add_grant(std::map<std::string, std::vector<Grant>>& table, std::string name,
               const Capability& capability) {
  auto& grants = table[std::move(name)];
  for (const auto& window : capability.windows) {
    Grant grant{capability.local_only, window};
    bool known = std::any_of(grants.begin(), grants.end(), [&](const Grant& g) {
      return g.local_only == grant.local_only && g.window == grant.window;
    });
    if (!known) grants.push_back(std::move(grant));
  }
}

// std::map iterates in key order, so the result is sorted by name, as find_entry's lower_bound
// requires. The map is taken by value so its grant vectors can be moved.
std::vector<AllowedCommand> to_table(std::map<std::string, std::vector<Grant>> table) {
  std::vector<AllowedCommand> out;
  out.reserve(table.size());
  for (auto& [name, grants] : table) out.push_back({name, std::move(grants)});
  return out;
}

// Returns null unless an entry has exactly this name.
const AllowedCommand* find_entry(const std::vector<AllowedCommand>& table, std::string_view name) {
  auto it =
      std::lower_bound(table.begin(), table.end(), name,
                       [](const AllowedCommand& e, std::string_view n) { return e.name < n; });
  if (it == table.end() || it->name != name) return nullptr;
  return &*it;
}

// A grant matches when the window is identical and, if the grant is local-only, the call is local.
// Example: {local_only, "main"} matches a local call from "main" but not a non-local one. A null
// entry matches nothing.
bool grant_matches(const AllowedCommand* entry, const CallOrigin& origin) {
  if (entry == nullptr) return false;
  return std::any_of(entry->grants.begin(), entry->grants.end(), [&](const Grant& g) {
    return (!g.local_only || origin.local) && g.window == origin.window;
  });
}

}  // namespace

std::vector<PermissionDefinition> permission_definitions() {
  std::vector<PermissionDefinition> definitions;
  for (const auto& module : module_commands()) {
    PermissionDefinition d;
    d.key = module.key;
    d.default_set.identifier = "default";
    for (auto command : module.commands) {
      // Two permissions per command, so a module with n commands gets 2n, and "dialog" gets 2n+4
      // with its aliases.
      d.permissions.push_back({permission_name("allow", command), {std::string(command)}, {}});
      d.permissions.push_back({permission_name("deny", command), {}, {std::string(command)}});
    }
    for (auto command : module.defaults) {
      d.default_set.permissions.push_back(permission_name("allow", command));
    }
    // The aliases act on the command "message", so their grants land in the same table entry as
    // allow-message.
    if (module.key == "dialog") {
      // "ask" and "confirm" are other names of the message box.
      for (auto alias : {"ask", "confirm"}) {
        d.permissions.push_back({permission_name("allow", alias), {"message"}, {}});
        d.permissions.push_back({permission_name("deny", alias), {}, {"message"}});
      }
    }
    std::sort(d.permissions.begin(), d.permissions.end(),
              [](const Permission& a, const Permission& b) { return a.identifier < b.identifier; });
    definitions.push_back(std::move(d));
  }
  // "core" has no permissions of its own. Its default set is made of qualified references such as
  // "core:path:default", one per module in kCoreModules.
  PermissionDefinition core;
  core.key = "core";
  core.default_set.identifier = "default";
  for (auto module : kCoreModules) {
    core.default_set.permissions.push_back("core:" + std::string(module) + ":default");
  }
  definitions.push_back(std::move(core));
  // Sorting by key puts "core" before the "core:..." entries. find_definition searches linearly,
  // so lookups do not depend on this order.
  std::sort(
      definitions.begin(), definitions.end(),
      [](const PermissionDefinition& a, const PermissionDefinition& b) { return a.key < b.key; });
  return definitions;
}

// References only default sets. For example, "core:window" commands outside its defaults, such as
// close, get no allow entry from this capability.
Capability main_capability() {
  return Capability{"main-capability",
                    "What the program's own page in the window \"main\" may call",
                    {"main"},
                    true,
                    {"core:default", "dialog:default", "notification:default", "updater:default"}};
}

std::expected<AccessControl, std::string> resolve_access_control(
    const std::vector<PermissionDefinition>& definitions,
    const std::vector<Capability>& capabilities) {
  // Shared across capabilities, so grants from several capabilities merge under one command name.
  std::map<std::string, std::vector<Grant>> allowed;
  std::map<std::string, std::vector<Grant>> denied;
  for (const auto& capability : capabilities) {
    // A fresh Resolver per capability, so what it finds is granted only to that capability's
    // windows.
    Resolver resolver{definitions, {}, {}, {}};
    for (const auto& reference : capability.permissions) {
      auto outcome = resolver.expand(reference);
      // One unresolvable reference fails the whole result, and no partial tables are returned.
      if (!outcome) return std::unexpected(outcome.error());
    }
    for (std::size_t i = 0; i < resolver.found.size(); ++i) {
      const Permission& permission = *resolver.found[i];
      for (const auto& command : permission.allow) {
        add_grant(allowed, table_key(resolver.owners[i], command), capability);
      }
      for (const auto& command : permission.deny) {
        add_grant(denied, table_key(resolver.owners[i], command), capability);
      }
    }
  }
  AccessControl acl;
  acl.allowed = to_table(std::move(allowed));
  acl.denied = to_table(std::move(denied));
  return acl;
}

AccessControl main_access_control() {
  auto resolved = resolve_access_control(permission_definitions(), {main_capability()});
  if (!resolved) return AccessControl{};  // fail closed: nothing beyond the program's commands
  return std::move(*resolved);
}

std::string not_allowed_by_acl(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::expected<void, std::string> check_page_call(const AccessControl& acl, std::string_view command,
                                                 const CallOrigin& origin) {
  // Commands without the plugin prefix, called from a local origin, pass without a lookup unless
  // `app_commands_listed` is set. Every other call is checked against both tables.
  bool is_plugin = command.starts_with(kPluginPrefix);
  if (!is_plugin && origin.local && !acl.app_commands_listed) return {};
  // Deny is checked first and wins, so a command both allowed and denied for the same window
  // fails. A command with no allow entry, or with grants only for other windows, fails as well.
  if (grant_matches(find_entry(acl.denied, command), origin) ||
      !grant_matches(find_entry(acl.allowed, command), origin)) {
    return std::unexpected(not_allowed_by_acl(command));
  }
  return {};
}

}  // namespace lumara
