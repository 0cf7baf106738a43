#!/usr/bin/python3
"""A panel that shows StatusNotifierItems, as KDE Plasma's or XFCE's does, on
the session bus in DBUS_SESSION_BUS_ADDRESS: it owns the watcher's name,
takes the items that register, reads their title, icon and menu (over
com.canonical.dbusmenu), and chooses a menu entry when told to.

    sni_panel.py

Prints one JSON object a line on standard output: {"ready": true} once the
watcher's name is owned, then for every item that registers {"item": ...,
"title": ..., "icon": ..., "icon_theme_path": ..., "tooltip": ..., "menu": [[id, label,
type, toggle_state], ...]}. Reads commands on standard input:
"click <text>" chooses the first entry whose label contains <text>
(answered with {"clicked": id}), "activate" clicks the item itself with the
left button, as LXQt's panel does (answered with {"activated": true}),
"menu" lists the menu of the last item again. Needs Debian's python3 with python3-gi."""

import json
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


def say(obj):
    print(json.dumps(obj, ensure_ascii=False), flush=True)


class Panel:
    def __init__(self, bus):
        self.bus = bus
        self.items = []
        self.last = None
        self.item = None

    # -- the watcher --------------------------------------------------------

    def on_call(self, conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            # An item names either its bus name or its object path.
            if service.startswith("/"):
                name, obj = sender, service
            else:
                name, obj = service, "/StatusNotifierItem"
            self.items.append(name + obj)
            invocation.return_value(None)
            conn.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                             "StatusNotifierItemRegistered", GLib.Variant("(s)", (name + obj,)))
            GLib.timeout_add(300, self.read_item, name, obj)
        else:
            invocation.return_value(None)

    def on_get(self, conn, sender, path, iface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if prop == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    # -- an item --------------------------------------------------------------

    def call(self, name, path, iface, method, args, reply):
        return self.bus.call_sync(name, path, iface, method, args, GLib.VariantType(reply),
                                  Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def read_item(self, name, obj):
        props = self.call(name, obj, "org.freedesktop.DBus.Properties", "GetAll",
                          GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), "(a{sv})")[0]
        self.last = (name, props.get("Menu"))
        self.item = (name, obj)
        tooltip = props.get("ToolTip")
        say({"item": name + obj, "title": props.get("Title"), "icon": props.get("IconName"),
             "icon_theme_path": props.get("IconThemePath"),
             "tooltip": tooltip[2] if tooltip else None, "menu": self.menu()})
        return False

    def menu(self):
        name, path = self.last
        _, layout = self.call(name, path, "com.canonical.dbusmenu", "GetLayout",
                              GLib.Variant("(iias)", (0, -1, ["label", "type", "toggle-state"])),
                              "(u(ia{sv}av))")
        entries = []
        for child in layout[2]:
            cid, cprops, _ = child
            entries.append([cid, cprops.get("label", ""), cprops.get("type", "standard"),
                            cprops.get("toggle-state", -1)])
        return entries

    def activate(self):
        """A left click on the item, as LXQt's panel gives it."""
        name, obj = self.item
        self.bus.call_sync(name, obj, "org.kde.StatusNotifierItem", "Activate",
                           GLib.Variant("(ii)", (0, 0)), None, Gio.DBusCallFlags.NONE, 5000, None)
        say({"activated": True})

    def click(self, text):
        name, path = self.last
        for cid, label, kind, _ in self.menu():
            if text in label:
                # Panels tell the menu it is about to show, then the click.
                self.call(name, path, "com.canonical.dbusmenu", "AboutToShow",
                          GLib.Variant("(i)", (0,)), "(b)")
                self.bus.call_sync(name, path, "com.canonical.dbusmenu", "Event",
                                   GLib.Variant("(isvu)", (cid, "clicked", GLib.Variant("i", 0),
                                                           int(time.time()))),
                                   None, Gio.DBusCallFlags.NONE, 5000, None)
                say({"clicked": cid})
                return
        say({"error": "no entry with %r" % text})


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    panel = Panel(bus)
    info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
    bus.register_object("/StatusNotifierWatcher", info.interfaces[0], panel.on_call, panel.on_get,
                        None)
    loop = GLib.MainLoop()

    def acquired(*_):
        say({"ready": True})

    def lost(*_):
        say({"error": "the watcher's name is taken"})
        loop.quit()
    Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher",
                                   Gio.BusNameOwnerFlags.NONE, acquired, lost)

    def on_stdin(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        command, _, arg = line.strip().partition(" ")
        try:
            if command == "click":
                panel.click(arg)
            elif command == "activate":
                panel.activate()
            elif command == "menu":
                say({"menu": panel.menu()})
        except GLib.Error as e:
            say({"error": e.message})
        return True
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_stdin)
    loop.run()


if __name__ == "__main__":
    main()
