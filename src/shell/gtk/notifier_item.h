// The tray icon for StatusNotifierItem hosts (KDE Plasma, GNOME's AppIndicator extension, Xfce,
// Cinnamon, MATE, Budgie, Wayland panels): an item object on the session bus with its menu served
// over dbusmenu. Its Activate (the host's left click) reaches the icon handler as a released left
// click; the host opens the menu on the right click.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "shell/gtk/gobject_ptr.h"
#include "shell/shell.h"

namespace lumara::gtk {

class NotifierItem {
 public:
  // Exports the item and its menu on `bus` under a bus name of its own; nothing is shown until
  // register_with_watcher. `icon` is read once.
  static std::expected<std::unique_ptr<NotifierItem>, std::string> create(
      GDBusConnection* bus, const TraySettings& settings, const std::string& title,
      GdkPixbuf* icon);
  ~NotifierItem();
  NotifierItem(const NotifierItem&) = delete;
  NotifierItem& operator=(const NotifierItem&) = delete;

  // Asks the watcher now on the bus to show the item (once the item's bus name is held);
  // `on_refused` runs when the watcher answers with an error.
  void register_with_watcher(std::function<void(const std::string& error)> on_refused);

 private:
  NotifierItem() = default;
  void send_registration();
  GVariant* property(const char* name) const;

  TraySettings settings_;
  std::string title_;
  std::string bus_name_;
  GObjectPtr<GDBusConnection> bus_;
  GVariant* pixmaps_ = nullptr;  // a(iiay), held for every read of the icon
  GObjectPtr<DbusmenuServer> menu_server_;
  GObjectPtr<DbusmenuMenuitem> menu_root_;
  GObjectPtr<GCancellable> pending_;  // the registration calls in flight
  GLibId object_;
  GLibId name_;
  bool name_held_ = false;
  bool registration_wanted_ = false;
  std::function<void(const std::string&)> on_refused_;
};

}  // namespace lumara::gtk
