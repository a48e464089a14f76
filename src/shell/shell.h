// The platform underneath the host: everything the core asks of the desktop shell. The GTK/WebKit
// program implements it; tests and the invoke tool use the recording headless implementation.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumara {

enum class DialogKind { Info, Warning, Error };

struct DialogRequest {
  std::string title;
  std::string message;
  DialogKind kind = DialogKind::Info;
  std::string ok_label;                     // the confirming button
  std::optional<std::string> cancel_label;  // none: a message with one button
};

// A window event as the shell delivers it to the window-event hook. Only the close request carries
// an answer: the hook may cancel it.
struct WindowEvent {
  enum class Kind { CloseRequested, Other };
  Kind kind = Kind::Other;
  bool close_prevented = false;

  void prevent_close() { close_prevented = true; }
};

// A tray icon event as the tray delivers it.
struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle };
  enum class State { Up, Down };  // Up: released
  Kind kind = Kind::Click;
  Button button = Button::Left;
  State state = State::Up;
};

struct TrayMenuItem {
  std::string id;
  std::string text;
};

// Everything the shell needs to build the tray icon and its menu. The image is the application's
// default window icon, which the shell owns.
struct TraySettings {
  std::string id;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  bool menu_on_left_click = false;
  std::function<void(const TrayIconEvent&)> on_icon_event;
  std::function<void(std::string_view item_id)> on_menu_event;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Host to page: one event with a JSON payload (text), to every window's page.
  virtual void emit_event(const std::string& name, const std::string& payload_json) = 0;
  // A desktop notification; failures are the caller's to drop.
  virtual std::expected<void, std::string> show_notification(const std::string& title,
                                                             const std::string& body) = 0;

  // Windows, found by label. Each operation fails when the window does not exist.
  virtual bool has_window(const std::string& label) = 0;
  virtual std::expected<void, std::string> show_window(const std::string& label) = 0;
  virtual std::expected<void, std::string> unminimize_window(const std::string& label) = 0;
  virtual std::expected<void, std::string> focus_window(const std::string& label) = 0;
  virtual std::expected<void, std::string> hide_window(const std::string& label) = 0;
  virtual std::expected<void, std::string> eval_script(const std::string& label,
                                                       const std::string& script) = 0;
  virtual std::expected<bool, std::string> window_is_visible(const std::string& label) = 0;

  // Builds the tray icon and its menu; it stays for the life of the process.
  virtual std::expected<void, std::string> create_tray(const TraySettings& settings) = 0;

  // Ends the event loop; the process exits with `code` once it has ended.
  virtual void exit_app(int code) = 0;

  // Launch at login (the entry starts the program with "--hidden").
  virtual std::expected<bool, std::string> autostart_is_enabled() = 0;
  virtual std::expected<void, std::string> autostart_enable() = 0;
  virtual std::expected<void, std::string> autostart_disable() = 0;

  // Hands a link to the desktop's default handler.
  virtual std::expected<void, std::string> open_in_browser(const std::string& url) = 0;

  // Shows a native message dialog on the event-loop thread and waits for the answer; true when
  // the confirming button was chosen. Called from task threads only.
  virtual bool ask_dialog(const DialogRequest& request) = 0;

  // Runs `work` on the event-loop thread.
  virtual void post_to_main(std::function<void()> work) = 0;
};

}  // namespace lumara
