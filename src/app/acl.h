// Access control of the page's plugin calls: the permission definitions the program carries for
// every shell and plugin module, the one capability granted to the window "main", and the table of
// allowed commands they resolve to. Everything here is constant data fixed at build time.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace lumara {

struct Permission {
  std::string identifier;  // "allow-set-title", "deny-set-title"
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct PermissionSet {
  std::string identifier;  // "default"
  std::string description;
  // Identifiers of this definition's permissions, or qualified names of other definitions' sets
  // ("core:path:default").
  std::vector<std::string> permissions;
};

struct PermissionDefinition {
  std::string key;  // "core:window", "dialog"
  PermissionSet default_set;
  std::vector<Permission> permissions;
};

struct Capability {
  std::string identifier;
  std::string description;
  std::vector<std::string> windows;      // labels the capability applies to
  bool local_only = true;                // only the program's own pages
  std::vector<std::string> permissions;  // qualified: "core:default", "dialog:default"
};

// One grant of an allowed command.
struct Grant {
  bool local_only = true;
  std::string window;  // the label it applies to
};

struct AllowedCommand {
  std::string name;  // "plugin:window|title"
  std::vector<Grant> grants;
};

struct AccessControl {
  std::vector<AllowedCommand> allowed;  // sorted by name
  std::vector<AllowedCommand> denied;   // sorted by name
  // Whether the program lists its own commands in the tables (then they are checked too).
  bool app_commands_listed = false;
};

// Who is calling: whether the page is one of the program's own (served by its local scheme) and
// the label of the window it runs in.
struct CallOrigin {
  bool local = false;
  std::string window;
};

inline constexpr std::string_view kPluginPrefix = "plugin:";

// The 15 permission definitions of the shell's modules and the plugins.
std::vector<PermissionDefinition> permission_definitions();

// The one capability of the window "main".
Capability main_capability();

// Expands the capabilities' permission sets through the definitions into the allowed and denied
// command tables; fails on a reference to a definition, set or permission that does not exist.
std::expected<AccessControl, std::string> resolve_access_control(
    const std::vector<PermissionDefinition>& definitions,
    const std::vector<Capability>& capabilities);

// The resolved tables of the program. Should resolution ever fail, no plugin call is allowed.
AccessControl main_access_control();

// The rejection text of a call that no grant allows.
std::string not_allowed_by_acl(std::string_view command);

// Whether `command` may run for `origin`. Plugin calls need a grant; the program's own commands
// pass unchecked from its own pages, and are checked like plugin calls from any other page.
std::expected<void, std::string> check_page_call(const AccessControl& acl, std::string_view command,
                                                 const CallOrigin& origin);

}  // namespace lumara
