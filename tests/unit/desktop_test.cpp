// The window, tray and second-instance handlers and the three desktop commands, played through
// the headless shell.
#include "commands/desktop.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace lumara {
namespace {

using test::TestApp;
using Kind = TrayIconEvent::Kind;
using Button = TrayIconEvent::Button;
using State = TrayIconEvent::State;

// Returns only the records added after index from. Clamping to the log's size keeps the start
// iterator in range, so an overlong index gives an empty list.
std::vector<std::string> records_after(HeadlessShell& shell, std::size_t from) {
  auto all = shell.records();
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

TEST(WindowEvent, CloseHidesTheWindowWhileCloseToTrayIsOn) {
  TestApp t;
  WindowEvent close{WindowEvent::Kind::CloseRequested};
  // With close-to-tray on by default, a close request is cancelled through close_prevented and
  // becomes a hide, which the shell logs as "hide main".
  handle_window_event(t.app(), "main", close);
  EXPECT_TRUE(close.close_prevented);
  EXPECT_FALSE(t.shell.window("main").visible);
  EXPECT_EQ(t.shell.records(), std::vector<std::string>{"hide main"});
}

TEST(WindowEvent, CloseGoesAheadOnceCloseToTrayIsOff) {
  TestApp t;
  // Commands answer with JSON text, and a setter's empty result reads "null".
  ASSERT_EQ(t.call("set_close_to_tray", R"({"enabled":false})").outcome.ok, "null");
  WindowEvent close{WindowEvent::Kind::CloseRequested};
  handle_window_event(t.app(), "main", close);
  EXPECT_FALSE(close.close_prevented);
  EXPECT_TRUE(t.shell.window("main").visible);
  // When the close is allowed, the handler records nothing, not even a hide.
  EXPECT_TRUE(t.shell.records().empty());
}

TEST(WindowEvent, TheWindowThatAskedIsHiddenAndOtherEventsAreIgnored) {
  TestApp t;
  t.shell.add_window("other");
  WindowEvent close{WindowEvent::Kind::CloseRequested};
  // The hide applies to the window that raised the event, not always to "main".
  handle_window_event(t.app(), "other", close);
  EXPECT_FALSE(t.shell.window("other").visible);
  EXPECT_TRUE(t.shell.window("main").visible);

  // Events other than a close request are ignored: they are not prevented and add no record, so
  // the log holds only the earlier hide.
  WindowEvent other{WindowEvent::Kind::Other};
  handle_window_event(t.app(), "main", other);
  EXPECT_FALSE(other.close_prevented);
  EXPECT_EQ(t.shell.records(), std::vector<std::string>{"hide other"});
}

TEST(WindowEvent, WithoutRegisteredStatesACloseIsStillCancelled) {
  TestApp t;
  App app = t.app();
  // With no state registry the setting cannot be read, and the handler still prevents the close,
  // so close-to-tray is the fallback.
  app.states = nullptr;
  WindowEvent close{WindowEvent::Kind::CloseRequested};
  handle_window_event(app, "main", close);
  EXPECT_TRUE(close.close_prevented);
}

TEST(TrayIcon, OnlyALeftClickReleasedShowsTheWindow) {
  struct Case {
    TrayIconEvent event;
    bool shows;
  };
  const Case cases[] = {
      {{Kind::Click, Button::Left, State::Up}, true},
      {{Kind::Click, Button::Left, State::Down}, false},
      {{Kind::Click, Button::Right, State::Up}, false},
      {{Kind::Click, Button::Middle, State::Up}, false},
      {{Kind::DoubleClick, Button::Left, State::Up}, false},
      {{Kind::Enter, Button::Left, State::Up}, false},
      {{Kind::Move, Button::Left, State::Up}, false},
      {{Kind::Leave, Button::Left, State::Up}, false},
  };
  // Each case gets a fresh TestApp so one event's effect cannot leak into the next. The window is
  // hidden first so a show can be seen.
  for (const auto& c : cases) {
    TestApp t;
    ASSERT_TRUE(t.shell.hide_window("main"));
    // The hide's own record is counted in before, so only what the handler did is compared.
    std::size_t before = t.shell.records().size();
    handle_tray_icon_event(t.app(), c.event);
    EXPECT_EQ(t.shell.window("main").visible, c.shows)
        << static_cast<int>(c.event.kind) << " " << static_cast<int>(c.event.button) << " "
        << static_cast<int>(c.event.state);
    if (c.shows) {
      // Only a released left click shows the window, and it always does so as show, unminimize,
      // then focus, in that order.
      EXPECT_EQ(records_after(t.shell, before),
                (std::vector<std::string>{"show main", "unminimize main", "focus main"}));
    } else {
      EXPECT_TRUE(records_after(t.shell, before).empty());
    }
  }
}

TEST(TrayMenu, ShowStopAndQuit) {
  TestApp t;
  ASSERT_TRUE(t.shell.hide_window("main"));
  std::size_t before = t.shell.records().size();
  handle_tray_menu_event(t.app(), "show");
  EXPECT_TRUE(t.shell.window("main").visible);
  EXPECT_TRUE(t.shell.window("main").focused);

  // "stop" only evaluates the script in the main window. The window.stopAdhan guard skips the call
  // when the page defines no such function. The window is not shown again, so the three records
  // before it come from "show".
  handle_tray_menu_event(t.app(), "stop");
  EXPECT_EQ(records_after(t.shell, before),
            (std::vector<std::string>{"show main", "unminimize main", "focus main",
                                      "eval main window.stopAdhan && window.stopAdhan()"}));
  // No exit code is set until "quit" asks the shell to exit with 0.
  EXPECT_FALSE(t.shell.exit_code());

  handle_tray_menu_event(t.app(), "quit");
  EXPECT_EQ(t.shell.exit_code(), 0);
}

TEST(TrayMenu, OtherIdsDoNothing) {
  TestApp t;
  // Menu ids must match exactly: other case, blanks around the id, prefixes, a trailing newline
  // and similar words all do nothing.
  for (const char* id : {"", "Show", "show ", " show", "sho", "shows", "QUIT", "quit\n", "exit"}) {
    handle_tray_menu_event(t.app(), id);
  }
  EXPECT_TRUE(t.shell.records().empty());
  EXPECT_FALSE(t.shell.exit_code());
}

TEST(TrayMenu, WithoutTheMainWindowNothingHappens) {
  TestApp t;
  t.shell.remove_window("main");
  // With "main" gone, both menu actions and the tray click find no window and record nothing.
  handle_tray_menu_event(t.app(), "stop");
  handle_tray_menu_event(t.app(), "show");
  handle_tray_icon_event(t.app(), {Kind::Click, Button::Left, State::Up});
  EXPECT_TRUE(t.shell.records().empty());
}

TEST(SecondInstance, ShowsTheWindowAndIgnoresItsArguments) {
  TestApp t;
  ASSERT_TRUE(t.shell.hide_window("main"));
  // The second instance's arguments, "--hidden" included, and its working directory are ignored.
  // The existing window is shown, unminimized and focused.
  handle_second_instance(t.app(), {"/usr/bin/lumara", "--hidden"}, "/tmp");
  auto window = t.shell.window("main");
  EXPECT_TRUE(window.visible);
  EXPECT_FALSE(window.minimized);
  EXPECT_TRUE(window.focused);
}

TEST(Autostart, SetAndGetThroughTheLaunchAtLoginService) {
  TestApp t;
  // The value read back comes from the shell's launch-at-login service, so each set is seen by the
  // next get.
  EXPECT_EQ(t.call("get_autostart").outcome.ok, "false");
  EXPECT_EQ(t.call("set_autostart", R"({"enabled":true})").outcome.ok, "null");
  EXPECT_EQ(t.call("get_autostart").outcome.ok, "true");
  EXPECT_EQ(t.call("set_autostart", R"({"enabled":false})").outcome.ok, "null");
  EXPECT_EQ(t.call("get_autostart").outcome.ok, "false");
  // A refused argument always reads "invalid args `<name>` for command `<command>`: <reason>";
  // here the reason is a type error, next a missing key.
  EXPECT_EQ(t.call("set_autostart", R"({"enabled":"yes"})").outcome.err,
            "invalid args `enabled` for command `set_autostart`: invalid type: string \"yes\", "
            "expected a boolean");
  EXPECT_EQ(t.call("set_autostart", "{}").outcome.err,
            "invalid args `enabled` for command `set_autostart`: command set_autostart missing "
            "required key enabled");
}

TEST(Autostart, ServiceFailuresRejectTheChangeButReadAsOff) {
  TestApp t;
  ASSERT_EQ(t.call("set_autostart", R"({"enabled":true})").outcome.ok, "null");
  // Once the service fails, a read gives "false" instead of an error, while a change returns the
  // service's message unchanged as its error.
  t.shell.set_autostart_error("cannot write the entry: Permission denied");
  EXPECT_EQ(t.call("get_autostart").outcome.ok, "false");
  EXPECT_EQ(t.call("set_autostart", R"({"enabled":false})").outcome.err,
            "cannot write the entry: Permission denied");
}

// Only a text that is exactly one https address reaches the desktop's handler.
TEST(OpenUrl, OnlyOneValidHttpsAddressReachesTheBrowser) {
  using namespace std::string_literals;
  constexpr const char* kOnlyHttps = "only https links are allowed";
  constexpr const char* kNotOne = "the link is not one valid https address";
  struct Case {
    std::string url;
    const char* refusal;  // null: handed to the browser unchanged
  };
  // Userinfo, ports, IPv6 literals, valid percent escapes, '/' and '?' in the fragment, and raw
  // UTF-8 letters all pass. NUL (kept by the s literals), control and C1 characters, invalid
  // UTF-8, blanks, an empty host, a non-numeric port, an unclosed bracket, two '@', '<', '"',
  // '\\', bad escapes and a second '#' are refused.
  const Case cases[] = {
      {"https://example.org/a?b=c", nullptr},
      {"https://example.org", nullptr},
      {"https://www.openstreetmap.org/?mlat=21.4225&mlon=39.8262#map=17/21.4225/39.8262", nullptr},
      {"https://user:pw@example.org:8443/p;x=1/(a)*,~!$'+@:?q=a/b?c&d=%D8%B5#frag/x?y", nullptr},
      {"https://[2001:db8::1]:8080/", nullptr},
      {"https://ar.wikipedia.org/wiki/صلاة", nullptr},  // letters beyond ASCII as they are
      {"http://example.org", kOnlyHttps},
      {"HTTPS://example.org", kOnlyHttps},
      {"Https://example.org", kOnlyHttps},
      {" https://example.org", kOnlyHttps},
      {"https:/", kOnlyHttps},
      {"", kOnlyHttps},
      {"file:///etc/passwd", kOnlyHttps},
      {"javascript:alert(1)", kOnlyHttps},
      // A second address after a line break, and control characters of every kind.
      {"https://example.org/\nfile:///etc/passwd", kNotOne},
      {"https://example.org/\r\nhttps://evil.example", kNotOne},
      {"https://example.org/\0file:///etc/passwd"s, kNotOne},
      {"https://example.org\0"s, kNotOne},
      {"https://example.org/\t", kNotOne},
      {"https://example.org/\x7F", kNotOne},
      {"https://example.org/\xC2\x85next", kNotOne},  // NEL, a C1 control
      {"https://example.org/\xFF", kNotOne},          // not UTF-8
      {"https://example.org/ https://evil.example", kNotOne},
      {"https://x y", kNotOne},
      // No host, or a host or port that is none.
      {"https://", kNotOne},
      {"https:///etc/passwd", kNotOne},
      {"https://:443/", kNotOne},
      {"https://example.org:44a3/", kNotOne},
      {"https://[::1/", kNotOne},
      {"https://a@b@example.org/", kNotOne},
      // Characters outside the address syntax, and broken escapes.
      {"https://example.org/<script>", kNotOne},
      {"https://example.org/a\"b", kNotOne},
      {"https://example.org/a\\b", kNotOne},
      {"https://example.org/%zz", kNotOne},
      {"https://example.org/%4", kNotOne},
      {"https://example.org/#a#b", kNotOne},
  };
  for (const auto& c : cases) {
    TestApp t;
    // As the page's bridge hands it over: the text exactly, whatever bytes it holds.
    auto result = t.call_with_payload("open_url", nlohmann::json{{"url", c.url}});
    if (c.refusal == nullptr) {
      EXPECT_EQ(result.outcome.ok, "null") << c.url;
      // An accepted address reaches the browser byte for byte, recorded as "open " plus the exact
      // text.
      EXPECT_EQ(t.shell.records(), std::vector<std::string>{"open " + c.url});
    } else {
      EXPECT_EQ(result.outcome.err, c.refusal) << c.url;
      EXPECT_TRUE(t.shell.records().empty()) << c.url;
    }
  }
}

TEST(OpenUrl, TheHandlersErrorIsPassedThrough) {
  TestApp t;
  // The browser handler's failure text is returned as the command's error without change.
  t.shell.set_browser_error("no application is registered as handling this link");
  EXPECT_EQ(t.call("open_url", R"({"url":"https://example.org"})").outcome.err,
            "no application is registered as handling this link");
  // The type check runs before the browser is tried, so the set browser error does not appear
  // here.
  EXPECT_EQ(t.call("open_url", R"({"url":7})").outcome.err,
            "invalid args `url` for command `open_url`: invalid type: integer `7`, expected a "
            "string");
}

}  // namespace
}  // namespace lumara
