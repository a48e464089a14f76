/*
 * Publishes a tray icon on the D-Bus session bus as a StatusNotifierItem with a dbusmenu menu, and
 * asks the watcher to show it. create builds the item: it converts the icon to the item's pixmap
 * format, builds the menu from the settings, exports the item object with a method and property
 * table, and requests a bus name of the item's own. register_with_watcher may run before the bus
 * name is held; name_held_ and registration_wanted_ together make the registration call go out
 * once, whichever of the two comes first. Host calls and menu choices are passed on to the
 * callbacks in TraySettings.
 */
#include "shell/gtk/notifier_item.h"

#include <libdbusmenu-glib/menuitem.h>
#include <unistd.h>

#include <vector>

namespace lumara::gtk {

namespace {

constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kMenuPath[] = "/MenuBar";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";

constexpr char kItemXml[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus">
      <arg name="status" type="s"/>
    </signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* item_interface() {
  // The XML is parsed once, on the first call, and the parsed node is kept for the life of the
  // process; a parse failure gives null here and in every later call.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  return node ? g_dbus_node_info_lookup_interface(node, kItemInterface) : nullptr;
}

// The icon as the item's pixmap list: one image, its pixels ARGB32 in network byte order.
GVariant* icon_pixmaps(GdkPixbuf* icon) {
  GVariantBuilder images;
  g_variant_builder_init(&images, G_VARIANT_TYPE("a(iiay)"));
  // Only 8-bit samples are converted; a null icon or another depth gives an empty pixmap list.
  if (icon != nullptr && gdk_pixbuf_get_bits_per_sample(icon) == 8) {
    const int width = gdk_pixbuf_get_width(icon);
    const int height = gdk_pixbuf_get_height(icon);
    const int stride = gdk_pixbuf_get_rowstride(icon);
    const int channels = gdk_pixbuf_get_n_channels(icon);
    const bool alpha = gdk_pixbuf_get_has_alpha(icon);
    const guint8* pixels = gdk_pixbuf_read_pixels(icon);
    std::vector<guint8> argb;
    argb.reserve(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
      const guint8* row = pixels + static_cast<size_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        const guint8* p = row + static_cast<size_t>(x) * channels;
        // Reorders each pixel from RGB(A) to A,R,G,B: an RGBA pixel (10,20,30,128) becomes
        // 128,10,20,30, and a pixel with no alpha channel gets 255 as A.
        argb.insert(argb.end(), {alpha ? p[3] : guint8(255), p[0], p[1], p[2]});
      }
    }
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), sizeof(guint8));
    g_variant_builder_add(&images, "(ii@ay)", width, height, bytes);
  }
  // The result is sunk to a full reference so the item can keep it and hand out a new reference on
  // each property read.
  return g_variant_ref_sink(g_variant_builder_end(&images));
}

GVariant* no_pixmaps() {
  // An empty a(iiay), answered for the pixmap properties the item leaves empty.
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// Carries what a menu entry's activation handler needs: a copy of the menu callback and the
// entry's id. One is allocated per entry and freed when its signal closure is destroyed.
struct MenuBinding {
  std::function<void(std::string_view)> on_menu_event;
  std::string id;
};

}  // namespace

