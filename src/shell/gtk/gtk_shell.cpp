/*
 * Hosts the program's windows on GTK and carries the shell's window, notification, tray, dialog,
 * browser and launch-at-login calls from any thread to them. Windows are registered by label in
 * `windows_`, which only the event-loop thread reads or changes: each public call wraps its work
 * in call_on_main or post_to_main_loop, and find and with_window look up the label inside that
 * work. The label is also stored on the GtkWindow, so the delete and destroy handlers can find the
 * map entry from the widget alone. add_window must run before present_windows, and hide_window or
 * show_window in between changes what present_windows does.
 */
#include "shell/gtk/gtk_shell.h"

#include <libnotify/notify.h>

#include <algorithm>
#include <future>

#include "shell/gtk/main_loop.h"
#include "shell/gtk/page_host.h"

namespace lumara::gtk {

namespace {

// Maps the dialog kind to GTK's message type; Info, and any kind the switch does not name, fall
// through to GTK_MESSAGE_INFO.
GtkMessageType message_type(DialogKind kind) {
  switch (kind) {
    case DialogKind::Warning:
      return GTK_MESSAGE_WARNING;
    case DialogKind::Error:
      return GTK_MESSAGE_ERROR;
    case DialogKind::Info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

GtkWidget* build_dialog(const DialogRequest& request) {
  // The message goes in through "%s", so a '%' in the text is shown as written and is not read as
  // a format directive.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, message_type(request.kind),
                                             GTK_BUTTONS_NONE, "%s", request.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // The cancel button is optional and is added before the accept button, so it comes first in the
  // dialog's button row.
  if (request.cancel_label) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.cancel_label->c_str(), GTK_RESPONSE_CANCEL);
  }
  gtk_dialog_add_button(GTK_DIALOG(dialog), request.ok_label.c_str(), GTK_RESPONSE_ACCEPT);
  // Enter, or any activation of the default button, answers GTK_RESPONSE_ACCEPT, which ask_dialog
  // counts as yes.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  return dialog;
}

// A window kept hidden at start (in the tray) still gets the size it will show at: its page lays
// out at that size, so what depends on the window's width (the narrow layout up to 900 px) holds
// when the window is shown later. Nothing is mapped.
void lay_out_unshown(GtkWindow* window) {
  GtkWidget* widget = GTK_WIDGET(window);
  // A realized window has already had a size allocated, so laying it out again would only undo its
  // own sizing.
  if (gtk_widget_get_realized(widget)) return;  // shown before: it has its size
  gint width = 0;
  gint height = 0;
  gtk_window_get_default_size(window, &width, &height);
  GtkRequisition least{};
  gtk_widget_get_preferred_size(widget, &least, nullptr);
  gtk_widget_realize(widget);
  // Takes the larger of the default size and the preferred minimum on each side: a default of
  // 800x600 with a minimum of 900x400 is laid out at 900x600.
  GtkAllocation size{0, 0, std::max(width, least.width), std::max(height, least.height)};
  gtk_widget_size_allocate(widget, &size);
}

}  // namespace

GtkShell::GtkShell(GtkApplication* application, AutostartEntry login_entry, GdkPixbuf* icon)
    : application_(application),
      login_entry_(std::move(login_entry)),
      icon_(GObjectPtr<GdkPixbuf>::ref(icon)) {}

GtkShell::~GtkShell() = default;

void GtkShell::set_window_event_hook(WindowEventHook hook) {
  window_event_hook_ = std::move(hook);
}

void GtkShell::add_window(const std::string& label, GtkWindow* window, WebKitWebView* view,
                          bool visible_at_start) {
  // A label added a second time replaces the earlier entry, and the new entry's hidden_since_added
  // starts false.
  windows_[label] = Window{window, view, visible_at_start};
  // The copied label lives as long as the GtkWindow and is freed with it; on_delete and the
  // destroy handler read it back to find this window's entry.
  g_object_set_data_full(G_OBJECT(window), "lumara-window-label", g_strdup(label.c_str()), g_free);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                     auto* shell = static_cast<GtkShell*>(self);
                     const char* label = static_cast<const char*>(
                         g_object_get_data(G_OBJECT(widget), "lumara-window-label"));
                     // Dropping the entry when the widget is destroyed makes every later call with
                     // that label answer "window not found" rather than reach a dead widget.
                     if (label) shell->windows_.erase(label);
                   }),
                   this);
}

