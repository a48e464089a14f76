// The Shell on a Linux desktop: GTK windows holding web views, libnotify notifications, an XDG
// autostart entry for launch at login, the default browser, GTK message dialogs and the status
// tray. Safe to call from any thread: window work is carried to the event loop.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/status_tray.h"
#include "shell/shell.h"
#include "shell/xdg_autostart.h"

namespace lumara::gtk {

class GtkShell final : public Shell {
 public:
  using WindowEventHook = std::function<void(const std::string& label, WindowEvent& event)>;

  // `login_entry` is the launch-at-login registration; `icon` the default window icon (copied).
  GtkShell(GtkApplication* application, AutostartEntry login_entry, GdkPixbuf* icon);
  ~GtkShell() override;

  void set_window_event_hook(WindowEventHook hook);

  // Registers a window built from the configuration; it is first shown by present_windows.
  void add_window(const std::string& label, GtkWindow* window, WebKitWebView* view,
                  bool visible_at_start);
  // Shows the windows that start visible, unless something hid them since they were added.
  void present_windows();

  GdkPixbuf* icon() const { return icon_.get(); }
  int exit_code() const { return exit_code_; }

  void emit_event(const std::string& name, const std::string& payload_json) override;
  std::expected<void, std::string> show_notification(const std::string& title,
                                                     const std::string& body) override;
  bool has_window(const std::string& label) override;
  std::expected<void, std::string> show_window(const std::string& label) override;
  std::expected<void, std::string> unminimize_window(const std::string& label) override;
  std::expected<void, std::string> focus_window(const std::string& label) override;
  std::expected<void, std::string> hide_window(const std::string& label) override;
  std::expected<void, std::string> eval_script(const std::string& label,
                                               const std::string& script) override;
  std::expected<bool, std::string> window_is_visible(const std::string& label) override;
  std::expected<void, std::string> create_tray(const TraySettings& settings) override;
  void exit_app(int code) override;
  std::expected<bool, std::string> autostart_is_enabled() override;
  std::expected<void, std::string> autostart_enable() override;
  std::expected<void, std::string> autostart_disable() override;
  std::expected<void, std::string> open_in_browser(const std::string& url) override;
  bool ask_dialog(const DialogRequest& request) override;
  void post_to_main(std::function<void()> work) override;

 private:
  struct Window {
    GtkWindow* window;
    WebKitWebView* view;
    bool visible_at_start;
    bool hidden_since_added = false;
  };

  // The window with `label` on the event-loop thread, or the not-found error.
  std::expected<Window*, std::string> find(const std::string& label);
  template <class Change>
  std::expected<void, std::string> with_window(const std::string& label, Change change);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);

  GtkApplication* application_;
  AutostartEntry login_entry_;
  GObjectPtr<GdkPixbuf> icon_;
  WindowEventHook window_event_hook_;
  std::map<std::string, Window> windows_;  // event-loop thread only
  std::unique_ptr<StatusTray> tray_;
  std::mutex autostart_mutex_;
  int exit_code_ = 0;
};

}  // namespace lumara::gtk
