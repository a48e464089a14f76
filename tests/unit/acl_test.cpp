// The access-control tables: the definitions, what the capability resolves to, and the check of
// each page call.
#include "app/acl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/context.h"

namespace lumara {
namespace {

// Checks the permission tables that permission_definitions returns, the allowed table that
// main_access_control resolves from them, and check_page_call's verdict on single page calls. The
// definition tests count each key's permissions and default-set entries, and pair every allow-
// identifier with its deny- twin. The resolution tests expect 115 sorted plugin commands, each
// with one local grant for window "main", and feed resolve_access_control unknown, looping and
// denying references. kMainPage, a local call from window "main", is the origin those grants
// accept.
const CallOrigin kMainPage{true, "main"};

// Collects the allowed names in table order, so the tests can check that order and binary-search
// it.
std::vector<std::string> allowed_names(const AccessControl& acl) {
  std::vector<std::string> names;
  for (const auto& entry : acl.allowed) names.push_back(entry.name);
  return names;
}

TEST(AclDefinitions, FifteenDefinitionsWith384Permissions) {
  auto definitions = permission_definitions();
  ASSERT_EQ(definitions.size(), 15u);
  // key -> {permissions, entries in the default set}
  const std::map<std::string, std::pair<std::size_t, std::size_t>> expected = {
      {"autostart", {6, 3}},     {"core", {0, 9}},           {"core:app", {30, 8}},
      {"core:event", {8, 4}},    {"core:image", {10, 5}},    {"core:menu", {44, 22}},
      {"core:path", {16, 8}},    {"core:resources", {2, 1}}, {"core:tray", {24, 12}},
      {"core:webview", {36, 4}}, {"core:window", {156, 28}}, {"dialog", {10, 3}},
      {"log", {2, 1}},           {"notification", {32, 16}}, {"updater", {8, 4}},
  };
  // The first numbers in the map add up to the total: 6+0+30+8+10+44+16+2+24+36+156+10+2+32+8 =
  // 384.
  std::size_t total = 0;
  for (const auto& d : definitions) {
    auto it = expected.find(d.key);
    // A key absent from the map stops the test here, before it->second would be read through
    // end().
    ASSERT_NE(it, expected.end()) << d.key;
    EXPECT_EQ(d.permissions.size(), it->second.first) << d.key;
    EXPECT_EQ(d.default_set.permissions.size(), it->second.second) << d.key;
    EXPECT_EQ(d.default_set.identifier, "default");
    EXPECT_EQ(d.default_set.description, "");
    total += d.permissions.size();
  }
  EXPECT_EQ(total, 384u);
}

TEST(AclDefinitions, EveryCommandHasAnAllowAndADenyPermission) {
  for (const auto& d : permission_definitions()) {
    std::set<std::string> ids;
    for (const auto& p : d.permissions) {
      ids.insert(p.identifier);
      if (p.identifier.starts_with("allow-")) {
        ASSERT_EQ(p.allow.size(), 1u) << p.identifier;
        EXPECT_TRUE(p.deny.empty());
        std::string command = p.allow[0];
        // Identifiers use hyphens where command names use underscores, so an allow[0] of
        // "set_title" must sit under "allow-set-title".
        std::replace(command.begin(), command.end(), '_', '-');
        bool alias =
            d.key == "dialog" && (p.identifier == "allow-ask" || p.identifier == "allow-confirm");
        // In "dialog", allow-ask and allow-confirm both grant the "message" command instead of a
        // command named after them.
        if (alias) {
          EXPECT_EQ(p.allow[0], "message");
        } else {
          EXPECT_EQ(p.identifier, "allow-" + command);
        }
      } else {
        ASSERT_TRUE(p.identifier.starts_with("deny-")) << p.identifier;
        ASSERT_EQ(p.deny.size(), 1u);
        EXPECT_TRUE(p.allow.empty());
      }
    }
    for (const auto& p : d.permissions) {
      // substr(6) drops "allow-" and substr(5) drops "deny-", so "allow-title" looks for
      // "deny-title" and back; ids is filled in the first loop, so a twin may come before or after
      // its pair.
      std::string twin = p.identifier.starts_with("allow-") ? "deny-" + p.identifier.substr(6)
                                                            : "allow-" + p.identifier.substr(5);
      EXPECT_TRUE(ids.contains(twin)) << d.key << " " << p.identifier;
    }
  }
}

TEST(AclResolution, TheCapabilityResolvesToThe115AllowedCommands) {
  auto acl = main_access_control();
  ASSERT_EQ(acl.allowed.size(), 115u);
  EXPECT_TRUE(acl.denied.empty());
  EXPECT_FALSE(acl.app_commands_listed);
  auto names = allowed_names(acl);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

  std::map<std::string, int> per_module;
  for (const auto& entry : acl.allowed) {
    // Every resolved name is a plugin command; the program's own commands never appear in the
    // table.
    ASSERT_TRUE(entry.name.starts_with("plugin:")) << entry.name;
    auto bar = entry.name.find('|');
    ASSERT_NE(bar, std::string::npos);
    // Seven characters skip "plugin:", and the module ends at the bar: "plugin:window|title"
    // counts for "window".
    ++per_module[entry.name.substr(7, bar - 7)];
    ASSERT_EQ(entry.grants.size(), 1u);
    EXPECT_TRUE(entry.grants[0].local_only);
    EXPECT_EQ(entry.grants[0].window, "main");
  }
  // These twelve counts sum to 115 and equal the default-set sizes in the first test for the same
  // modules; autostart, core and log add no entries.
  const std::map<std::string, int> expected = {
      {"app", 8},   {"dialog", 3},        {"event", 4},   {"image", 5},
      {"menu", 22}, {"notification", 16}, {"path", 8},    {"resources", 1},
      {"tray", 12}, {"updater", 4},       {"webview", 4}, {"window", 28},
  };
  EXPECT_EQ(per_module, expected);

  for (const char* name :
       {"plugin:event|listen", "plugin:event|unlisten", "plugin:notification|notify",
        "plugin:notification|is_permission_granted", "plugin:notification|request_permission",
        "plugin:window|is_visible", "plugin:window|title", "plugin:updater|download_and_install",
        "plugin:webview|internal_toggle_devtools", "plugin:app|shell_version"}) {
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), name)) << name;
  }
  // Commands that have permissions but lie outside the default sets, or belong to autostart, log
  // or core, must be missing.
  for (const char* name : {"plugin:window|show", "plugin:window|set_title", "plugin:app|app_show",
                           "plugin:webview|create_webview", "plugin:autostart|enable",
                           "plugin:log|log", "plugin:core|default"}) {
    EXPECT_FALSE(std::binary_search(names.begin(), names.end(), name)) << name;
  }
}

