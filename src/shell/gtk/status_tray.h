// The tray icon and its menu as the desktop can show them: a StatusNotifierItem while a watcher
// is on the session bus (registered again whenever one appears, as when a panel restarts), the
// XEmbed icon on an X11 display while none is.
#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <memory>
#include <string>

#include "shell/gtk/gobject_ptr.h"
#include "shell/shell.h"

namespace lumara::gtk {

class NotifierItem;
class XEmbedIcon;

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
  void show_xembed(bool shown);

  TraySettings settings_;
  GObjectPtr<GdkPixbuf> icon_;
  std::unique_ptr<NotifierItem> item_;  // none without a session bus
  std::unique_ptr<XEmbedIcon> xembed_;  // made the first time it is needed
  GLibId watcher_;
};

}  // namespace lumara::gtk
