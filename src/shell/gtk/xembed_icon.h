// The tray icon for XEmbed tray hosts (an X11 status icon) and its GTK menu. Raw button events
// reach the tray settings' icon handler; the menu opens on the right click only.
#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <memory>
#include <string>

#include "shell/shell.h"

namespace lumara::gtk {

class XEmbedIcon {
 public:
  // Only on an X11 display; `icon` is referenced, not copied. The icon starts shown.
  static std::expected<std::unique_ptr<XEmbedIcon>, std::string> create(
      const TraySettings& settings, const std::string& title, GdkPixbuf* icon);
  ~XEmbedIcon();
  XEmbedIcon(const XEmbedIcon&) = delete;
  XEmbedIcon& operator=(const XEmbedIcon&) = delete;

  void set_shown(bool shown);

 private:
  XEmbedIcon() = default;
  static gboolean on_button(GtkStatusIcon* icon, GdkEventButton* event, gpointer self);
  static void on_popup_menu(GtkStatusIcon* icon, guint button, guint time, gpointer self);
  static void on_activate(GtkStatusIcon* icon, gpointer self);

  TraySettings settings_;
  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
};

}  // namespace lumara::gtk