std::expected<std::unique_ptr<NotifierItem>, std::string> NotifierItem::create(
    GDBusConnection* bus, const TraySettings& settings, const std::string& title, GdkPixbuf* icon) {
  GDBusInterfaceInfo* interface = item_interface();
  if (bus == nullptr || interface == nullptr) {
    // Both a bus and the parsed interface description are needed to export the item.
    return std::unexpected(std::string("the tray item has no session bus"));
  }
  std::unique_ptr<NotifierItem> item(new NotifierItem());
  item->settings_ = settings;
  item->title_ = title;
  item->bus_ = GObjectPtr<GDBusConnection>::ref(bus);
  item->pixmaps_ = icon_pixmaps(icon);
  item->pending_ = GObjectPtr<GCancellable>(g_cancellable_new());

  // The menu: the host shows it and sends each choice back as a "clicked" event.
  item->menu_root_ = GObjectPtr<DbusmenuMenuitem>(dbusmenu_menuitem_new());
  // One menu entry is built per configured entry, each enabled, in the order the settings list
  // them.
  for (const auto& entry : item->settings_.menu) {
    GObjectPtr<DbusmenuMenuitem> child(dbusmenu_menuitem_new());
    dbusmenu_menuitem_property_set(child.get(), DBUSMENU_MENUITEM_PROP_LABEL, entry.text.c_str());
    dbusmenu_menuitem_property_set_bool(child.get(), DBUSMENU_MENUITEM_PROP_ENABLED, TRUE);
    // The binding is handed to the closure and deleted by its destroy notify, so it lives exactly
    // as long as the connection to this child.
    g_signal_connect_data(
        child.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
        G_CALLBACK(+[](DbusmenuMenuitem*, guint, gpointer data) {
          auto* binding = static_cast<MenuBinding*>(data);
          if (binding->on_menu_event) binding->on_menu_event(binding->id);
        }),
        new MenuBinding{item->settings_.on_menu_event, entry.id},
        [](gpointer data, GClosure*) { delete static_cast<MenuBinding*>(data); }, GConnectFlags(0));
    // The parent menu item holds the child, so the local reference can be released at the end of
    // the loop.
    dbusmenu_menuitem_child_append(item->menu_root_.get(), child.get());
  }
  item->menu_server_ = GObjectPtr<DbusmenuServer>(dbusmenu_server_new(kMenuPath));
  // The server exports the menu at kMenuPath, the same path the Menu property names.
  dbusmenu_server_set_root(item->menu_server_.get(), item->menu_root_.get());

  static const GDBusInterfaceVTable vtable = {
      // Methods: Activate is the host's left click; the host draws the menu itself, and the
      // middle click and the wheel mean nothing here.
      [](GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
         GDBusMethodInvocation* invocation, gpointer self) {
        auto* item = static_cast<NotifierItem*>(self);
        // Every method is answered at once with an empty reply before the click is passed on, so
        // the host never waits on the icon handler.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        TrayIconEvent event;
        if (g_strcmp0(method, "Activate") == 0) {
          event.button = TrayIconEvent::Button::Left;
        } else if (g_strcmp0(method, "SecondaryActivate") == 0) {
          // SecondaryActivate reaches the icon handler as a middle-button event.
          event.button = TrayIconEvent::Button::Middle;
        } else {
          // ContextMenu and Scroll are answered but produce no event.
          return;
        }
        if (item->settings_.on_icon_event) item->settings_.on_icon_event(event);
      },
      [](GDBusConnection*, const char*, const char*, const char*, const char* name, GError**,
         gpointer self) { return static_cast<NotifierItem*>(self)->property(name); },
      nullptr,
      {}};
  GErrorHolder error;
  guint object = g_dbus_connection_register_object(bus, kItemPath, interface, &vtable, item.get(),
                                                   nullptr, error.out());
  // A zero id means the export failed; the partly built item is destroyed on this return.
  if (object == 0) return std::unexpected(error.message("the tray item cannot be exported"));
  // The id is unregistered from the same connection when object_ is reset or destroyed.
  item->object_ = GLibId(object, [connection = item->bus_.get()](guint id) {
    g_dbus_connection_unregister_object(connection, id);
  });

  // A bus name of the item's own, in the form hosts expect (process id, then a counter).
  item->bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  // DO_NOT_QUEUE makes the request fail rather than wait if another process already holds the
  // name.
  guint name = g_bus_own_name_on_connection(
      bus, item->bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      [](GDBusConnection*, const char*, gpointer self) {
        auto* item = static_cast<NotifierItem*>(self);
        item->name_held_ = true;
        // A registration asked for before the name was held is sent now, on acquiring it.
        if (item->registration_wanted_) item->send_registration();
      },
      [](GDBusConnection*, const char*, gpointer self) {
        // Losing the name only clears the flag; nothing is sent to the watcher.
        static_cast<NotifierItem*>(self)->name_held_ = false;
      },
      item.get(), nullptr);
  item->name_ = GLibId(name, g_bus_unown_name);
  return item;
}

NotifierItem::~NotifierItem() {
  // Cancelling first makes a registration reply still in flight finish as cancelled, so its
  // callback returns without touching this object.
  g_cancellable_cancel(pending_.get());
  // The name and the object are released before the pixmap, so the host can no longer call in
  // while the item's data goes away.
  name_.reset();
  object_.reset();
  if (pixmaps_) g_variant_unref(pixmaps_);
}

void NotifierItem::register_with_watcher(std::function<void(const std::string&)> on_refused) {
  on_refused_ = std::move(on_refused);
  registration_wanted_ = true;
  // If the name is not held yet, the acquired callback sends the registration later.
  if (name_held_) send_registration();
}

void NotifierItem::send_registration() {
  // Clearing the flag first means a later acquisition of the name does not send a second
  // registration for the same request.
  registration_wanted_ = false;
  g_dbus_connection_call(
      bus_.get(), kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, pending_.get(),
      [](GObject* source, GAsyncResult* result, gpointer self) {
        GErrorHolder error;
        GVariant* reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out());
        if (reply != nullptr) {
          g_variant_unref(reply);
          return;
        }
        // A cancelled call means the item was destroyed, so `self` is not used.
        if (g_error_matches(*error.out(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // gone
        auto* item = static_cast<NotifierItem*>(self);
        // Any other error goes to on_refused_ with the D-Bus error text.
        if (item->on_refused_) item->on_refused_(error.message());
      },
      this);
}

GVariant* NotifierItem::property(const char* name) const {
  const std::string_view which(name);
  // Every property but Id, Title, ToolTip and the pixmaps has a fixed value.
  if (which == "Category") return g_variant_new_string("ApplicationStatus");
  if (which == "Id") return g_variant_new_string(settings_.id.c_str());
  if (which == "Title") return g_variant_new_string(title_.c_str());
  if (which == "Status") return g_variant_new_string("Active");
  if (which == "WindowId") return g_variant_new_int32(0);
  // Hands out a new reference to the one stored pixmap list, which GDBus releases after sending.
  if (which == "IconPixmap") return g_variant_ref(pixmaps_);
  if (which == "OverlayIconPixmap" || which == "AttentionIconPixmap") return no_pixmaps();
  if (which == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), settings_.tooltip.c_str(), "");
  }
  // FALSE tells hosts that a left click is an activation, not a request for the menu.
  if (which == "ItemIsMenu") return g_variant_new_boolean(FALSE);  // a left click is Activate
  if (which == "Menu") return g_variant_new_object_path(kMenuPath);
  // Any other name, including IconName, OverlayIconName, AttentionIconName, AttentionMovieName and
  // IconThemePath, reads as an empty string.
  return g_variant_new_string("");  // the icon, overlay and attention names: none
}

}  // namespace lumara::gtk
