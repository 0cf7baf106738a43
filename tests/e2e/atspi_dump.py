#!/usr/bin/python3
"""Prints, as JSON, the accessible objects (role and name) of the program
with the process id given, as assistive technology sees them over AT-SPI.

    atspi_dump.py PID [--click NAME]

With --click, instead performs the first action of the first push button
named NAME and prints whether it was done.

Needs Debian's python3 with python3-gi and gir1.2-atspi-2.0, and the session
bus of the program in DBUS_SESSION_BUS_ADDRESS. Prints [] while the program
is not (yet) known to the accessibility bus."""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Far deeper than the program's windows go; a guard against cycles.
MAX_DEPTH = 30
MAX_CHILDREN = 500


def walk(node, depth, out):
    if node is None or depth > MAX_DEPTH:
        return
    try:
        out.append({"role": node.get_role_name(), "name": node.get_name() or "", "depth": depth,
                    "node": node})
        count = min(node.get_child_count(), MAX_CHILDREN)
    except gi.repository.GLib.Error:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except gi.repository.GLib.Error:
            continue
        walk(child, depth + 1, out)


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    out = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                walk(app, 0, out)
        except gi.repository.GLib.Error:
            continue
    if len(sys.argv) > 3 and sys.argv[2] == "--click":
        for o in out:
            if o["role"] == "push button" and o["name"] == sys.argv[3]:
                print(json.dumps(o["node"].get_action_iface().do_action(0)))
                return
        print(json.dumps(False))
        return
    for o in out:
        del o["node"]
    print(json.dumps(out, ensure_ascii=False))


if __name__ == "__main__":
    main()
