#include "shell/gtk/xembed_icon.h"

#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <optional>

namespace lumara::gtk {

// GtkStatusIcon is deprecated in GTK 3 but is the tray that XEmbed tray hosts show.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace {

std::optional<TrayIconEvent::Button> button_of(guint button) {
  switch (button) {
    case 1:
      return TrayIconEvent::Button::Left;
    case 2:
      return TrayIconEvent::Button::Middle;
    case 3:
      return TrayIconEvent::Button::Right;
    default:
      return std::nullopt;
  }
}

// Names the icon's window (its WM_CLASS, which tray hosts and tools find it by). Written on the
// window itself: gtk_status_icon_set_name would unrealize and realize the already shown icon
// window, which leaves GDK's count of frozen updates unbalanced (a Gdk-CRITICAL from
// gdk_window_thaw_toplevel_updates at every start under a window manager or a tray host).
void name_icon_window(GtkStatusIcon* icon, const std::string& name) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  guint32 window = gtk_status_icon_get_x11_window_id(icon);
  if (window == 0) return;
  XClassHint hint{const_cast<char*>(name.c_str()), const_cast<char*>(name.c_str())};
  XSetClassHint(GDK_DISPLAY_XDISPLAY(display), window, &hint);
}

struct MenuBinding {
  XEmbedIcon* tray;
  std::string id;
};

}  // namespace

std::expected<std::unique_ptr<XEmbedIcon>, std::string> XEmbedIcon::create(
    const TraySettings& settings, const std::string& title, GdkPixbuf* icon) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
    return std::unexpected(std::string("XEmbed tray icons need an X11 display"));
  }
  std::unique_ptr<XEmbedIcon> tray(new XEmbedIcon());
  tray->settings_ = settings;

  tray->menu_ = gtk_menu_new();
  g_object_ref_sink(tray->menu_);
  for (const auto& item : tray->settings_.menu) {
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    auto* binding = new MenuBinding{tray.get(), item.id};
    g_signal_connect_data(
        widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
          auto* b = static_cast<MenuBinding*>(data);
          if (b->tray->settings_.on_menu_event) b->tray->settings_.on_menu_event(b->id);
        }),
        binding, [](gpointer data, GClosure*) { delete static_cast<MenuBinding*>(data); },
        GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_), widget);
  }
  gtk_widget_show_all(tray->menu_);

  tray->icon_ = gtk_status_icon_new_from_pixbuf(icon);
  name_icon_window(tray->icon_, tray->settings_.id);
  gtk_status_icon_set_title(tray->icon_, title.c_str());
  gtk_status_icon_set_tooltip_text(tray->icon_, tray->settings_.tooltip.c_str());
  g_signal_connect(tray->icon_, "button-press-event", G_CALLBACK(on_button), tray.get());
  g_signal_connect(tray->icon_, "button-release-event", G_CALLBACK(on_button), tray.get());
  g_signal_connect(tray->icon_, "popup-menu", G_CALLBACK(on_popup_menu), tray.get());
  g_signal_connect(tray->icon_, "activate", G_CALLBACK(on_activate), tray.get());
  gtk_status_icon_set_visible(tray->icon_, TRUE);
  return tray;
}

void XEmbedIcon::set_shown(bool shown) {
  if (gtk_status_icon_get_visible(icon_) == (shown ? TRUE : FALSE)) return;
  if (!shown) gtk_menu_popdown(GTK_MENU(menu_));
  gtk_status_icon_set_visible(icon_, shown ? TRUE : FALSE);
  // Hiding destroys the icon's window; the one made on showing it again needs its name.
  if (shown) name_icon_window(icon_, settings_.id);
}

XEmbedIcon::~XEmbedIcon() {
  if (icon_) g_object_unref(icon_);
  if (menu_) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
}

gboolean XEmbedIcon::on_button(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  auto* tray = static_cast<XEmbedIcon*>(self);
  auto button = button_of(event->button);
  if (!button || !tray->settings_.on_icon_event) return FALSE;
  TrayIconEvent tray_event;
  tray_event.button = *button;
  switch (event->type) {
    case GDK_BUTTON_PRESS:
      tray_event.kind = TrayIconEvent::Kind::Click;
      tray_event.state = TrayIconEvent::State::Down;
      break;
    case GDK_2BUTTON_PRESS:
      tray_event.kind = TrayIconEvent::Kind::DoubleClick;
      tray_event.state = TrayIconEvent::State::Down;
      break;
    case GDK_BUTTON_RELEASE:
      tray_event.kind = TrayIconEvent::Kind::Click;
      tray_event.state = TrayIconEvent::State::Up;
      break;
    default:
      return FALSE;
  }
  tray->settings_.on_icon_event(tray_event);
  return FALSE;  // the icon's own handling (the menu on the right button) goes on
}

void XEmbedIcon::on_popup_menu(GtkStatusIcon* icon, guint button, guint time, gpointer self) {
  auto* tray = static_cast<XEmbedIcon*>(self);
  gtk_menu_popup(GTK_MENU(tray->menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon,
                 button, time);
}

void XEmbedIcon::on_activate(GtkStatusIcon* icon, gpointer self) {
  auto* tray = static_cast<XEmbedIcon*>(self);
  if (!tray->settings_.menu_on_left_click) return;  // the left click is the icon handler's
  gtk_menu_popup(GTK_MENU(tray->menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon, 1,
                 gtk_get_current_event_time());
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace lumara::gtk
