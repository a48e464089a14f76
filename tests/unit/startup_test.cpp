// Start-up without a display: the environment, the configuration thread, the setup hook with its
// tray and hidden start.
#include "app/startup.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "commands/desktop.h"
#include "support/test_app.h"

namespace lumara {
namespace {

using test::TempDir;

// A shell, a task pool and a context, without shared states: setup registers them.
struct Bench {
  // The update checks started: each records whether the tray existed when it ran.
  std::mutex mutex;
  // Notified after each push into update_checks, so checks_after_a_while wakes as soon as the
  // first check has been recorded instead of waiting out its whole limit.
  std::condition_variable checked;
  std::vector<bool> update_checks;

  TempDir dir;
  HeadlessShell shell;
  // No update endpoint: the update check that setup starts ends without touching the network.
  AppContext context = [] {
    AppContext c = build_context({});
    c.updater.endpoints.clear();
    return c;
  }();
  // Null until run; setup fills it through the reference, and the callback compares running.states
  // with this pointer.
  std::unique_ptr<SharedStates> states;
  // Last, so that it is destroyed first: its workers finish before what they use goes away.
  TaskPool tasks{1};
  // Holds pointers to shell, tasks and context, which are declared above it and so are built
  // before it; states starts null and setup is expected to set it.
  App app{&shell, nullptr, &tasks, &context};

  // Both resource paths point into the fresh temporary folder where no file exists, so those
  // databases stay closed, while the data folder is where searches.db gets created.
  StatePaths paths() {
    return {dir.path() / "resources/lumara-quran.db", dir.path() / "resources/lumara-hadith.db",
            dir.path() / "data"};
  }
  // The callback stands in for the update check that setup starts. It records true only when it
  // sees this bench's shell with a tray already built and the same states that setup stored, so a
  // check run too early or with other states shows up as false.
  std::expected<void, std::string> run(std::vector<std::string> args) {
    return setup(app, states, paths(), args, [this](App running) {
      bool tray = running.shell == &shell && shell.tray().has_value();
      std::lock_guard lock(mutex);
      update_checks.push_back(tray && running.states == states.get());
      checked.notify_all();
    });
  }
  // Waits up to limit for the first check, then waits 100 ms more so that a second check would
  // also be caught. For example, one proper check returns {true}, and no check within 300 ms
  // returns an empty vector.
  std::vector<bool> checks_after_a_while(
      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex);
    checked.wait_for(lock, limit, [this] { return !update_checks.empty(); });
    // The lock is released during the sleep so that the callback thread can still take the mutex
    // and record a late check.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lock.lock();
    return update_checks;
  }
};

// The whole value is compared, so adding, dropping or reordering a flag in set_browser_arguments
// fails this test.
TEST(Startup, BrowserArgumentsAreSetInTheEnvironment) {
  ASSERT_TRUE(set_browser_arguments());
  EXPECT_STREQ(std::getenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"),
               "--disable-background-timer-throttling --disable-renderer-backgrounding "
               "--disable-backgrounding-occluded-windows");
}

TEST(Startup, TheConfigurationIsBuiltOnItsOwnThread) {
  std::string name;
  std::size_t stack = 0;
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  // The lambda records the running thread's name, stack size and identity; the captured variables
  // are read only after build_context_on_config_thread has returned.
  auto context = build_context_on_config_thread([&] {
    char buffer[64] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    other_thread = !pthread_equal(pthread_self(), caller);
    return build_context({});
  });
  ASSERT_TRUE(context);
  EXPECT_EQ(context->identity.identifier, "com.orvanta.lumara");
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(name, "generated shell");  // the system keeps the first 15 bytes of the name
  EXPECT_GE(stack, 8u * 1024 * 1024);
}

TEST(Startup, AConfigurationThatFailsIsFatal) {
  // A throw inside the builder comes back as an error value with a fixed message, not as an
  // exception to the caller.
  auto context = build_context_on_config_thread(
      []() -> AppContext { throw std::runtime_error("out of memory"); });
  ASSERT_FALSE(context);
  EXPECT_EQ(context.error(), "the generated shell context panicked while it was being built");
}

// Only an element exactly equal to --hidden matches, at any position including the first. Changes
// of case, dashes, spaces, suffixes and prefixes all fail, and an empty list gives false.
TEST(Startup, HiddenArgumentMatchesByteForByte) {
  using Args = std::vector<std::string>;
  EXPECT_TRUE(has_hidden_argument(Args{"/usr/bin/lumara", "--hidden"}));
  EXPECT_TRUE(has_hidden_argument(Args{"/usr/bin/lumara", "--hidden", "x"}));
  EXPECT_TRUE(has_hidden_argument(Args{"/usr/bin/lumara", "a", "b", "--hidden"}));
  EXPECT_TRUE(has_hidden_argument(Args{"--hidden"}));  // the program path counts too
  for (const char* near : {"--HIDDEN", "-hidden", "--hidden ", " --hidden", "--hidden=1", "--hidde",
                           "hidden", "--Hidden", "\xff--hidden"}) {
    EXPECT_FALSE(has_hidden_argument(Args{"/usr/bin/lumara", near})) << near;
  }
  EXPECT_FALSE(has_hidden_argument(Args{}));
}

TEST(Setup, RegistersTheStatesBuildsTheTrayAndKeepsTheWindow) {
  Bench b;
  ASSERT_TRUE(b.run({"/usr/bin/lumara"}));
  ASSERT_TRUE(b.states);
  EXPECT_EQ(b.app.states, b.states.get());
  EXPECT_FALSE(b.states->quran.conn);  // missing resource databases: start-up goes on
  EXPECT_FALSE(b.states->hadith.conn);
  EXPECT_TRUE(b.states->search.conn);
  EXPECT_TRUE(b.states->close_to_tray.value.load());
  // The shell records one line per action; this line names the tray id and the ids of its three
  // menu items.
  EXPECT_EQ(b.shell.records(), std::vector<std::string>{"tray main-tray show stop quit"});
  EXPECT_TRUE(b.shell.window("main").visible);

  auto tray = b.shell.tray();
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->tooltip, "Lumara \u2014 prayer times & adhan");
  ASSERT_EQ(tray->menu.size(), 3u);
  EXPECT_EQ(tray->menu[0].text, "Show Lumara");
  EXPECT_EQ(tray->menu[1].text, "Stop adhan");
  EXPECT_EQ(tray->menu[2].text, "Quit Lumara");
  EXPECT_FALSE(tray->menu_on_left_click);
}

