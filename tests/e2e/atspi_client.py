#!/usr/bin/python3
"""A screen reader's view of the program with the process id given, through
Debian's python3-pyatspi (the AT-SPI client library that Orca is built on).
Prints JSON.

    atspi_client.py PID tree              the palette tree's items as they show
    atspi_client.py PID notes             every note's name and whole text
    atspi_client.py PID act NAME ACTION   does ACTION of the tree item NAME
    atspi_client.py PID listen SECONDS [EVENT ...]
                                          prints "ready", then every event
                                          (by default: text inserted into or
                                          removed from a note) until SECONDS
                                          have passed
    atspi_client.py PID focus             the object that has the keyboard
    atspi_client.py PID texts             every object's role, name,
                                          description, text and place, with
                                          the window that shows it

Needs the program's session bus in DBUS_SESSION_BUS_ADDRESS (and its
accessibility bus in AT_SPI_BUS_ADDRESS where the launcher's is not the one);
prints [] or null while the program is not (yet) on the accessibility bus."""

import json
import sys

import pyatspi
from gi.repository import GLib

MAX_DEPTH = 30
MAX_CHILDREN = 2000


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue
    return None


def find(node, wanted, out, depth=0):
    """Every object below `node` for which `wanted` is true."""
    if node is None or depth > MAX_DEPTH:
        return out
    try:
        if wanted(node):
            out.append(node)
        count = min(node.childCount, MAX_CHILDREN)
    except GLib.Error:
        return out
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except GLib.Error:
            continue
        find(child, wanted, out, depth + 1)
    return out


def is_note(node):
    # A note is a panel of its own name whose text assistive technology reads.
    return (node.getRole() == pyatspi.ROLE_PANEL and bool(node.name)
            and "Text" in pyatspi.listInterfaces(node))


def states(node):
    return sorted(pyatspi.stateToString(s) for s in node.getState().getStates())


def tree_items(app):
    out = []
    for tree in find(app, lambda n: n.getRole() == pyatspi.ROLE_TREE, []):
        for i in range(tree.childCount):
            item = tree.getChildAtIndex(i)
            if item is None:
                continue
            attrs = dict(a.split(":", 1) for a in item.getAttributes())
            action = item.queryAction()
            parent = [r.getTarget(0).name for r in item.getRelationSet()
                      if r.getRelationType() == pyatspi.RELATION_NODE_CHILD_OF]
            out.append({"tree": tree.name, "name": item.name, "role": item.getRoleName(),
                        "level": int(attrs.get("level", 0)), "states": states(item),
                        "actions": [action.getName(k) for k in range(action.nActions)],
                        "index": item.getIndexInParent(), "child_of": parent[0] if parent else None,
                        "selected": tree.querySelection().isChildSelected(i)})
    return out


def notes(app):
    out = []
    for note in find(app, is_note, []):
        text = note.queryText()
        lines = []
        offset = 0
        while offset < text.characterCount:
            line, start, end = text.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_LINE_START)
            if end <= offset:
                break
            lines.append(line)
            offset = end
        # Where each line's first character is drawn on the screen.
        starts = [sum(len(l) for l in lines[:k]) for k in range(len(lines))]
        boxes = [list(text.getCharacterExtents(o, pyatspi.DESKTOP_COORDS)) for o in starts]
        out.append({"name": note.name, "text": text.getText(0, -1), "line_boxes": boxes,
                    "characters": text.characterCount, "caret": text.caretOffset,
                    "lines": lines, "states": states(note)})
    return out


def act(app, name, action_name):
    for item in tree_items_nodes(app):
        if item.name == name:
            action = item.queryAction()
            for k in range(action.nActions):
                if action.getName(k) == action_name:
                    return bool(action.doAction(k))
    return False


def tree_items_nodes(app):
    out = []
    for tree in find(app, lambda n: n.getRole() == pyatspi.ROLE_TREE, []):
        out.extend(tree.getChildAtIndex(i) for i in range(tree.childCount))
    return out


def listen(pid, seconds, events):
    heard = []

    def on_event(event):
        try:
            source = event.source
            if source.get_process_id() != pid:
                return
            data = event.any_data
            # The item that an active-descendant event names.
            if hasattr(data, "get_role_name"):
                data = data.name
            heard.append({"type": event.type, "offset": event.detail1, "length": event.detail2,
                          "text": data if isinstance(data, str) else None, "name": source.name,
                          "role": source.getRoleName()})
            print(json.dumps(heard[-1], ensure_ascii=False), flush=True)
        except GLib.Error:
            pass

    pyatspi.Registry.registerEventListener(on_event, *(events or ["object:text-changed"]))

    def ready():
        print(json.dumps("ready"), flush=True)
        return False
    # The program hears of a new listener through the registry a moment later.
    GLib.timeout_add(1000, ready)
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() and False)
    pyatspi.Registry.start()


def focus(app):
    focused = find(app, lambda n: n.getState().contains(pyatspi.STATE_FOCUSED), [])
    if not focused:
        return None
    node = focused[-1]
    return {"name": node.name, "role": node.getRoleName()}


def extents(node):
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return [box.x, box.y, box.width, box.height]
    except (NotImplementedError, GLib.Error):
        return None


def texts(app):
    """Everything a screen reader could say of each object: its name, its
    description (a widget's tooltip), its text, with the window it is in."""
    out = []

    def walk(node, window, depth):
        if node is None or depth > MAX_DEPTH:
            return
        try:
            role = node.getRoleName()
            if depth == 1:
                window = node.name
            text = None
            if "Text" in pyatspi.listInterfaces(node):
                t = node.queryText()
                text = t.getText(0, min(t.characterCount, 20000))
            out.append({"role": role, "name": node.name, "description": node.description,
                        "text": text, "window": window, "depth": depth,
                        "extents": extents(node), "states": states(node)})
            count = min(node.childCount, MAX_CHILDREN)
        except GLib.Error:
            return
        for i in range(count):
            try:
                child = node.getChildAtIndex(i)
            except GLib.Error:
                continue
            walk(child, window, depth + 1)
    walk(app, None, 0)
    return out


def main():
    pid = int(sys.argv[1])
    command = sys.argv[2]
    if command == "listen":
        listen(pid, float(sys.argv[3]), sys.argv[4:])
        return
    app = application(pid)
    if app is None:
        print(json.dumps(None if command in ("focus",) else []))
        return
    if command == "tree":
        result = tree_items(app)
    elif command == "notes":
        result = notes(app)
    elif command == "act":
        result = act(app, sys.argv[3], sys.argv[4])
    elif command == "focus":
        result = focus(app)
    elif command == "texts":
        result = texts(app)
    else:
        raise SystemExit("unknown command %r" % command)
    print(json.dumps(result, ensure_ascii=False))


if __name__ == "__main__":
    main()
