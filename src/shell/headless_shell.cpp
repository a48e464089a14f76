/*
 * A display-less Shell that records what it is asked to do. Each request appends a text entry to
 * records_, window operations change the per-label flags in windows_, and events and notifications
 * each become one JSON line passed to the sink. One mutex guards all state. Tests inject errors
 * and dialog answers ahead of the calls that use them. Work posted to the main thread waits in
 * pending_ until run_pending drains it.
 */
#include "shell/headless_shell.h"

#include <nlohmann/json.hpp>

namespace lumara {

namespace {
std::string dump(const nlohmann::ordered_json& value) {
  // The dump is compact (-1 means no indentation) and keeps non-ASCII as UTF-8. The replace
  // handler turns invalid UTF-8 in a string into U+FFFD instead of throwing.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

HeadlessShell::HeadlessShell() {
  // The "main" window exists from construction, visible, unminimized and unfocused.
  windows_["main"] = Window{};
}

void HeadlessShell::set_line_sink(LineSink sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

void HeadlessShell::record(std::string entry) {
  std::lock_guard lock(mutex_);
  records_.push_back(std::move(entry));
}

void HeadlessShell::emit_event(const std::string& name, const std::string& payload_json) {
  nlohmann::ordered_json line;
  line["event"] = name;
  // Parsing runs with no callback and with exceptions off, so malformed payload text yields a
  // discarded value rather than throwing.
  line["payload"] = nlohmann::ordered_json::parse(payload_json, nullptr, false);
  std::string text = dump(line);
  // record takes the mutex itself, so it runs before the lock below. The sink is copied under the
  // lock and called after the lock is released, so a sink that calls back into the shell cannot
  // deadlock on the non-recursive mutex.
  record(text);
  LineSink sink;
  {
    std::lock_guard lock(mutex_);
    sink = sink_;
  }
  if (sink) sink(text);
}

std::expected<void, std::string> HeadlessShell::show_notification(const std::string& title,
                                                                  const std::string& body) {
  nlohmann::ordered_json line;
  line["notification"] = {{"title", title}, {"body", body}};
  std::string text = dump(line);
  record(text);
  LineSink sink;
  {
    std::lock_guard lock(mutex_);
    sink = sink_;
  }
  if (sink) sink(text);
  return {};
}

std::expected<void, std::string> HeadlessShell::with_window(
    const std::string& label, const std::function<void(Window&)>& change) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::unexpected("window not found: " + label);
  // `change` runs while the mutex is held, so it must not call into the shell.
  change(it->second);
  return {};
}

bool HeadlessShell::has_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  return windows_.contains(label);
}

std::expected<void, std::string> HeadlessShell::show_window(const std::string& label) {
  // The entry is recorded before the lookup, so requests for a missing window still appear in
  // records().
  record("show " + label);
  return with_window(label, [](Window& w) { w.visible = true; });
}

std::expected<void, std::string> HeadlessShell::unminimize_window(const std::string& label) {
  record("unminimize " + label);
  return with_window(label, [](Window& w) { w.minimized = false; });
}

std::expected<void, std::string> HeadlessShell::focus_window(const std::string& label) {
  record("focus " + label);
  return with_window(label, [](Window& w) { w.focused = true; });
}

std::expected<void, std::string> HeadlessShell::hide_window(const std::string& label) {
  record("hide " + label);
  // Hiding also clears focus; show_window does not restore it.
  return with_window(label, [](Window& w) {
    w.visible = false;
    w.focused = false;
  });
}

std::expected<void, std::string> HeadlessShell::eval_script(const std::string& label,
                                                            const std::string& script) {
  record("eval " + label + " " + script);
  // The script is only recorded, never run; the empty change just makes a missing window fail.
  return with_window(label, [](Window&) {});
}

std::expected<bool, std::string> HeadlessShell::window_is_visible(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::unexpected("window not found: " + label);
  return it->second.visible;
}

std::expected<void, std::string> HeadlessShell::create_tray(const TraySettings& settings) {
  // For example, id "t" with items "show" and "quit" records "tray t show quit".
  std::string entry = "tray " + settings.id;
  for (const auto& item : settings.menu) entry += " " + item.id;
  record(entry);
  std::lock_guard lock(mutex_);
  // With an injected error, the settings are not stored and tray() keeps its earlier value.
  if (tray_error_) return std::unexpected(*tray_error_);
  tray_ = settings;
  return {};
}

void HeadlessShell::exit_app(int code) {
  record("exit " + std::to_string(code));
  std::lock_guard lock(mutex_);
  // Only stores the code for exit_code(); nothing stops.
  exit_code_ = code;
}

std::expected<bool, std::string> HeadlessShell::autostart_is_enabled() {
  std::lock_guard lock(mutex_);
  if (autostart_error_) return std::unexpected(*autostart_error_);
  return autostart_;
}

std::expected<void, std::string> HeadlessShell::autostart_enable() {
  record("autostart on");
  std::lock_guard lock(mutex_);
  if (autostart_error_) return std::unexpected(*autostart_error_);
  autostart_ = true;
  return {};
}

std::expected<void, std::string> HeadlessShell::autostart_disable() {
  record("autostart off");
  std::lock_guard lock(mutex_);
  if (autostart_error_) return std::unexpected(*autostart_error_);
  autostart_ = false;
  return {};
}

std::expected<void, std::string> HeadlessShell::open_in_browser(const std::string& url) {
  record("open " + url);
  std::lock_guard lock(mutex_);
  if (browser_error_) return std::unexpected(*browser_error_);
  return {};
}

bool HeadlessShell::ask_dialog(const DialogRequest& request) {
  record("dialog " + request.title + ": " + request.message);
  std::lock_guard lock(mutex_);
  // Answers are used in the order they were queued; with none left, the dialog counts as declined.
  if (dialog_answers_.empty()) return false;
  bool answer = dialog_answers_.front();
  dialog_answers_.pop_front();
  return answer;
}

void HeadlessShell::post_to_main(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(work));
}

void HeadlessShell::run_pending() {
  // The lock is released before each piece of work runs, so work may post more; that new work also
  // runs in this same call, which returns only once the queue is empty.
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) return;
      work = std::move(pending_.front());
      pending_.pop_front();
    }
    work();
  }
}

void HeadlessShell::add_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  // Adding an existing label resets its flags to the defaults.
  windows_[label] = Window{};
}

void HeadlessShell::remove_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  windows_.erase(label);
}

void HeadlessShell::set_tray_error(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  tray_error_ = std::move(error);
}

std::optional<TraySettings> HeadlessShell::tray() {
  std::lock_guard lock(mutex_);
  return tray_;
}

HeadlessShell::Window HeadlessShell::window(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  // An unknown label yields a default Window, which looks the same as a freshly added one.
  return it == windows_.end() ? Window{} : it->second;
}

void HeadlessShell::queue_dialog_answer(bool answer) {
  std::lock_guard lock(mutex_);
  dialog_answers_.push_back(answer);
}

std::vector<std::string> HeadlessShell::records() {
  std::lock_guard lock(mutex_);
  return records_;
}

std::optional<int> HeadlessShell::exit_code() {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

void HeadlessShell::set_autostart_error(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  autostart_error_ = std::move(error);
}

void HeadlessShell::set_browser_error(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  browser_error_ = std::move(error);
}

}  // namespace lumara