// Each pass uses a fresh Bench, so plain and hidden starts are each shown to make exactly one
// check, and only after the tray exists.
TEST(Setup, TheUpdateCheckStartsOnceAfterTheTrayExists) {
  for (auto args : {std::vector<std::string>{"/usr/bin/lumara"},
                    std::vector<std::string>{"/usr/bin/lumara", "--hidden"}}) {
    Bench b;
    ASSERT_TRUE(b.run(args));
    EXPECT_EQ(b.checks_after_a_while(), std::vector<bool>{true});
  }
}

// The 300 ms limit bounds the wait for a check that must never arrive.
TEST(Setup, AFailedSetupStartsNoUpdateCheck) {
  Bench b;
  b.shell.set_tray_error("no tray icon image");
  ASSERT_FALSE(b.run({"/usr/bin/lumara"}));
  EXPECT_TRUE(b.checks_after_a_while(std::chrono::milliseconds(300)).empty());
}

TEST(Setup, TheTrayHandlersReachTheRunningApp) {
  Bench b;
  ASSERT_TRUE(b.run({"/usr/bin/lumara", "--hidden"}));
  EXPECT_FALSE(b.shell.window("main").visible);
  auto tray = b.shell.tray();
  ASSERT_TRUE(tray);
  // A left-button release on the icon shows the hidden window; the quit menu id then ends the app
  // with code 0.
  tray->on_icon_event(
      {TrayIconEvent::Kind::Click, TrayIconEvent::Button::Left, TrayIconEvent::State::Up});
  EXPECT_TRUE(b.shell.window("main").visible);
  tray->on_menu_event("quit");
  EXPECT_EQ(b.shell.exit_code(), 0);
}

TEST(Setup, HiddenStartHidesTheWindowAfterTheTrayExists) {
  Bench b;
  ASSERT_TRUE(b.run({"/usr/bin/lumara", "--autostart", "--hidden"}));
  // The order of the records shows that the hide follows the tray; --autostart does not stop
  // --hidden from matching.
  EXPECT_EQ(b.shell.records(),
            (std::vector<std::string>{"tray main-tray show stop quit", "hide main"}));
  EXPECT_FALSE(b.shell.window("main").visible);
}

TEST(Setup, HiddenStartWithoutTheWindowIsHarmless) {
  Bench b;
  b.shell.remove_window("main");
  ASSERT_TRUE(b.run({"/usr/bin/lumara", "--hidden"}));
  // Without a main window no hide is recorded, and setup still succeeds.
  EXPECT_EQ(b.shell.records(), std::vector<std::string>{"tray main-tray show stop quit"});
}

TEST(Setup, ATrayThatCannotBeBuiltFailsSetup) {
  Bench b;
  b.shell.set_tray_error("no tray icon image");
  auto outcome = b.run({"/usr/bin/lumara", "--hidden"});
  ASSERT_FALSE(outcome);
  // The tray error reaches the message wrapped in both prefixes.
  EXPECT_EQ(setup_failed_message(outcome.error()),
            "Failed to setup app: error encountered during setup hook: no tray icon image");
  EXPECT_TRUE(b.shell.window("main").visible);  // setup stopped before the hidden start
}

}  // namespace
}  // namespace lumara
