/*
 * Routes desktop events (a window's close request, a tray icon click, a tray menu choice, a second
 * launch) to the shell, and handles launch at login and outside links. The close-to-tray flag in
 * the shared states is read anew at each close request. The hide, show, restore, focus and script
 * calls discard the shell's results, so a missing window or a failed step passes silently.
 */
#include "commands/desktop.h"

#include "app/shared_states.h"
#include "commands/https_address.h"

namespace lumara {

void handle_window_event(const App& app, const std::string& window_label, WindowEvent& event) {
  if (event.kind != WindowEvent::Kind::CloseRequested) return;
  // With no shared states the flag reads as on, so the window hides instead of ending the program.
  bool close_to_tray =
      app.states == nullptr || app.states->close_to_tray.value.load(std::memory_order_relaxed);
  if (!close_to_tray) return;  // the window closes; as the only window, the program ends
  event.prevent_close();
  (void)app.shell->hide_window(window_label);
}

void handle_tray_icon_event(const App& app, const TrayIconEvent& event) {
  if (event.kind == TrayIconEvent::Kind::Click && event.button == TrayIconEvent::Button::Left &&
      event.state == TrayIconEvent::State::Up) {
    show_main_window(app);
  }
}

void handle_tray_menu_event(const App& app, std::string_view item_id) {
  if (item_id == "show") {
    show_main_window(app);
  } else if (item_id == "stop") {
    const std::string label(kMainWindow);
    // The stop script runs only in an existing main window; the script's own "&&" skips the call
    // when the page defines no stopAdhan.
    if (app.shell->has_window(label)) {
      (void)app.shell->eval_script(label, std::string(kStopAdhanScript));
    }
  } else if (item_id == "quit") {
    app.shell->exit_app(0);
  }
}

void handle_second_instance(const App& app, const std::vector<std::string>& /*args*/,
                            const std::string& /*working_dir*/) {
  show_main_window(app);
}

void show_main_window(const App& app) {
  const std::string label(kMainWindow);
  if (!app.shell->has_window(label)) return;
  (void)app.shell->show_window(label);
  (void)app.shell->unminimize_window(label);
  (void)app.shell->focus_window(label);
}

bool get_autostart(const App& app) {
  auto enabled = app.shell->autostart_is_enabled();
  // A failed query and a reported "off" both give false.
  return enabled && *enabled;
}

std::expected<void, std::string> set_autostart(const App& app, bool enabled) {
  return enabled ? app.shell->autostart_enable() : app.shell->autostart_disable();
}

std::expected<void, std::string> open_url(Shell& shell, std::string_view url) {
  // The prefix test comes first so that a non-https link gets its own message;
  // is_one_https_address checks the prefix again.
  if (!url.starts_with(kHttpsPrefix)) return std::unexpected(std::string(kOnlyHttps));
  if (!is_one_https_address(url)) return std::unexpected(std::string(kNotOneHttpsAddress));
  return shell.open_in_browser(std::string(url));
}

}  // namespace lumara
