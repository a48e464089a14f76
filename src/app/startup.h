// The display-free half of start-up: the fixed values of `run`, the configuration thread, and the
// setup hook that the shell calls once before the page's first call is dispatched.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/context.h"
#include "app/setup_states.h"
#include "shell/shell.h"

namespace lumara {

// Switches off the web view's throttling of background timers, renderers and occluded windows.
inline constexpr std::string_view kBrowserArgumentsVariable =
    "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
inline constexpr std::string_view kBrowserArguments =
    "--disable-background-timer-throttling --disable-renderer-backgrounding "
    "--disable-backgrounding-occluded-windows";

inline constexpr std::string_view kConfigThreadName = "generated shell context creation";
inline constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;
inline constexpr std::string_view kConfigPanicked =
    "the generated shell context panicked while it was being built";

inline constexpr int kFatalExitCode = 101;
inline constexpr std::string_view kHiddenArgument = "--hidden";

inline constexpr std::string_view kTrayId = "main-tray";
inline constexpr std::string_view kTrayTooltip = "Lumara \u2014 prayer times & adhan";

// Sets the browser-arguments variable; the error names the variable, its value and the reason.
std::expected<void, std::string> set_browser_arguments();

// Runs `build` on the configuration thread (named, 8 MiB of stack) and waits for it. Fails with
// the fatal text when the thread cannot start or when the build throws.
std::expected<AppContext, std::string> build_context_on_config_thread(
    const std::function<AppContext()>& build);

// Whether any process argument, the program path included, is exactly "--hidden".
bool has_hidden_argument(std::span<const std::string> args);

// The tray: id, tooltip, the menu items "show", "stop", "quit", the menu on the right click only,
// and the two handlers bound to `app`.
TraySettings main_tray_settings(const App& app);

// The setup hook: opens the databases and registers the shared states (app.states points into
// `states` afterwards), builds the tray, hides the window "main" under "--hidden", and starts
// `update_check` as a task. Fails only when the tray cannot be built.
std::expected<void, std::string> setup(App& app, std::unique_ptr<SharedStates>& states,
                                       const StatePaths& paths, std::span<const std::string> args,
                                       const std::function<void(App)>& update_check);

// The fatal text of a failed setup hook.
std::string setup_failed_message(const std::string& error);

}  // namespace lumara
