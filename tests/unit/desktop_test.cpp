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

std::vector<std::string> records_after(HeadlessShell& shell, std::size_t from) {
  auto all = shell.records();
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

TEST(WindowEvent, CloseHidesTheWindowWhileCloseToTrayIsOn) {
  TestApp t;
  WindowEvent close{WindowEvent::Kind::CloseRequested};
  handle_window_event(t.app(), "main", close);
  EXPECT_TRUE(close.close_prevented);
  EXPECT_FALSE(t.shell.window("main").visible);
  EXPECT_EQ(t.shell.records(), std::vector<std::string>{"hide main"});
}

TEST(WindowEvent, CloseGoesAheadOnceCloseToTrayIsOff) {
  TestApp t;
  ASSERT_EQ(t.call("set_close_to_tray", R"({"enabled":false})").outcome.ok, "null");
  WindowEvent close{WindowEvent::Kind::CloseRequested};
  handle_window_event(t.app(), "main", close);
  EXPECT_FALSE(close.close_prevented);
  EXPECT_TRUE(t.shell.window("main").visible);
  EXPECT_TRUE(t.shell.records().empty());
}

TEST(WindowEvent, TheWindowThatAskedIsHiddenAndOtherEventsAreIgnored) {
  TestApp t;
  t.shell.add_window("other");
  WindowEvent close{WindowEvent::Kind::CloseRequested};
  handle_window_event(t.app(), "other", close);
  EXPECT_FALSE(t.shell.window("other").visible);
  EXPECT_TRUE(t.shell.window("main").visible);

  WindowEvent other{WindowEvent::Kind::Other};
  handle_window_event(t.app(), "main", other);
  EXPECT_FALSE(other.close_prevented);
  EXPECT_EQ(t.shell.records(), std::vector<std::string>{"hide other"});
}

TEST(WindowEvent, WithoutRegisteredStatesACloseIsStillCancelled) {
  TestApp t;
  App app = t.app();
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
  for (const auto& c : cases) {
    TestApp t;
    ASSERT_TRUE(t.shell.hide_window("main"));
    std::size_t before = t.shell.records().size();
    handle_tray_icon_event(t.app(), c.event);
    EXPECT_EQ(t.shell.window("main").visible, c.shows)
        << static_cast<int>(c.event.kind) << " " << static_cast<int>(c.event.button) << " "
        << static_cast<int>(c.event.state);
    if (c.shows) {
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

  handle_tray_menu_event(t.app(), "stop");
  EXPECT_EQ(records_after(t.shell, before),
            (std::vector<std::string>{"show main", "unminimize main", "focus main",
                                      "eval main window.stopAdhan && window.stopAdhan()"}));
  EXPECT_FALSE(t.shell.exit_code());

  handle_tray_menu_event(t.app(), "quit");
  EXPECT_EQ(t.shell.exit_code(), 0);
}

TEST(TrayMenu, OtherIdsDoNothing) {
  TestApp t;
  for (const char* id : {"", "Show", "show ", " show", "sho", "shows", "QUIT", "quit\n", "exit"}) {
    handle_tray_menu_event(t.app(), id);
  }
  EXPECT_TRUE(t.shell.records().empty());
  EXPECT_FALSE(t.shell.exit_code());
}

TEST(TrayMenu, WithoutTheMainWindowNothingHappens) {
  TestApp t;
  t.shell.remove_window("main");
  handle_tray_menu_event(t.app(), "stop");
  handle_tray_menu_event(t.app(), "show");
  handle_tray_icon_event(t.app(), {Kind::Click, Button::Left, State::Up});
  EXPECT_TRUE(t.shell.records().empty());
}

TEST(SecondInstance, ShowsTheWindowAndIgnoresItsArguments) {
  TestApp t;
  ASSERT_TRUE(t.shell.hide_window("main"));
  handle_second_instance(t.app(), {"/usr/bin/lumara", "--hidden"}, "/tmp");
  auto window = t.shell.window("main");
  EXPECT_TRUE(window.visible);
  EXPECT_FALSE(window.minimized);
  EXPECT_TRUE(window.focused);
}

TEST(Autostart, SetAndGetThroughTheLaunchAtLoginService) {
  TestApp t;
  EXPECT_EQ(t.call("get_autostart").outcome.ok, "false");
  EXPECT_EQ(t.call("set_autostart", R"({"enabled":true})").outcome.ok, "null");
  EXPECT_EQ(t.call("get_autostart").outcome.ok, "true");
  EXPECT_EQ(t.call("set_autostart", R"({"enabled":false})").outcome.ok, "null");
  EXPECT_EQ(t.call("get_autostart").outcome.ok, "false");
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
  t.shell.set_autostart_error("cannot write the entry: Permission denied");
  EXPECT_EQ(t.call("get_autostart").outcome.ok, "false");
  EXPECT_EQ(t.call("set_autostart", R"({"enabled":false})").outcome.err,
            "cannot write the entry: Permission denied");
}

TEST(OpenUrl, OnlyTheExactHttpsPrefixReachesTheBrowser) {
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.org/a?b=c", true},
      {"https://", true},  // exactly the prefix: nothing more is checked
      {"https://x y", true},
      {"http://example.org", false},
      {"HTTPS://example.org", false},
      {"Https://example.org", false},
      {" https://example.org", false},
      {"https:/", false},
      {"", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) {
    TestApp t;
    nlohmann::json args = {{"url", c.url}};
    auto result = t.call("open_url", args.dump());
    if (c.opens) {
      EXPECT_EQ(result.outcome.ok, "null") << c.url;
      EXPECT_EQ(t.shell.records(), std::vector<std::string>{std::string("open ") + c.url});
    } else {
      EXPECT_EQ(result.outcome.err, "only https links are allowed") << c.url;
      EXPECT_TRUE(t.shell.records().empty()) << c.url;
    }
  }
}

TEST(OpenUrl, TheHandlersErrorIsPassedThrough) {
  TestApp t;
  t.shell.set_browser_error("no application is registered as handling this link");
  EXPECT_EQ(t.call("open_url", R"({"url":"https://example.org"})").outcome.err,
            "no application is registered as handling this link");
  EXPECT_EQ(t.call("open_url", R"({"url":7})").outcome.err,
            "invalid args `url` for command `open_url`: invalid type: integer `7`, expected a "
            "string");
}

}  // namespace
}  // namespace lumara
