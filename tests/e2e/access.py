#!/usr/bin/env python3
"""The real program as a screen reader user and a keyboard user meet it.

A real AT-SPI client (atspi_client.py, through Debian's python3-pyatspi, as
Orca reads programs) reads the notes' texts and the palette's tree on a
private session bus with its own accessibility bus, and acts on the tree's
items; Orca itself, on the same buses, reads a note brought forward with
keys; the keyboard journey makes, edits and finds notes with xdotool's keys
alone, the pointer never moving.

    access.py --program PATH --logs DIR [--only NAME ...]"""

import json
import os
import re
import shutil
import subprocess
import sys
import threading
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from journeys import (EXIT_TIMEOUT, accessible_env, accessible_program_env,  # noqa: E402
                      expect, expect_equal, free_note, main, text_point, type_into)
from program import (PALETTE_TITLE, read_text, settings_notes, read_settings,  # noqa: E402
                     write_store)
from xdesk import Failure, focused_window, pointer, wait_for  # noqa: E402

CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_client.py")


def client(p, env, *args):
    proc = subprocess.run(["/usr/bin/python3", CLIENT, str(p.pid)] + list(args), env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if proc.returncode != 0:
        raise Failure("atspi_client.py %s failed (needs python3-pyatspi): %s"
                      % (" ".join(args), proc.stderr.decode(errors="replace")))
    return json.loads(proc.stdout.decode() or "null")


class Listener:
    """atspi_client.py listening for the notes' text changes."""

    def __init__(self, j, p, env, seconds, *events):
        self.proc = subprocess.Popen(["/usr/bin/python3", CLIENT, str(p.pid), "listen",
                                      str(seconds)] + list(events), env=env, stdout=subprocess.PIPE,
                                     stderr=open(j.log_file("listener.stderr"), "wb"))
        j.own(self.proc)
        line = self.proc.stdout.readline()
        expect_equal(json.loads(line.decode() or "null"), "ready", "the listener's first line")

    def heard(self):
        out, _ = self.proc.communicate(timeout=120)
        return [json.loads(line) for line in out.decode().splitlines() if line.strip()]


def items_by_name(items):
    return {i["name"]: i for i in items}


def journey_screen_reader_reads_notes_and_tree(j):
    """A screen reader reads every note's whole text, line by line, without
    the note being edited, and hears each change as it is typed; it finds
    the palette's tree items by name at their levels, opens one, shows a
    hidden note through its item, and brings a held note forward, which then
    has the keyboard."""
    notes_dir = j.folder("notes")
    outer = free_note(300, 200, 300, 300, open_=1, clip=150)
    inner = dict(free_note(310, 420, 200, 80), parent=0)
    hidden = dict(free_note(800, 200, 300, 200), show=0)
    write_store(notes_dir, (40, 40), [outer, inner, hidden],
                ["outer note\nsecond line", "inner note", "hidden one"])
    env = accessible_env(j)
    p = j.program(notes_dir, j.folder("run"), accessible_program_env(env))
    p.wait_ready()

    def notes_read():
        found = {n["name"]: n for n in client(p, env, "notes")}
        return found if {"outer note", "inner note"} <= set(found) else None
    found = wait_for(notes_read, j.timeout, "the notes' texts over AT-SPI")
    expect_equal(found["outer note"]["text"], "outer note\nsecond line", "the outer note's text")
    expect_equal(found["outer note"]["lines"], ["outer note\n", "second line"],
                 "the outer note's lines")
    expect_equal(found["outer note"]["caret"], -1, "the caret of a note not being edited")
    expect_equal(found["inner note"]["text"], "inner note", "the held note's text")
    # Each line's first character where the note draws it: inside the note,
    # the second line below the first (a magnifier follows these).
    first, second = found["outer note"]["line_boxes"]
    expect(300 < first[0] < 600 and 200 < first[1] < 500 and first[3] > 0,
           "the first character's box %r is not on the note at (300, 200) 300x300" % (first,))
    expect_equal(second[0], first[0], "the second line's start lies under the first's")
    expect(second[1] >= first[1] + first[3], "the second line %r is not below the first %r"
           % (second, first))
    expect("hidden one" not in found, "a hidden note read as if it showed: %r" % sorted(found))

    # The tree: the notes of the first level; the held one under its holder.
    items = wait_for(lambda: items_by_name(client(p, env, "tree")) or None, j.timeout,
                     "the tree's items over AT-SPI")
    expect(set(items) >= {"outer note", "hidden one"}, "the tree's items: %r" % sorted(items))
    for name in ("outer note", "hidden one"):
        expect_equal((items[name]["role"], items[name]["level"], items[name]["tree"]),
                     ("tree item", 1, "ぴとリスト"), "%s's item" % name)
    expect("checked" in items["outer note"]["states"], "a shown note's item is not checked")
    expect("checked" not in items["hidden one"]["states"], "a hidden note's item is checked")
    expect("expandable" in items["outer note"]["states"], "a holder's item is not expandable")
    if "expanded" not in items["outer note"]["states"]:
        expect_equal(client(p, env, "act", "outer note", "expand or contract"), True,
                     "opening the holder's item")
    items = wait_for(lambda: (lambda i: i if "inner note" in i else None)(
        items_by_name(client(p, env, "tree"))), j.timeout, "the held note's item")
    expect_equal((items["inner note"]["level"], items["inner note"]["child_of"]),
                 (2, "outer note"), "the held note's item: level and holder")
    expect("expanded" in items["outer note"]["states"], "the opened holder is not expanded")

    # Showing a hidden note through its item, as a click on its icon does.
    expect_equal(client(p, env, "act", "hidden one", "toggle"), True, "showing the hidden note")
    p.settled_notes(2, "the hidden note shown beside the outer one")
    wait_for(lambda: "checked" in items_by_name(client(p, env, "tree"))["hidden one"]["states"],
             j.timeout, "the shown note's item to be checked")

    # A change is heard as it is typed, and read afterwards.
    windows = {n.x: n for n in p.settled_notes(2, "the two free notes")}
    outer_window = windows[300]
    listener = Listener(j, p, env, 8)
    type_into(j, outer_window, text_point(outer_window), ["Zq"])
    editing = wait_for(lambda: (lambda n: n if n["caret"] >= 0 else None)(
        {n["name"]: n for n in client(p, env, "notes")}.get("outer note", {"caret": -1})),
        j.timeout, "the caret of the note being edited")
    heard = listener.heard()
    inserted = "".join(e["text"] for e in heard
                       if e["type"].endswith(":insert") and e["name"] == editing["name"])
    expect("Zq" in inserted, "the typed text was not heard: %r" % heard)
    expect("Zq" in editing["text"], "the edited note's text: %r" % editing["text"])
    expect_equal(editing["caret"], editing["text"].index("Zq") + 2, "the caret after typing")

    # Bringing the held note forward through its item: it takes the keyboard.
    expect_equal(client(p, env, "act", "inner note", "activate"), True, "the item's activate")
    wait_for(lambda: focused_window() == outer_window.wid, j.timeout,
             "the keyboard on the window that shows the held note")
    wait_for(lambda: (client(p, env, "focus") or {}).get("name") == "inner note", j.timeout,
             "the held note to have the keyboard (%r has it)" % (client(p, env, "focus"),))
    expect_equal(p.terminate(), 0, "exit status")
    texts = [read_text(notes_dir, i) for i in range(3)]
    expect(any("Zq" in t for t in texts), "the typed text is not in the store: %r" % texts)
    expect_equal(sorted(n["show"] for n in settings_notes(read_settings(notes_dir))), [1, 1, 1],
                 "every note shown at the end")


def journey_keyboard_alone(j):
    """With the keyboard alone (no pointer move, no click): Ctrl+N makes a
    note that takes the keyboard being edited, Escape ends the editing;
    Ctrl+F finds a note by its text and Return brings it forward with the
    keyboard; F2 edits it; the tree's keys bring a note forward too."""
    notes_dir = j.folder("notes")
    write_store(notes_dir, (40, 40), [], [])
    env = accessible_env(j)
    p = j.program(notes_dir, j.folder("run"), accessible_program_env(env))
    p.wait_ready()
    palette = wait_for(p.palette, j.timeout, "the palette")
    wait_for(lambda: focused_window() == palette.wid, j.timeout, "the palette to have the keyboard")
    rest = pointer()

    def focused_note(name):
        return wait_for(lambda: (lambda f: f if f and f["role"] == "panel" and
                                 f["name"] == name else None)(client(p, env, "focus")),
                        j.timeout, "the note %r to have the keyboard (%r has it)"
                        % (name, client(p, env, "focus")))

    def stored(predicate, what):
        def find():
            for name in os.listdir(notes_dir):
                m = re.fullmatch(r"Tag(\d+)\.txt", name)
                if m:
                    try:
                        text = read_text(notes_dir, int(m.group(1)))
                    except (OSError, UnicodeDecodeError):
                        continue
                    if predicate(text):
                        return text
            return None
        return wait_for(find, j.timeout, what)

    j.hands.key("ctrl+n")
    made = wait_for(lambda: (lambda n: n[0] if len(n) == 1 else None)(p.notes()), j.timeout,
                    "a note made by Ctrl+N")
    wait_for(lambda: focused_window() == made.wid, j.timeout, "the new note to have the keyboard")
    j.hands.type("made by keys")
    j.hands.key("Escape")
    wait_for(lambda: (lambda n: n if n and n["caret"] < 0 else None)(
        {n["name"]: n for n in client(p, env, "notes")}.get("made by keys")), j.timeout,
        "Escape to end the editing of the new note")
    stored(lambda t: t == "made by keys", "the new note's text in the store")

    # A second note from the first one's Ctrl+N.
    j.hands.key("ctrl+n")
    second = wait_for(lambda: (lambda n: [w for w in n if w.wid != made.wid])(p.notes()) or None,
                      j.timeout, "a second note made by Ctrl+N on a note")[0]
    wait_for(lambda: focused_window() == second.wid, j.timeout,
             "the second note to have the keyboard")
    j.hands.type("second one")
    j.hands.key("Escape")
    stored(lambda t: t == "second one", "the second note's text in the store")

    # Finding the first note: Ctrl+F, its words, Return.
    j.hands.key("ctrl+f")
    wait_for(lambda: (client(p, env, "focus") or {}).get("role") == "text", j.timeout,
             "Ctrl+F to put the keyboard in the search field")
    j.hands.type("MADE keys")
    j.hands.key("Return")
    wait_for(lambda: focused_window() == made.wid, j.timeout,
             "the found note's window to have the keyboard")
    focused_note("made by keys")
    # F2 edits it; the caret goes to the end with Ctrl+End.
    j.hands.key("F2")
    j.hands.key("ctrl+End")
    j.hands.type(" more")
    j.hands.key("Escape")
    stored(lambda t: t == "made by keys more", "the found note's edited text in the store")

    # The tree's own keys: from the field (emptied by Escape) to the tree,
    # down to the second note's item, Return.
    j.hands.key("ctrl+f")
    wait_for(lambda: (client(p, env, "focus") or {}).get("role") == "text", j.timeout,
             "Ctrl+F again")
    j.hands.key("Escape")
    j.hands.key("Tab")
    wait_for(lambda: (client(p, env, "focus") or {}).get("role") in ("tree", "tree item"),
             j.timeout, "Tab from the search field to the tree (%r has the keyboard)"
             % (client(p, env, "focus"),))
    listener = Listener(j, p, env, 4, "object:active-descendant-changed",
                        "object:selection-changed")
    j.hands.key("End")
    wait_for(lambda: (lambda s: s and s[0]["name"] == "second one")(
        [i for i in client(p, env, "tree") if i["selected"]]), j.timeout,
        "End to select the tree's last item")
    heard = listener.heard()
    expect(any(e["type"] == "object:selection-changed" and e["role"] == "tree" for e in heard),
           "the tree's selection change was not told: %r" % heard)
    expect(any(e["type"] == "object:active-descendant-changed" and e["text"] == "second one"
               for e in heard), "the newly selected item was not told: %r" % heard)
    j.hands.key("Return")
    wait_for(lambda: focused_window() == second.wid, j.timeout,
             "Return on the tree's item to give the note the keyboard")
    focused_note("second one")
    j.hands.key("Return")
    j.hands.key("ctrl+End")
    j.hands.type("!")
    j.hands.key("Escape")
    stored(lambda t: t == "second one!", "Return on a note to edit it")
    expect_equal(pointer(), rest, "the pointer moved in a journey of keys alone")
    expect_equal(p.terminate(), 0, "exit status")


# One line of Orca's debug output that tells what it says (or would say with
# its speech off): "HH:MM:SS.micro - SPEECH OUTPUT: 'text'", then the voice
# it would use; the lines of a text that spans lines go on indented by 18.
ORCA_SAYS = re.compile(r"\d\d:\d\d:\d\d\.\d+ - SPEECH OUTPUT: '(.*)$")
ORCA_UTTERANCE = re.compile(r"(.*)'(?: voice=\S+)?(?:\s*\{.*\})?\s*$", re.S)
ORCA_INDENT = " " * 18


def orca_said(log):
    """What Orca said, utterance by utterance, in the complete lines of its
    debug output `log`."""
    said = []
    entry = None
    for line in log[:log.rfind("\n") + 1].split("\n"):
        if entry is not None and line.startswith(ORCA_INDENT):
            entry.append(line[len(ORCA_INDENT):])
            continue
        if entry is not None:
            m = ORCA_UTTERANCE.match("\n".join(entry))
            if m:
                said.append(m.group(1))
            entry = None
        m = ORCA_SAYS.match(line)
        if m:
            entry = [m.group(1)]
    return said


class Orca:
    """Debian's Orca on the journey's session and accessibility buses, with a
    home of its own (it writes its settings there). Its speech, braille and
    sounds are off; it still logs what it would say. Its debug output goes
    to a terminal of ours: Python writes a file line by line only when it is
    a terminal (to a file, in blocks of 8 KiB that come late)."""

    def __init__(self, j, env):
        expect(shutil.which("orca"), "no orca (Debian's orca) on the PATH")
        home = j.folder("orca")
        self.env = dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                        XDG_DATA_HOME=os.path.join(home, "data"),
                        XDG_CACHE_HOME=os.path.join(home, "cache"),
                        XDG_RUNTIME_DIR=j.folder("orca-run"))
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.chunks = []
        self.lock = threading.Lock()
        self.copy = open(j.log_file("orca.debug"), "wb")
        reader = threading.Thread(target=self._read, daemon=True)
        reader.start()
        self.out = j.log_file("orca.stdout")
        with open(self.out, "wb") as out:
            # Not --replace: that kills every orca of this user, not only ours.
            self.proc = subprocess.Popen(
                ["orca", "--disable", "speech,braille,sound", "--user-prefs",
                 os.path.join(home, "prefs"), "--debug-file", os.ttyname(self.slave)],
                env=self.env, stdin=subprocess.DEVNULL, stdout=out, stderr=out)
        j.own(self.proc)
        self.journey = j

    def _read(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.chunks.append(data)
            self.copy.write(data)
            self.copy.flush()

    def said(self, since=0):
        """Every utterance since the `since`-th."""
        with self.lock:
            log = b"".join(self.chunks).decode("utf-8", errors="replace")
        return orca_said(log)[since:]

    def wait_said(self, predicate, what, since=0):
        """Waits until what Orca said since the `since`-th utterance is
        `predicate`'s; returns it."""
        def heard():
            if self.proc.poll() is not None:
                with open(self.out, "rb") as f:
                    raise Failure("orca exited (%d) while waiting for %s: %s" % (
                        self.proc.returncode, what, f.read().decode(errors="replace")[-2000:]))
            said = self.said(since)
            return said if predicate(said) else None
        try:
            return wait_for(heard, self.journey.timeout, what)
        except Failure as e:
            raise Failure("%s; Orca said %r" % (e, self.said()))

    def stop(self):
        """Orca ends on SIGTERM (as it does when told to quit)."""
        self.proc.terminate()
        status = self.proc.wait(EXIT_TIMEOUT)
        os.close(self.slave)
        os.close(self.master)
        self.copy.close()
        return status


def journey_orca_reads_a_note(j):
    """Orca, the screen reader, on the program's buses: with keys alone,
    from the palette's create button to its tree, a note of two lines is
    brought forward and takes the keyboard (Orca says so), and Orca's Say
    All reads the note's text line by line, not only its window's title;
    being edited, the line the caret moves to is read."""
    notes_dir = j.folder("notes")
    write_store(notes_dir, (40, 40), [free_note(500, 300, 300, 200)],
                ["Orca reads me\nthen my second line"])
    env = accessible_env(j)
    p = j.program(notes_dir, j.folder("run"), accessible_program_env(env))
    p.wait_ready()
    palette = wait_for(p.palette, j.timeout, "the palette")
    wait_for(lambda: focused_window() == palette.wid, j.timeout, "the palette to have the keyboard")
    # Orca's commands on the keypad (Say All is its +) are digits while
    # NumLock is on.
    expect(shutil.which("numlockx"), "no numlockx on the PATH")
    subprocess.run(["numlockx", "off"], check=True, timeout=20)
    orca = Orca(j, env)
    orca.wait_said(lambda said: any(PALETTE_TITLE in s for s in said),
                   "Orca to present the palette that has the keyboard")

    def says(key, words, what):
        """Presses `key`; waits for Orca to say something with `words`."""
        mark = len(orca.said())
        j.hands.key(key)
        return orca.wait_said(lambda said: any(words in s for s in said), what, mark)

    says("Tab", "検索", "Tab from the create button to the search field")
    says("Tab", "ぴとリスト", "Tab from the search field to the tree")
    says("Home", "Orca reads me", "Home to select the note's item in the tree")
    said = says("Return", "Orca reads me panel",
                "Return on the item to give the note the keyboard")
    expect(not any("second line" in s for s in said),
           "Orca read the note's text before Say All: %r" % said)
    # Say All: the note's text, each line as it is drawn, from the first.
    mark = len(orca.said())
    j.hands.key("KP_Add")
    read = orca.wait_said(lambda said: any("second line" in s for s in said),
                          "Say All to read the note's text", mark)
    lines = [s.strip() for s in read if s.strip() in ("Orca reads me", "then my second line")]
    expect_equal(lines, ["Orca reads me", "then my second line"], "the lines Say All read")

    # Editing it (Return), the line the caret moves to is read: the keys go
    # in order, so Down after Ctrl+Home goes from the first line.
    says("Return", "then my second line", "Return to edit the note, the caret at its end")
    j.hands.key("ctrl+Home")
    mark = len(orca.said())
    j.hands.key("Down")
    orca.wait_said(lambda said: "then my second line" in said, "Down to read the second line",
                   mark)
    mark = len(orca.said())
    j.hands.key("Up")
    orca.wait_said(lambda said: "Orca reads me" in said, "Up to read the first line", mark)
    j.hands.key("Escape")
    expect_equal(orca.stop(), 0, "Orca's exit status")
    expect_equal(p.terminate(), 0, "exit status")
    expect_equal(read_text(notes_dir, 0), "Orca reads me\r\nthen my second line",
                 "the note's text after it was read")


ACCESS = [
    ("screen_reader_reads_notes_and_tree", journey_screen_reader_reads_notes_and_tree),
    ("keyboard_alone", journey_keyboard_alone),
    ("orca_reads_a_note", journey_orca_reads_a_note),
]

if __name__ == "__main__":
    sys.exit(main(ACCESS, __doc__.split("\n\n")[0]))