void GtkShell::present_windows() {
  for (auto& [label, entry] : windows_) {
    // A window that starts visible is presented unless hide_window ran after it was added; every
    // other window is laid out at its shown size without being mapped.
    if (entry.visible_at_start && !entry.hidden_since_added) {
      gtk_window_present(entry.window);
    } else {
      lay_out_unshown(entry.window);
    }
  }
}

gboolean GtkShell::on_delete(GtkWidget* widget, GdkEvent*, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  const char* label =
      static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "lumara-window-label"));
  // With no label or no hook, FALSE lets GTK's default handler go on and close the window.
  if (label == nullptr || !shell->window_event_hook_) return FALSE;
  WindowEvent event{WindowEvent::Kind::CloseRequested};
  shell->window_event_hook_(label, event);
  // The hook may set close_prevented; TRUE stops GTK's default handler, so the window stays open.
  return event.close_prevented ? TRUE : FALSE;
}

std::expected<GtkShell::Window*, std::string> GtkShell::find(const std::string& label) {
  auto it = windows_.find(label);
  // Runs only inside work already on the event loop, since windows_ is touched there alone.
  if (it == windows_.end()) return std::unexpected("window not found: " + label);
  return &it->second;
}

template <class Change>
std::expected<void, std::string> GtkShell::with_window(const std::string& label, Change change) {
  // The lambda captures `change` and `label` by reference, which holds because call_on_main waits
  // for the work to finish before returning.
  return call_on_main([&]() -> std::expected<void, std::string> {
    auto window = find(label);
    if (!window) return std::unexpected(window.error());
    change(**window);
    return {};
  });
}

void GtkShell::emit_event(const std::string& name, const std::string& payload_json) {
  // Name and payload are copied into the task because it runs later on the event loop, after the
  // caller's strings may be gone.
  post_to_main_loop([this, name, payload_json] {
    // Every registered window is offered the event; deliver_event drops it for a view that is not
    // showing the program's own page.
    for (auto& [label, entry] : windows_) PageHost::deliver_event(entry.view, name, payload_json);
  });
}

std::expected<void, std::string> GtkShell::show_notification(const std::string& title,
                                                             const std::string& body) {
  return call_on_main([&]() -> std::expected<void, std::string> {
    // No icon name is given, so the notification is shown without one.
    GObjectPtr<NotifyNotification> notification(
        notify_notification_new(title.c_str(), body.c_str(), nullptr));
    GErrorHolder error;
    if (!notify_notification_show(notification.get(), error.out())) {
      return std::unexpected(error.message("the notification could not be shown"));
    }
    return {};
  });
}

bool GtkShell::has_window(const std::string& label) {
  return call_on_main([&] { return windows_.contains(label); });
}

std::expected<void, std::string> GtkShell::show_window(const std::string& label) {
  return with_window(label, [](Window& w) {
    // Clearing the flag lets a later present_windows present the window again if it starts
    // visible.
    w.hidden_since_added = false;
    gtk_widget_show(GTK_WIDGET(w.window));
  });
}

std::expected<void, std::string> GtkShell::unminimize_window(const std::string& label) {
  return with_window(label, [](Window& w) { gtk_window_deiconify(w.window); });
}

std::expected<void, std::string> GtkShell::focus_window(const std::string& label) {
  return with_window(label, [](Window& w) {
    // Outside an event handler GTK reports GDK_CURRENT_TIME, so the window manager treats the
    // request as current.
    gtk_window_present_with_time(w.window, gtk_get_current_event_time());
  });
}

std::expected<void, std::string> GtkShell::hide_window(const std::string& label) {
  return with_window(label, [](Window& w) {
    // Set before hiding so that a present_windows run afterwards lays the window out without
    // showing it.
    w.hidden_since_added = true;
    gtk_widget_hide(GTK_WIDGET(w.window));
  });
}

