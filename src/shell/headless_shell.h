// A shell without a display: it keeps a window record per label, answers dialogs from a script,
// records every request, and reports host events and notifications to a sink.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace lumara {

class HeadlessShell : public Shell {
 public:
  struct Window {
    bool visible = true;
    bool minimized = false;
    bool focused = false;
  };
  // Receives each event or notification as one JSON line, from whatever thread caused it.
  using LineSink = std::function<void(const std::string& line)>;

  HeadlessShell();

  void set_line_sink(LineSink sink);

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

  // Runs the work handed to the main thread so far (the caller plays the event loop).
  void run_pending();

  // Test controls and records.
  void add_window(const std::string& label);
  void remove_window(const std::string& label);
  Window window(const std::string& label);
  void queue_dialog_answer(bool answer);
  std::vector<std::string> records();
  std::optional<int> exit_code();
  void set_autostart_error(std::optional<std::string> error);
  void set_browser_error(std::optional<std::string> error);
  void set_tray_error(std::optional<std::string> error);
  // The tray built by create_tray, if any (tests play the tray through its handlers).
  std::optional<TraySettings> tray();

 private:
  void record(std::string entry);
  std::expected<void, std::string> with_window(const std::string& label,
                                               const std::function<void(Window&)>& change);

  std::mutex mutex_;
  std::map<std::string, Window> windows_;
  std::vector<std::string> records_;
  std::deque<bool> dialog_answers_;
  std::deque<std::function<void()>> pending_;
  std::optional<int> exit_code_;
  bool autostart_ = false;
  std::optional<std::string> autostart_error_;
  std::optional<std::string> browser_error_;
  std::optional<std::string> tray_error_;
  std::optional<TraySettings> tray_;
  LineSink sink_;
};

}  // namespace lumara