TEST(AclResolution, TheContextCarriesTheResolvedTables) {
  // Even with no embedded assets, the context holds the full resolved table.
  auto context = build_context({});
  EXPECT_EQ(context.access_control.allowed.size(), 115u);
}

TEST(AclResolution, BrokenReferencesFailAndCyclesAreCaught) {
  auto definitions = permission_definitions();
  Capability capability = main_capability();
  // The key before the colon names no definition, so the error names that key alone.
  capability.permissions = {"nowhere:default"};
  auto unknown = resolve_access_control(definitions, {capability});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "unknown permission definition `nowhere`");

  // The key exists but holds no such permission, so the error quotes the whole reference.
  capability.permissions = {"core:window:allow-fly"};
  auto missing = resolve_access_control(definitions, {capability});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "unknown permission `core:window:allow-fly`");

  // A definition whose default set lists itself must end in an error naming the set.
  definitions.push_back({"loop", {"default", "", {"loop:default"}}, {}});
  capability.permissions = {"loop:default"};
  auto cycle = resolve_access_control(definitions, {capability});
  ASSERT_FALSE(cycle);
  EXPECT_EQ(cycle.error(), "permission set `loop:default` includes itself");
}

TEST(AclResolution, ADenyPermissionWins) {
  auto definitions = permission_definitions();
  Capability capability = main_capability();
  // One extra deny leaves one entry in denied and refuses that command although the default set
  // allows it, while its neighbour stays allowed.
  capability.permissions.push_back("core:window:deny-title");
  auto acl = resolve_access_control(definitions, {capability});
  ASSERT_TRUE(acl);
  ASSERT_EQ(acl->denied.size(), 1u);
  EXPECT_EQ(check_page_call(*acl, "plugin:window|title", kMainPage).error(),
            "Command plugin:window|title not allowed by ACL");
  EXPECT_TRUE(check_page_call(*acl, "plugin:window|is_visible", kMainPage));
}

TEST(AclCheck, PluginCallsNeedAGrantForThisPageAndWindow) {
  auto acl = main_access_control();
  struct Case {
    const char* command;
    CallOrigin origin;
    bool allowed;
  };
  const CallOrigin outside{false, "main"};
  const CallOrigin other_window{true, "settings"};
  // The case and trailing-space variants show that names must match exactly; a granted command is
  // still refused from a non-local page or from another window.
  const Case cases[] = {
      {"plugin:event|listen", kMainPage, true},
      {"plugin:window|is_visible", kMainPage, true},
      {"plugin:window|title", kMainPage, true},
      {"plugin:updater|check", kMainPage, true},
      {"plugin:autostart|enable", kMainPage, false},
      {"plugin:window|show", kMainPage, false},
      {"plugin:window|set_title", kMainPage, false},
      {"plugin:webview|create_webview", kMainPage, false},
      {"plugin:log|log", kMainPage, false},
      {"plugin:Window|title", kMainPage, false},
      {"plugin:window|title ", kMainPage, false},
      {"plugin:", kMainPage, false},
      {"plugin:event|listen", outside, false},
      {"plugin:event|listen", other_window, false},
      // The program's own commands: unchecked from its own pages, refused from any other page.
      {"kv_set", kMainPage, true},
      {"no_such_command", kMainPage, true},
      {"kv_set", outside, false},
  };
  for (const auto& c : cases) {
    auto outcome = check_page_call(acl, c.command, c.origin);
    EXPECT_EQ(outcome.has_value(), c.allowed) << c.command << " local=" << c.origin.local;
    if (!c.allowed) {
      EXPECT_EQ(outcome.error(), std::string("Command ") + c.command + " not allowed by ACL");
    }
  }
}

// A default-built table has no grants: each plugin call is refused, while a command without the
// "plugin:" prefix passes.
TEST(AclCheck, AnEmptyTableRefusesEveryPluginCall) {
  AccessControl empty;
  EXPECT_FALSE(check_page_call(empty, "plugin:event|listen", kMainPage));
  EXPECT_TRUE(check_page_call(empty, "kv_all", kMainPage));
}

}  // namespace
}  // namespace lumara