std::expected<void, std::string> GtkShell::eval_script(const std::string& label,
                                                       const std::string& script) {
  return with_window(label, [&](Window& w) {
    // The script's result and any error are discarded; success here means only that the window was
    // found.
    webkit_web_view_evaluate_javascript(w.view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  });
}

std::expected<bool, std::string> GtkShell::window_is_visible(const std::string& label) {
  return call_on_main([&]() -> std::expected<bool, std::string> {
    auto window = find(label);
    if (!window) return std::unexpected(window.error());
    return gtk_widget_get_visible(GTK_WIDGET((*window)->window)) != FALSE;
  });
}

std::expected<void, std::string> GtkShell::create_tray(const TraySettings& settings) {
  return call_on_main([&]() -> std::expected<void, std::string> {
    auto tray = StatusTray::create(settings, icon_.get());
    if (!tray) return std::unexpected(tray.error());
    // A second call replaces the earlier tray, and the old one is destroyed by the assignment.
    tray_ = std::move(*tray);
    return {};
  });
}

void GtkShell::exit_app(int code) {
  // Posted rather than run inline, so work queued earlier runs first; exit_code() should be read
  // after the application's run returns.
  post_to_main_loop([this, code] {
    exit_code_ = code;
    g_application_quit(G_APPLICATION(application_));
  });
}

std::expected<bool, std::string> GtkShell::autostart_is_enabled() {
  // The launch-at-login file is handled on the caller's thread, not the event loop; the mutex
  // keeps two callers from reading or writing it at the same time.
  std::lock_guard lock(autostart_mutex_);
  return autostart_entry_enabled(login_entry_.file);
}

std::expected<void, std::string> GtkShell::autostart_enable() {
  std::lock_guard lock(autostart_mutex_);
  return write_autostart_entry(login_entry_);
}

std::expected<void, std::string> GtkShell::autostart_disable() {
  std::lock_guard lock(autostart_mutex_);
  return remove_autostart_entry(login_entry_.file);
}

std::expected<void, std::string> GtkShell::open_in_browser(const std::string& url) {
  return call_on_main([&]() -> std::expected<void, std::string> {
    // Taking the launch context from the default display lets the launched browser be placed on
    // this program's display.
    GObjectPtr<GdkAppLaunchContext> launch(
        gdk_display_get_app_launch_context(gdk_display_get_default()));
    GErrorHolder error;
    if (!g_app_info_launch_default_for_uri(url.c_str(), G_APP_LAUNCH_CONTEXT(launch.get()),
                                           error.out())) {
      return std::unexpected(error.message("the link could not be opened"));
    }
    return {};
  });
}

bool GtkShell::ask_dialog(const DialogRequest& request) {
  // On the event-loop thread, gtk_dialog_run spins a nested loop until the user answers, so
  // blocking there cannot deadlock the loop.
  if (on_main_thread()) {
    GtkWidget* dialog = build_dialog(request);
    bool accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
    gtk_widget_destroy(dialog);
    return accepted;
  }
  // Off the loop, the promise is shared between the waiting caller and the response handler, and
  // the caller blocks on the future until the dialog is answered.
  auto answer = std::make_shared<std::promise<bool>>();
  auto result = answer->get_future();
  post_to_main_loop([request, answer] {
    GtkWidget* dialog = build_dialog(request);
    // A heap copy of the shared pointer keeps the promise alive for the handler; the closure's
    // destroy notify frees it when the signal is disconnected with the dialog.
    auto* held = new std::shared_ptr<std::promise<bool>>(answer);
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
          (*static_cast<std::shared_ptr<std::promise<bool>>*>(data))
              ->set_value(response == GTK_RESPONSE_ACCEPT);
          // Answering destroys the dialog, which also drops the closure and runs the delete of the
          // copy.
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        held,
        [](gpointer data, GClosure*) {
          delete static_cast<std::shared_ptr<std::promise<bool>>*>(data);
        },
        GConnectFlags(0));
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
  });
  // Blocks this thread until the response handler sets the value on the event loop.
  return result.get();
}

void GtkShell::post_to_main(std::function<void()> work) {
  post_to_main_loop(std::move(work));
}

}  // namespace lumara::gtk
