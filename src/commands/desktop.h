// The desktop around the window: close to tray, the tray icon and menu, a second launch, launch at
// login and outside links. Handlers never fail outward; a missing window is ignored.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "shell/shell.h"

namespace lumara {

inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kStopAdhanScript = "window.stopAdhan && window.stopAdhan()";
inline constexpr std::string_view kHttpsPrefix = "https://";
inline constexpr std::string_view kOnlyHttps = "only https links are allowed";
inline constexpr std::string_view kNotOneHttpsAddress = "the link is not one valid https address";

// A close request hides the window (and the program stays in the tray) unless the page switched
// close-to-tray off; every other window event is left alone.
void handle_window_event(const App& app, const std::string& window_label, WindowEvent& event);

// Only the left button released over the icon shows the window.
void handle_tray_icon_event(const App& app, const TrayIconEvent& event);

// "show", "stop" and "quit"; any other id is ignored.
void handle_tray_menu_event(const App& app, std::string_view item_id);

// Another launch of the program: show this one's window; its arguments are not applied.
void handle_second_instance(const App& app, const std::vector<std::string>& args,
                            const std::string& working_dir);

// Shows, restores and focuses the window "main", each step whatever the previous one did.
void show_main_window(const App& app);

// Whether launch at login is on; a failure to tell reads as off.
bool get_autostart(const App& app);
std::expected<void, std::string> set_autostart(const App& app, bool enabled);

// Hands an https link to the desktop's default browser: only a text that is exactly one https
// address, so that nothing else (a second address after a line break, a control character)
// reaches the desktop's handler.
std::expected<void, std::string> open_url(Shell& shell, std::string_view url);

}  // namespace lumara
