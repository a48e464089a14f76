// The tray icon (an XEmbed status icon) and its menu. Raw button events reach the tray settings'
// icon handler; the menu opens on the right click only.
#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <memory>
#include <string>

#include "shell/shell.h"

namespace lumara::gtk {

class StatusTray {
 public:
  // `icon` is copied.
  static std::expected<std::unique_ptr<StatusTray>, std::string> create(TraySettings settings,
                                                                        GdkPixbuf* icon);
  ~StatusTray();
  StatusTray(const StatusTray&) = delete;
  StatusTray& operator=(const StatusTray&) = delete;

 private:
  StatusTray() = default;
  static gboolean on_button(GtkStatusIcon* icon, GdkEventButton* event, gpointer self);
  static void on_popup_menu(GtkStatusIcon* icon, guint button, guint time, gpointer self);
  static void on_activate(GtkStatusIcon* icon, gpointer self);

  TraySettings settings_;
  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
};

}  // namespace lumara::gtk
