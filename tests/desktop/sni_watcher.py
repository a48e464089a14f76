#!/usr/bin/env python3
"""A stand-in StatusNotifierWatcher and host on the session bus, for the desktop tests.

  sni_watcher.py watch LOG               be the watcher; each registration adds "SERVICE PATH" to LOG
  sni_watcher.py describe SERVICE PATH   the item's properties, one "Name=value" line each
  sni_watcher.py menu SERVICE PATH       the menu's items from GetLayout, "label|enabled|visible"
  sni_watcher.py click SERVICE PATH LABEL  send the item labelled LABEL the "clicked" event
  sni_watcher.py activate SERVICE PATH   call Activate (a host's left click)
"""
import sys

from gi.repository import Gio, GLib

WATCHER_XML = """<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg name="service" type="s"/></signal>
  </interface>
</node>"""
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


def bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(service, path, interface, method, args, reply_type=None):
    return bus().call_sync(service, path, interface, method, args,
                           GLib.VariantType(reply_type) if reply_type else None,
                           Gio.DBusCallFlags.NONE, 5000, None)


def watch(log):
    items = []
    connection = bus()
    node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)

    def on_call(conn, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            # A path names an object of the caller; a bus name means the usual item path.
            (service,) = params.unpack()
            if service.startswith("/"):
                entry = (sender, service)
            else:
                entry = (service, "/StatusNotifierItem")
            items.append(entry)
            with open(log, "a") as out:
                out.write("%s %s\n" % entry)
            conn.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                             "StatusNotifierItemRegistered", GLib.Variant("(s)", (entry[0],)))
        invocation.return_value(None)

    def on_get(conn, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [s for s, _ in items])
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    connection.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_get, None)
    loop = GLib.MainLoop()

    def lost(*_):
        sys.stderr.write("the watcher's name is taken\n")
        loop.quit()

    Gio.bus_own_name_on_connection(connection, "org.kde.StatusNotifierWatcher",
                                   Gio.BusNameOwnerFlags.DO_NOT_QUEUE, None, lost)
    loop.run()
    return 1


def describe(service, path):
    (props,) = call(service, path, "org.freedesktop.DBus.Properties", "GetAll",
                    GLib.Variant("(s)", (ITEM,)), "(a{sv})").unpack()
    for name in sorted(props):
        value = props[name]
        if name.endswith("Pixmap"):
            # width x height, and whether the pixel data fits: 4 bytes (ARGB) per pixel
            shown = ",".join("%dx%d:%s" % (w, h, "ok" if len(data) == w * h * 4 else len(data))
                             for w, h, data in value)
            if value:
                w, h, data = value[0]
                middle = (h // 2 * w + w // 2) * 4
                shown += " centre=#%02x%02x%02x%02x" % tuple(data[middle:middle + 4])
            print("%s=%s" % (name, shown))
        elif name == "ToolTip":
            print("ToolTip=%s|%s" % (value[2], value[3]))
        else:
            print("%s=%s" % (name, value))
    return 0


def layout_items(service, path):
    (_, layout) = call(service, path, MENU, "GetLayout",
                       GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()
    _, _, children = layout
    for child_id, child_props, _ in children:
        yield child_id, child_props


def menu(service, path):
    for _, props in layout_items(service, path):
        print("%s|%s|%s" % (props.get("label", ""), props.get("enabled", True),
                            props.get("visible", True)))
    return 0


def click(service, path, label):
    for child_id, props in layout_items(service, path):
        if props.get("label") == label:
            call(service, path, MENU, "Event",
                 GLib.Variant("(isvu)", (child_id, "clicked", GLib.Variant("i", 0), 0)))
            return 0
    sys.stderr.write("no menu item labelled %r\n" % label)
    return 1


def activate(service, path):
    call(service, path, ITEM, "Activate", GLib.Variant("(ii)", (0, 0)))
    return 0


if __name__ == "__main__":
    commands = {"watch": watch, "describe": describe, "menu": menu, "click": click,
                "activate": activate}
    try:
        sys.exit(commands[sys.argv[1]](*sys.argv[2:]))
    except GLib.Error as error:
        sys.stderr.write("%s\n" % error.message)
        sys.exit(1)
