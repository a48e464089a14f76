// A page's calls through the bridge: access check, the plugin calls Lumara answers itself, and the
// program's own commands.
#include "dispatch/page_calls.h"

#include <gtest/gtest.h>

#include "commands/plugins.h"
#include "support/test_app.h"

namespace lumara {
namespace {

using test::Outcome;
using test::RecordingResponder;
using test::TestApp;

// The origin that page_call uses by default. AnotherOriginGetsNothing shows that the same origin
// with its first field false is refused every call.
const CallOrigin kMainPage{true, "main"};

// Parses the args text as JSON, routes the call through handle_page_call with a recording
// responder, and blocks until it answers.
Outcome page_call(TestApp& t, const std::string& name, const std::string& args = "{}",
                  const CallOrigin& origin = kMainPage) {
  auto responder = std::make_shared<RecordingResponder>();
  handle_page_call(t.app(), origin, Call{name, nlohmann::json::parse(args), responder});
  return responder->wait();
}

// A refused call is answered exactly once and leaves no shell record. set_autostart, which the
// program allows, records "autostart on".
TEST(PageCalls, ACallOutsideTheTableIsRefusedAndDoesNothing) {
  TestApp t;
  auto outcome = page_call(t, "plugin:autostart|enable");
  EXPECT_EQ(outcome.err, "Command plugin:autostart|enable not allowed by ACL");
  EXPECT_EQ(outcome.answers, 1);
  EXPECT_EQ(page_call(t, "plugin:window|show").err,
            "Command plugin:window|show not allowed by ACL");
  EXPECT_EQ(page_call(t, "plugin:log|log", R"({"message":"x"})").err,
            "Command plugin:log|log not allowed by ACL");
  EXPECT_TRUE(t.shell.records().empty());
  // The program's own command does the same thing and is allowed.
  EXPECT_EQ(page_call(t, "set_autostart", R"({"enabled":true})").ok, "null");
  EXPECT_EQ(t.shell.records(), std::vector<std::string>{"autostart on"});
}

// Both a program command and a plugin call are refused for this origin. The kv_get that follows,
// from the main page, returns null, which shows the refused kv_set wrote nothing.
TEST(PageCalls, AnotherOriginGetsNothing) {
  TestApp t;
  const CallOrigin outside{false, "main"};
  EXPECT_EQ(page_call(t, "kv_set", R"({"key":"k","value":"v"})", outside).err,
            "Command kv_set not allowed by ACL");
  EXPECT_EQ(page_call(t, "plugin:event|listen", R"({"event":"adhan-fire"})", outside).err,
            "Command plugin:event|listen not allowed by ACL");
  EXPECT_EQ(page_call(t, "kv_get", R"({"key":"k"})").ok, "null");  // nothing was written
}

// kv_all answers with an array of key/value objects. A name that is not a command gets "not
// found", which differs from the ACL refusal.
TEST(PageCalls, ApplicationCommandsAndUnknownNames) {
  TestApp t;
  EXPECT_EQ(page_call(t, "kv_set", R"({"key":"lumara_theme","value":"dark"})").ok, "null");
  EXPECT_EQ(page_call(t, "kv_all").ok, R"([{"key":"lumara_theme","value":"dark"}])");
  EXPECT_EQ(page_call(t, "get_everything").err, "Command get_everything not found");
}

// These names pass the access check but answer with the "allowed but not supported" error rather
// than "not allowed by ACL".
TEST(PageCalls, AllowedButUnimplementedCallsSaySo) {
  TestApp t;
  for (const char* name : {"plugin:menu|new", "plugin:updater|check", "plugin:path|join",
                           "plugin:notification|batch", "plugin:event|emit"}) {
    EXPECT_EQ(page_call(t, name).err,
              std::string("Command ") + name + " is allowed but not supported by Lumara");
  }
}

// Each listen returns an unsigned number, and two subscriptions to one event get different ones.
// The first id is spliced as raw JSON into unlisten. A space in the name, or a missing event key,
// is an error.
TEST(PageCalls, EventSubscriptionsGetDistinctIds) {
  TestApp t;
  auto first = page_call(t, "plugin:event|listen", R"({"event":"adhan-fire","handler":1})");
  auto second = page_call(t, "plugin:event|listen", R"({"event":"adhan-fire","handler":2})");
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_NE(*first.ok, *second.ok);
  EXPECT_TRUE(nlohmann::json::parse(*first.ok).is_number_unsigned());
  EXPECT_EQ(
      page_call(t, "plugin:event|unlisten", R"({"event":"adhan-fire","eventId":)" + *first.ok + "}")
          .ok,
      "null");
  EXPECT_EQ(page_call(t, "plugin:event|listen", R"({"event":"adhan fire"})").err,
            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  EXPECT_EQ(page_call(t, "plugin:event|listen", "{}").err,
            "invalid args `event` for command `plugin:event|listen`: command plugin:event|listen "
            "missing required key event");
}

// The accepted names use only letters, digits, '-', '/', ':' and '_'. An empty name, a space, a
// dot, a non-ASCII letter and a trailing newline are each rejected.
TEST(PageCalls, EventNames) {
  for (const char* name : {"adhan-fire", "a", "ns:name/part_2"}) {
    EXPECT_TRUE(is_valid_event_name(name)) << name;
  }
  for (const char* name : {"", "adhan fire", "adhan.fire", "é", "a\n"}) {
    EXPECT_FALSE(is_valid_event_name(name)) << name;
  }
}

// Both permission queries answer granted. A notify without a body is recorded with an empty body,
// while one without a title fails and adds no record.
TEST(PageCalls, NotificationsArePermittedAndShown) {
  TestApp t;
  std::vector<std::string> lines;
  EXPECT_EQ(page_call(t, "plugin:notification|is_permission_granted").ok, "true");
  EXPECT_EQ(page_call(t, "plugin:notification|request_permission").ok, R"("granted")");
  EXPECT_EQ(page_call(t, "plugin:notification|notify", R"({"title":"Lumara","body":"Fajr"})").ok,
            "null");
  EXPECT_EQ(page_call(t, "plugin:notification|notify", R"({"title":"Only a title"})").ok, "null");
  EXPECT_TRUE(page_call(t, "plugin:notification|notify", R"({"body":"no title"})").err);
  EXPECT_EQ(t.shell.records(),
            (std::vector<std::string>{R"({"notification":{"title":"Lumara","body":"Fajr"}})",
                                      R"({"notification":{"title":"Only a title","body":""}})"}));
}

// is_visible follows the shell's window state: after hide_window on "main", it answers false.
TEST(PageCalls, ReadOnlyFactsAboutTheAppAndWindow) {
  TestApp t;
  EXPECT_EQ(page_call(t, "plugin:app|name").ok, R"("Lumara")");
  EXPECT_EQ(page_call(t, "plugin:app|version").ok, R"("1.0.3")");
  EXPECT_EQ(page_call(t, "plugin:app|identifier").ok, R"("com.orvanta.lumara")");
  EXPECT_EQ(page_call(t, "plugin:window|title").ok, R"("Lumara")");
  EXPECT_EQ(page_call(t, "plugin:window|is_visible").ok, "true");
  ASSERT_TRUE(t.shell.hide_window("main"));
  EXPECT_EQ(page_call(t, "plugin:window|is_visible").ok, "false");
}

}  // namespace
}  // namespace lumara
