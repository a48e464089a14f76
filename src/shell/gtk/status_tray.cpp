#include "shell/gtk/status_tray.h"

#include "shell/gtk/notifier_item.h"
#include "shell/gtk/xembed_icon.h"

namespace lumara::gtk {

namespace {

constexpr char kTitle[] = "Lumara";
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";

}  // namespace

std::expected<std::unique_ptr<StatusTray>, std::string> StatusTray::create(TraySettings settings,
                                                                           GdkPixbuf* icon) {
  if (icon == nullptr) return std::unexpected(std::string("the tray has no icon image"));
  std::unique_ptr<StatusTray> tray(new StatusTray());
  tray->settings_ = std::move(settings);
  tray->icon_ = GObjectPtr<GdkPixbuf>(gdk_pixbuf_copy(icon));
  if (!tray->icon_) return std::unexpected(std::string("the tray icon image cannot be copied"));

  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (bus) {
    auto item = NotifierItem::create(bus.get(), tray->settings_, kTitle, tray->icon_.get());
    if (item) tray->item_ = std::move(*item);
  }
  if (!tray->item_) {
    tray->show_xembed(true);  // no bus, so no watcher either
    return tray;
  }

  // The first answer comes from the event loop: the XEmbed icon appears only once no watcher is
  // known to be there, so a desktop with both never shows two icons.
  guint watch = g_bus_watch_name_on_connection(
      bus.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, gpointer self) {
        auto* tray = static_cast<StatusTray*>(self);
        tray->show_xembed(false);
        tray->item_->register_with_watcher([tray](const std::string&) {
          tray->show_xembed(true);  // refused: the XEmbed icon is the only one left
        });
      },
      [](GDBusConnection*, const char*, gpointer self) {
        static_cast<StatusTray*>(self)->show_xembed(true);
      },
      tray.get(), nullptr);
  tray->watcher_ = GLibId(watch, g_bus_unwatch_name);
  return tray;
}

StatusTray::~StatusTray() {
  watcher_.reset();
  item_.reset();
  xembed_.reset();
}

void StatusTray::show_xembed(bool shown) {
  if (xembed_) {
    xembed_->set_shown(shown);
    return;
  }
  if (!shown) return;
  // Only an X11 display has XEmbed hosts; elsewhere the watcher is the only way to a tray.
  auto icon = XEmbedIcon::create(settings_, kTitle, icon_.get());
  if (icon) xembed_ = std::move(*icon);
}

}  // namespace lumara::gtk
