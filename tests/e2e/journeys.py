#!/usr/bin/env python3
"""End-to-end journeys through mokurenp: the real program on the X server
named by DISPLAY, under its window manager, driven only from outside with
real input, and judged by what the X server shows and the files it writes.

    journeys.py --program PATH --logs DIR [--only NAME ...] [--keep-logs]

A failing journey leaves its screenshots and the program's stderr in
DIR/<journey>/ and says so; a passing one leaves nothing. The last line is
"N passed, M failed"; the exit status is non-zero when any journey failed.
"""

import argparse
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from program import (AREA_GREY, BORDER, BORDER_GREY, DELETE_CAPTION, Program,  # noqa: E402
                     read_settings, read_text, settings_notes, stop_quietly,
                     wait_file_text, write_store)
from xdesk import (Failure, Hands, Screenshot, focused_window, save_screenshot,  # noqa: E402
                   screen_size, settled, tray_host_present, tray_icon_of, wait_for)

# Where things are inside the windows, from the program's layout: the centre
# of the palette's create button below the top of the palette's client
# area, and the centre of a note's fold button from the note's corner.
CREATE_BUTTON_DY = 46
FOLD_BUTTON = (BORDER + 18, BORDER + 17)

# Longest wait for the process to end once it has been told to (it takes a
# second or two).
EXIT_TIMEOUT = 10

READY_LINE = re.compile(rb"mokurenp: ready, (\d+) notes")


def expect(condition, message):
    if not condition:
        raise Failure(message)


def expect_equal(actual, wanted, what):
    if actual != wanted:
        raise Failure("%s: got %r, wanted %r" % (what, actual, wanted))


class Journey:
    """One journey's temporary folders, logs and processes."""

    def __init__(self, name, exe, logs_root, timeout, hands):
        self.name = name
        self.exe = exe
        self.timeout = timeout
        self.hands = hands
        self.logdir = os.path.join(logs_root, name)
        shutil.rmtree(self.logdir, ignore_errors=True)
        os.makedirs(self.logdir)
        self.tmp = tempfile.mkdtemp(prefix="mokurenp-e2e-%s-" % name)
        self.procs = []
        self.groups = []
        self._runs = 0
        self._shots = 0

    def folder(self, name):
        path = os.path.join(self.tmp, name)
        os.makedirs(path, mode=0o700)
        return path

    def log_file(self, name):
        return os.path.join(self.logdir, name)

    def own(self, proc, group=False):
        """Registers a process to be killed at the end of the journey; with
        `group`, its whole process group (it was started as a session
        leader)."""
        (self.groups if group else self.procs).append(proc)

    def program(self, notes_dir, runtime_dir, env=None, wrapper=None):
        self._runs += 1
        return Program(self, notes_dir, runtime_dir, env, "mokurenp-%d" % self._runs,
                       wrapper).start()

    def shot(self, label):
        self._shots += 1
        path = self.log_file("%02d-%s.png" % (self._shots, label))
        save_screenshot(path)
        return path

    def screenshot(self, label):
        """The screen's pixels, also kept in the logs."""
        self._shots += 1
        return Screenshot(self.log_file("%02d-%s.png" % (self._shots, label)))

    def finish(self):
        for proc in self.procs:
            stop_quietly(proc)
        for proc in self.groups:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            stop_quietly(proc)
        shutil.rmtree(self.tmp, ignore_errors=True)


# ---------------------------------------------------------------------------
# Steps that more than one journey takes

def create_button(p):
    palette = wait_for(p.palette, p.journey.timeout, "the palette window")
    return (palette.x + palette.w // 2, palette.y + CREATE_BUTTON_DY)


def text_point(note):
    """A point on a note's text, clear of its strip and its border."""
    return (max(note.x, 0) + note.w // 2, note.y + BORDER + 20)


def move_note(j, p, note, place):
    """Drags a free note by its text (not being edited, the text moves the
    note as the strip does) so that its corner lands on `place`."""
    start = text_point(note)
    end = (place[0] + start[0] - note.x, place[1] + start[1] - note.y)
    j.hands.drag(start, end)
    return p.settled_note(note.wid, "the note to settle at %s" % (place,),
                          expect=(place[0], place[1], note.w, note.h))


def create_note(j, p, place):
    """Clicks the palette's create button, waits for the new note and moves
    it to `place`; returns its window. The new note is being edited and has
    the keyboard: Escape ends the editing first."""
    before = {n.wid for n in p.notes()}
    j.hands.click(create_button(p))
    new = p.settled_notes(len(before) + 1, "a new note after clicking the create button")
    note = [n for n in new if n.wid not in before][0]
    wait_for(lambda: focused_window() == note.wid, j.timeout,
             "the keyboard focus on the new note's window 0x%x" % note.wid)
    j.hands.key("Escape")
    return move_note(j, p, note, place)


def open_area(j, p, note):
    """Opens a note's take-in area with its fold button; returns the note's
    window and the area's visible rectangle on the screen."""
    j.hands.click((note.x + FOLD_BUTTON[0], note.y + FOLD_BUTTON[1]))
    opened = p.settled_note(note.wid, "the note to grow by its take-in area")
    expect(opened.h > note.h, "the fold button did not open the take-in area: %r" % opened)
    return opened, area_rect(j, opened)


def area_rect(j, note):
    """The open take-in area of `note` as the screen shows it: the grey
    region above the note's bottom border."""
    shot = j.screenshot("area")
    x = note.x + note.w // 2
    bottom = note.y + note.h - BORDER - 1
    expect(shot.pixel(x, bottom) == AREA_GREY,
           "no open take-in area at the bottom of the note %r: pixel %r" % (note, shot.pixel(x, bottom)))
    top = bottom
    while top > note.y and shot.pixel(x, top - 1) == AREA_GREY:
        top -= 1
    return (note.x + BORDER, top, note.w - 2 * BORDER, bottom + 1 - top)


def expect_drawn_inside(j, outer, inner, label):
    """The screen shows a note's border at `inner` (x, y, w, h), inside the
    take-in area of the free note `outer`, with the area around it."""
    shot = j.screenshot(label)
    x, y, w, h = inner
    right = min(x + w, outer.x + outer.w - BORDER)
    bottom = min(y + h, outer.y + outer.h - BORDER)
    expect(outer.x <= x and x + 40 < right and outer.y <= y and y + 20 < bottom,
           "the note at %r does not lie inside %r" % (inner, outer))
    samples = [(x + 1, y + h // 2), (x + 1, y + 1), ((x + right) // 2, y + 1)]
    if y + h < bottom:
        samples.append(((x + right) // 2, y + h - 2))
    for sx, sy in samples:
        expect_equal(shot.pixel(sx, sy), BORDER_GREY,
                     "the colour at (%d, %d) on the border of the held note" % (sx, sy))
    if y + h + 3 < bottom:
        expect_equal(shot.pixel(x + 20, y + h + 3), AREA_GREY,
                     "the colour of the take-in area just below the held note")


def start_editing(j, window, note_point):
    """Right click on a note's text starts editing it. Keys go where the
    window manager has put the focus: the top-level `window` that shows the
    note must have it before anything is typed (the program sees the click
    before the keys, as the X server keeps their order)."""
    j.hands.click(note_point, button=3)
    wait_for(lambda: focused_window() == window.wid, j.timeout,
             "the keyboard focus on the note's window 0x%x after a right click" % window.wid)


def type_into(j, window, note_point, text_lines):
    start_editing(j, window, note_point)
    for i, line in enumerate(text_lines):
        if i:
            j.hands.key("Return")
        j.hands.type(line)


def nesting(notes):
    """(outer index, inner index) of a store of two notes, one in the other."""
    outer = [i for i, n in enumerate(notes) if n["parent"] == -1]
    inner = [i for i, n in enumerate(notes) if n["parent"] != -1]
    expect(len(outer) == 1 and len(inner) == 1,
           "wanted one free and one held note, got parents %r" % [n["parent"] for n in notes])
    expect_equal(notes[inner[0]]["parent"], outer[0], "the held note's parent index")
    return outer[0], inner[0]


def rect_of(note):
    return (note["x"], note["y"], note["w"], note["h"])


# ---------------------------------------------------------------------------
# The journeys

def journey_nest_and_restart(j):
    """Two new notes with text, one dropped into the other's take-in area;
    ended by a signal, started again: both back where they were, nested,
    with their text."""
    notes_dir = j.folder("notes")
    run_dir = j.folder("run")
    p = j.program(notes_dir, run_dir)
    expect_equal(p.wait_ready(), 0, "notes at the start in an empty folder")

    # Clear of the palette, which stands at (50, 50).
    a = create_note(j, p, (400, 200))
    b = create_note(j, p, (900, 200))
    a, area = open_area(j, p, a)

    # B's centre onto the middle of A's take-in area.
    target = (area[0] + area[2] // 2 - b.w // 2, area[1] + area[3] // 2 - b.h // 2)
    j.hands.drag(text_point(b), (target[0] + text_point(b)[0] - b.x,
                                 target[1] + text_point(b)[1] - b.y))
    left = p.settled_notes(1, "the dropped note to leave the desktop for the take-in area")
    expect_equal(left[0].wid, a.wid, "the note left on the desktop")
    expect_equal(left[0].rect, a.rect, "the holding note's place and size after the drop")
    # The area pushes a note that sticks out on its left to its edge.
    inner = (max(target[0], area[0]), max(target[1], area[1]), b.w, b.h)
    expect_drawn_inside(j, a, inner, "dropped")

    type_into(j, a, (a.x + a.w // 2, a.y + BORDER + 20), ["outer note", "second line"])
    type_into(j, a, (inner[0] + 150, inner[1] + BORDER + 20), ["inner note"])
    # Saved on its own shortly after the change.
    wait_file_text(notes_dir, lambda t: t == "outer note\r\nsecond line", j.timeout,
                   "the outer note's text in a Tag<i>.txt (saved on its own)")
    wait_file_text(notes_dir, lambda t: t == "inner note", j.timeout,
                   "the inner note's text in a Tag<i>.txt (saved on its own)")

    expect_equal(p.terminate(), 0, "exit status after SIGTERM")
    settings = read_settings(notes_dir)
    expect_equal(settings.get("TagCount"), "2", "TagCount")
    notes = settings_notes(settings)
    o, i = nesting(notes)
    expect_equal(rect_of(notes[o]), a.rect, "the outer note's stored place and size")
    expect_equal(notes[o]["open"], 1, "the outer note's take-in area stored as open")
    expect_equal(rect_of(notes[i]), inner, "the inner note's stored place and size")
    expect_equal(read_text(notes_dir, o), "outer note\r\nsecond line", "Tag%d.txt" % o)
    expect_equal(read_text(notes_dir, i), "inner note", "Tag%d.txt" % i)

    # Again: everything back as it was.
    p = j.program(notes_dir, run_dir)
    expect_equal(p.wait_ready(), 2, "notes at the second start")
    back = p.settled_notes(1, "one free note after the second start")
    expect_equal(back[0].rect, a.rect, "the outer note's place and size after the restart")
    expect_drawn_inside(j, back[0], inner, "restarted")
    palette_shown = p.palette() is not None
    expect_equal(palette_shown, settings["CtrlPanelShow"] == "1",
                 "the palette shown as the settings say (CtrlPanelShow=%s)" % settings["CtrlPanelShow"])
    # A click on the tray icon brings the palette back (its tree, with the
    # inner note under the outer one, is then in the logs' picture).
    j.hands.click(settled(lambda: tray_icon_of("mokurenp"), j.timeout, "the tray icon"))
    wait_for(p.palette, j.timeout, "the palette after a click on the tray icon")
    j.shot("palette")

    expect_equal(p.terminate(), 0, "exit status after the second SIGTERM")
    again = read_settings(notes_dir)
    expect_equal(settings_notes(again), notes, "the notes as stored after the second run")
    expect_equal(read_text(notes_dir, o), "outer note\r\nsecond line", "Tag%d.txt after the second run" % o)
    expect_equal(read_text(notes_dir, i), "inner note", "Tag%d.txt after the second run" % i)


def free_note(x, y, w, h, open_=0, clip=50, parent=-1):
    return {"x": x, "y": y, "w": w, "h": h, "clipPanelHeight": clip, "show": 1,
            "open": open_, "parent": parent, "stayOnTop": 0}


def strip_point(note, below=100):
    """A point on a note's strip, below its two buttons."""
    return (note.x + BORDER + 18, note.y + BORDER + below)


def open_menu_item(j, p, at, item, items):
    """Right click at `at`, wait for the menu, click its `item`-th entry
    (from 0) of `items` of equal height."""
    j.hands.click(at, button=3)
    x, y, w, h = settled(lambda: p.menus() and p.menus()[0].rect, j.timeout,
                         "the menu after a right click at %s" % (at,))
    row = h / items
    j.hands.click((x + w // 2, y + int(row * item + row / 2)))


def delete_dialog(j, p):
    def find():
        return [d for d in p.dialogs() if d.name == DELETE_CAPTION]
    return wait_for(find, j.timeout, "the question box titled %s" % DELETE_CAPTION)[0]


def yes_button(box):
    """Where the delete question's Yes is: the right one of the two buttons
    at the bottom right of the box."""
    return (box.x + box.w - 60, box.y + box.h - 27)


def journey_delete_holder(j):
    """Deleting a note that holds another asks first (No by default) and then
    takes both; a third note stays."""
    notes_dir = j.folder("notes")
    run_dir = j.folder("run")
    write_store(notes_dir, (40, 40), [
        free_note(300, 150, 400, 400, open_=1, clip=200),
        free_note(320, 380, 300, 100, parent=0),
        free_note(900, 150, 300, 150),
    ], ["holder", "held", "stays"])
    p = j.program(notes_dir, run_dir)
    expect_equal(p.wait_ready(), 3, "notes at the start")
    holder, other = p.settled_notes(2, "the two free notes")
    if holder.x != 300:
        holder, other = other, holder
    expect_equal(holder.rect, (300, 150, 400, 400), "the holding note's place")
    expect_equal(other.rect, (900, 150, 300, 150), "the third note's place")

    # No is the default answer: Return keeps the notes.
    open_menu_item(j, p, strip_point(holder), 1, 2)
    delete_dialog(j, p)
    j.hands.key("Return")
    wait_for(lambda: not p.dialogs(), j.timeout, "the question box to close after Return")
    expect_equal(sorted(n.wid for n in p.settled_notes(2, "both free notes after No")),
                 sorted([holder.wid, other.wid]), "the free notes after answering No")

    open_menu_item(j, p, strip_point(holder), 1, 2)
    box = delete_dialog(j, p)
    j.hands.click(yes_button(box))
    wait_for(lambda: not p.dialogs(), j.timeout, "the question box to close after Yes")
    left = p.settled_notes(1, "one free note after deleting the holder")
    expect_equal(left[0].rect, other.rect, "the note left after the deletion")

    expect_equal(p.terminate(), 0, "exit status after SIGTERM")
    settings = read_settings(notes_dir)
    expect_equal(settings.get("TagCount"), "1", "TagCount after deleting a holder of one note")
    expect_equal(settings_notes(settings), [free_note(900, 150, 300, 150)],
                 "the stored notes after the deletion")
    expect_equal(read_text(notes_dir, 0), "stays", "Tag0.txt after the deletion")


def journey_tray_exit(j):
    """Changes made just before choosing Exit in the tray icon's menu are all
    in the files after the program has ended."""
    notes_dir = j.folder("notes")
    run_dir = j.folder("run")
    write_store(notes_dir, (40, 40), [free_note(600, 500, 300, 120)], ["kept text"])
    p = j.program(notes_dir, run_dir)
    expect_equal(p.wait_ready(), 1, "notes at the start")
    old = p.settled_notes(1, "the stored note")[0]
    expect_equal(old.rect, (600, 500, 300, 120), "the stored note's place")
    palette = p.palette()
    expect(palette is not None, "no palette at the start")

    new = create_note(j, p, (400, 200))
    type_into(j, new, text_point(new), ["written last"])
    old = move_note(j, p, old, (700, 650))

    icon = settled(lambda: tray_icon_of("mokurenp"), j.timeout, "the tray icon in trayer")
    j.hands.click(icon, button=3)
    settled(lambda: p.menus() and p.menus()[0].rect, j.timeout, "the tray icon's menu")
    j.shot("traymenu")
    # Its entries: show the palette, exit, a separator, help, about.
    j.hands.key("Down", "Down", "Return")
    # Exit saves and closes every window; then the process ends.
    wait_for(lambda: not p.palette() and not p.notes(), j.timeout,
             "the palette and the notes to close after Exit in the tray menu")

    settings = read_settings(notes_dir)
    notes = settings_notes(settings)
    expect_equal(len(notes), 2, "TagCount")
    rects = sorted(rect_of(n) for n in notes)
    expect_equal(rects, sorted([new.rect, old.rect]), "the stored places of both notes")
    texts = sorted(read_text(notes_dir, i) for i in range(2))
    expect_equal(texts, ["kept text", "written last"], "the stored texts")
    expect_equal(settings.get("CtrlPanelShow"), "1", "the palette stored as shown")
    expect_equal((settings.get("CtrlPanelX"), settings.get("CtrlPanelY")), ("40", "40"),
                 "the palette's stored place")
    expect_equal(p.wait_exit(EXIT_TIMEOUT, "Exit in the tray menu"), 0,
                 "exit status after Exit in the tray menu")


def journey_signal_when_idle(j):
    """SIGTERM ends a program that has sat idle since its start, with the
    palette hidden as an earlier SIGTERM leaves it."""
    notes_dir = j.folder("notes")
    run_dir = j.folder("run")
    write_store(notes_dir, (40, 40), [free_note(300, 200, 300, 120)], ["idle"],
                show_palette=False)
    p = j.program(notes_dir, run_dir)
    expect_equal(p.wait_ready(), 1, "notes at the start")
    p.settled_notes(1, "the stored note")
    expect(p.palette() is None, "the palette is shown though stored as hidden")
    # Nothing happens for a moment: the program has nothing to do.
    time.sleep(2)
    expect_equal(p.terminate(EXIT_TIMEOUT), 0, "exit status after SIGTERM")
    expect("CtrlPanelW" in read_settings(notes_dir), "the palette's size was not saved at the end")


def journey_signal_with_menu_open(j):
    """SIGTERM while a note's menu is open still ends the program."""
    notes_dir = j.folder("notes")
    run_dir = j.folder("run")
    write_store(notes_dir, (40, 40), [free_note(300, 200, 300, 200)], ["menu"])
    p = j.program(notes_dir, run_dir)
    expect_equal(p.wait_ready(), 1, "notes at the start")
    note = p.settled_notes(1, "the stored note")[0]
    j.hands.click(strip_point(note), button=3)
    settled(lambda: p.menus() and p.menus()[0].rect, j.timeout, "the note's menu")
    expect_equal(p.terminate(EXIT_TIMEOUT), 0, "exit status after SIGTERM")


def start_ibus(j):
    """A private session bus with ibus on it, the anthy engine selected and
    set to hiragana; returns the environment for programs that use it."""
    for tool in ("dbus-run-session", "ibus-daemon", "ibus", "gsettings"):
        expect(shutil.which(tool, path="/usr/bin:/bin"),
               "%s is not installed: the input method journey needs Debian's ibus, "
               "ibus-anthy, ibus-gtk3 and dbus-x11" % tool)
    home = j.folder("ibus-home")
    env = dict(os.environ)
    env.update({
        # The anthy engine is a Python script run by the first python3 on
        # PATH, and needs Debian's own with its gi bindings.
        "PATH": "/usr/bin:/bin:" + env.get("PATH", ""),
        # ibus keeps its socket address, its registry cache and (through
        # dconf) the engine's settings under these; a fresh set of them keeps
        # this ibus apart from any other on the machine.
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "GTK_IM_MODULE": "ibus",
        "XMODIFIERS": "@im=ibus",
        "GDK_BACKEND": "x11",
        "NO_AT_BRIDGE": "1",
    })
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    address_file = os.path.join(home, "bus-address")
    log = open(j.log_file("ibus.log"), "wb")
    # The bus lives as long as ibus-daemon; the whole process group (the
    # bus, the daemon, its engine and its X input method server) is killed
    # at the end of the journey.
    daemon = subprocess.Popen(
        ["dbus-run-session", "--", "sh", "-c",
         'printf %s "$DBUS_SESSION_BUS_ADDRESS" > "$0" && '
         'exec ibus-daemon --xim --cache=refresh --panel=disable', address_file],
        env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    j.own(daemon, group=True)
    log.close()

    def address():
        if daemon.poll() is not None:
            raise Failure("dbus-run-session with ibus-daemon exited (%d); see %s"
                          % (daemon.returncode, j.log_file("ibus.log")))
        if os.path.exists(address_file):
            with open(address_file) as f:
                return f.read().strip()
        return None
    env["DBUS_SESSION_BUS_ADDRESS"] = wait_for(address, j.timeout, "the private session bus")

    def engine_is_anthy():
        proc = subprocess.run(["ibus", "engine"], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=30)
        return proc.stdout.decode().strip() == "anthy"

    def engine_set():
        # Its exit status says nothing: it may report a failure while the
        # engine still comes up.
        subprocess.run(["ibus", "engine", "anthy"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        return engine_is_anthy()
    wait_for(engine_set, j.timeout, "ibus-daemon to run the anthy engine (`ibus engine anthy`)")
    run_logged = subprocess.run(
        ["gsettings", "set", "org.freedesktop.ibus.engine.anthy.common", "input-mode", "0"],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30)
    expect(run_logged.returncode == 0,
           "gsettings could not set anthy's input mode: %s" % run_logged.stdout.decode())
    return env


def journey_input_method(j):
    """Japanese typed through ibus with anthy reaches the note's file."""
    env = start_ibus(j)
    notes_dir = j.folder("notes")
    run_dir = j.folder("run")
    write_store(notes_dir, (40, 40), [free_note(300, 200, 400, 150)], [""])
    program_env = {k: env[k] for k in ("PATH", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                       "XDG_DATA_HOME", "GTK_IM_MODULE", "XMODIFIERS",
                                       "DBUS_SESSION_BUS_ADDRESS")}
    p = j.program(notes_dir, run_dir, program_env)
    expect_equal(p.wait_ready(), 1, "notes at the start")
    note = p.settled_notes(1, "the stored note")[0]

    start_editing(j, note, text_point(note))
    j.hands.key("ctrl+j")
    j.hands.type("nihongo")
    j.hands.key("space")
    j.hands.key("Return")
    try:
        wait_file_text(notes_dir, lambda t: t == "日本語", j.timeout,
                       "日本語 in the note's file (typed as nihongo, converted by anthy)")
    except Failure as e:
        raise Failure("%s; Tag0.txt holds %r" % (e, read_text(notes_dir, 0)))
    expect_equal(p.terminate(), 0, "exit status after SIGTERM")
    expect_equal(read_text(notes_dir, 0), "日本語", "Tag0.txt")


def journey_second_instance(j):
    """A second start under the same user and runtime folder steps aside at
    once, without a window of its own, and brings the first instance's
    hidden palette forward; the first goes on. A first instance that does
    not answer holds the second up for about a second at the most."""
    first_dir = j.folder("first")
    second_dir = j.folder("second")
    run_dir = j.folder("run")
    write_store(first_dir, (300, 250), [], [], show_palette=False)
    p = j.program(first_dir, run_dir)
    expect_equal(p.wait_ready(), 0, "notes at the first start")
    expect(p.palette() is None, "the palette is shown though stored as hidden")

    def second_start():
        q = j.program(second_dir, run_dir)
        seen = set()

        def ended():
            seen.update(w.wid for w in q.windows())
            return q.proc.poll() is not None
        started = time.monotonic()
        wait_for(ended, j.timeout, "the second instance to exit")
        expect_equal(q.proc.returncode, 0, "the second instance's exit status")
        expect_equal(seen, set(), "windows of the second instance")
        expect("ready" not in q.stderr(), "the second instance started up: %r" % q.stderr())
        expect_equal(os.listdir(second_dir), [], "files the second instance wrote")
        return time.monotonic() - started

    second_start()
    palette = wait_for(p.palette, j.timeout, "the first instance's palette after a second start")
    # Where it was stored (the window's inside, within the window manager's
    # frame).
    expect(300 <= palette.x < 320 and 250 <= palette.y < 300,
           "the palette came up at %r, not at its stored place (300, 250)" % (palette.rect,))

    # Stopped, the first instance cannot answer; the second gives up.
    p.proc.send_signal(signal.SIGSTOP)
    try:
        took = second_start()
    finally:
        p.proc.send_signal(signal.SIGCONT)
    expect(took < 10, "a second start waited %.1f s for a first that does not answer" % took)

    expect(p.alive(), "the first instance ended when the second started")
    expect_equal(p.palette().rect, palette.rect, "the first instance's palette")
    create_note(j, p, (500, 300))
    expect_equal(p.terminate(), 0, "the first instance's exit status")
    expect_equal(read_settings(first_dir).get("TagCount"), "1",
                 "notes stored by the first instance")


def private_bus(j, name):
    """A session bus of the journey's own (dbus-run-session); returns its
    address."""
    address_file = os.path.join(j.folder(name), "address")
    bus = subprocess.Popen(
        ["dbus-run-session", "--", "sh", "-c",
         'printf %s "$DBUS_SESSION_BUS_ADDRESS" > "$0" && exec sleep 3600', address_file],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        start_new_session=True)
    j.own(bus, group=True)

    def address():
        if bus.poll() is not None:
            raise Failure("dbus-run-session exited (%d)" % bus.returncode)
        if os.path.exists(address_file):
            with open(address_file) as f:
                return f.read().strip()
        return None
    return wait_for(address, j.timeout, "a private session bus")


def accessible_env(j):
    """The environment of a session bus of the journey's own with its
    accessibility bus, for the program and an AT-SPI client."""
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=private_bus(j, "bus"), NO_AT_BRIDGE="0")
    # The accessibility bus of this session bus, named outright: the one an
    # earlier session left on the X server's root window may be gone.
    answer = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                             "--object-path", "/org/a11y/bus", "--method",
                             "org.a11y.Bus.GetAddress"], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=30)
    m = re.search(r"'([^']+)'", answer.stdout.decode())
    expect(m, "no accessibility bus on the private session bus (at-spi2-core): %s"
           % answer.stderr.decode(errors="replace"))
    env["AT_SPI_BUS_ADDRESS"] = m.group(1)
    return env


def accessible_program_env(env):
    """What of `env` the program is given."""
    return {k: env[k] for k in ("DBUS_SESSION_BUS_ADDRESS", "NO_AT_BRIDGE", "AT_SPI_BUS_ADDRESS")}


def atspi_dump(p, env, *args):
    dump = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_dump.py")
    proc = subprocess.run(["/usr/bin/python3", dump, str(p.pid)] + list(args), env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if proc.returncode != 0:
        raise Failure("atspi_dump.py failed (needs python3-gi and gir1.2-atspi-2.0): %s"
                      % proc.stderr.decode(errors="replace"))
    return json.loads(proc.stdout.decode() or "[]")


def accessibles(j, p, env):
    """(role, name) of every accessible object of the program, as a screen
    reader reads them over AT-SPI."""
    return [(o["role"], o["name"]) for o in atspi_dump(p, env)]


def journey_accessible_names(j):
    """Assistive technology reads a note by its first line (an empty one as
    ぴと), the strip's buttons (which the note draws) by their tooltips, and
    the palette's tree by its name; a note's name follows its text, and a
    button's click works."""
    notes_dir = j.folder("notes")
    write_store(notes_dir, (40, 40), [free_note(300, 200, 300, 200), free_note(800, 200, 300, 200)],
                ["first line\nsecond", ""])
    env = accessible_env(j)
    p = j.program(notes_dir, j.folder("run"), accessible_program_env(env))
    expect_equal(p.wait_ready(), 2, "notes at the start")

    def names_with(*wanted):
        def check():
            found = accessibles(j, p, env)
            return found if all(w in found for w in wanted) else None
        return check
    fold = ("push button", "取り込みエリアの開閉")
    hide = ("push button", "非表示")
    found = wait_for(names_with(fold, hide), j.timeout, "the notes' buttons over AT-SPI")
    names = [name for _, name in found]
    expect_equal(found.count(fold), 2, "fold buttons named by their tooltip")
    expect_equal(found.count(hide), 2, "hide buttons named by their tooltip")
    expect("first line" in names, "no accessible named after the first note's first line: %r"
           % sorted(set(names)))
    expect("ぴと" in names, "no accessible named ぴと for the empty note: %r" % sorted(set(names)))
    expect("ぴとリスト" in names, "the palette's tree has no name: %r" % sorted(set(names)))
    # A notice's close button (here: the help page is missing) is named too.
    tray_menu_choose(j, p, 3)
    wait_for(names_with(("push button", "閉じる")), j.timeout,
             "the notice's close button over AT-SPI")

    empty = [n for n in p.settled_notes(2, "the two notes") if n.x == 800][0]
    type_into(j, empty, text_point(empty), ["named now"])
    wait_for(lambda: "named now" in [name for _, name in accessibles(j, p, env)], j.timeout,
             "the note's accessible name to follow its text")
    expect_equal(atspi_dump(p, env, "--click", "非表示"), True, "the hide button's click")
    p.settled_notes(1, "one note left on the screen")
    expect_equal(p.terminate(), 0, "exit status")
    shown = [n["show"] for n in settings_notes(read_settings(notes_dir))]
    expect_equal(sorted(shown), [0, 1], "one note hidden through its button, one shown")


def tray_menu_choose(j, p, downs):
    """Opens the tray icon's menu with a right click and chooses the entry
    `downs` presses of the down key away (show the palette 1, exit 2, help 3,
    about 4, start at login 5)."""
    icon = settled(lambda: tray_icon_of("mokurenp"), j.timeout, "the tray icon in trayer")
    j.hands.click(icon, button=3)
    settled(lambda: p.menus() and p.menus()[0].rect, j.timeout, "the tray icon's menu")
    j.hands.key(*(["Down"] * downs + ["Return"]))


def close_box(window):
    """Where the window manager's close button (its x) of `window` is: the
    right end of the title bar that openbox puts above the client area."""
    return (window.x + window.w - 10, window.y - 12)


def settled_palette(p, what):
    """The palette's window once it stays put."""
    seen = {}

    def sample():
        w = p.palette()
        if w:
            seen[w.rect] = w
        return w and w.rect
    return seen[settled(sample, p.journey.timeout, what)]


def stored_palette_size(notes_dir):
    settings = read_settings(notes_dir)
    return (int(settings["CtrlPanelW"]), int(settings["CtrlPanelH"]))


def fake_browser(j):
    """A desktop where a program opens web pages: it writes the address it
    is given to a file. Answers the environment for the program and that
    file."""
    data = j.folder("data")
    config = j.folder("config")
    opened = os.path.join(j.tmp, "opened")
    script = os.path.join(j.tmp, "browser")
    with open(script, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s" "$1" > %s\n' % opened)
    os.chmod(script, 0o755)
    os.makedirs(os.path.join(data, "applications"))
    with open(os.path.join(data, "applications", "test-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Test browser\n"
                "MimeType=text/html;\nExec=%s %%u\n" % script)
    with open(os.path.join(config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\ntext/html=test-browser.desktop\n")
    return {"XDG_DATA_HOME": data, "XDG_CONFIG_HOME": config}, opened


def journey_palette_keeps_its_size(j):
    """The palette keeps the size it was given through every run: a notice
    (the help page missing) makes it larger only while it shows, wraps its
    text to stay on the screen at the screen's right edge, goes when the help
    opens after all, and neither the notice nor a palette hidden with its x
    at the end changes the size stored for the next start."""
    notes_dir = j.folder("notes")
    width, _ = screen_size()
    size = (320, 420)
    write_store(notes_dir, (width - 400, 40) + size, [free_note(300, 200, 300, 200)], ["size"])
    env, opened = fake_browser(j)
    p = j.program(notes_dir, j.folder("run"), env)
    expect_equal(p.wait_ready(), 1, "notes at the start")
    first = settled_palette(p, "the palette at the start")

    def palette_size(what, check):
        def sample():
            w = p.palette()
            return w and check(w) and (w.w, w.h)
        return settled(sample, j.timeout, what)

    # The help page is not in the notes folder: the palette says so.
    tray_menu_choose(j, p, 3)
    grown = palette_size("the palette larger for the notice", lambda w: w.h > first.h)
    palette = p.palette()
    j.shot("notice")
    expect(palette.x + palette.w <= width,
           "the palette with the notice runs past the screen's right edge: %r" % palette)
    # It is there now: the browser opens it and the notice goes.
    doc = os.path.join(notes_dir, "doc")
    os.makedirs(doc)
    with open(os.path.join(doc, "help.htm"), "w") as f:
        f.write("<html><body>help</body></html>")
    tray_menu_choose(j, p, 3)
    wait_for(lambda: os.path.exists(opened), j.timeout, "the browser to open the help page")
    expect(open(opened).read().endswith("/doc/help.htm"), "the browser opened %r"
           % open(opened).read())
    expect_equal(palette_size("the palette back at its size",
                              lambda w: (w.w, w.h) == (first.w, first.h)),
                 (first.w, first.h), "the palette's size once the notice went")
    # Gone again, and the program ends while it says so.
    shutil.rmtree(doc)
    tray_menu_choose(j, p, 3)
    expect_equal(palette_size("the palette larger for the notice", lambda w: w.h > first.h),
                 grown, "the palette's size with the notice")
    tray_menu_choose(j, p, 2)
    expect_equal(p.wait_exit(EXIT_TIMEOUT, "Exit in the tray menu"), 0, "exit status")
    expect_equal(stored_palette_size(notes_dir), size, "the size stored with a notice shown")

    # Twice: shown at its size, hidden with its x, and Exit from the tray.
    for run_ in range(2):
        p = j.program(notes_dir, j.folder("run%d" % run_), env)
        expect_equal(p.wait_ready(), 1, "notes at the start")
        palette = settled_palette(p, "the palette at the start")
        expect_equal((palette.w, palette.h), (first.w, first.h), "the palette's size at start")
        j.hands.click(close_box(palette))
        wait_for(lambda: p.palette() is None, j.timeout, "the palette to hide with its x")
        tray_menu_choose(j, p, 2)
        expect_equal(p.wait_exit(EXIT_TIMEOUT, "Exit in the tray menu"), 0, "exit status")
        expect_equal(read_settings(notes_dir).get("CtrlPanelShow"), "0", "stored as hidden")
        expect_equal(stored_palette_size(notes_dir), size, "the size stored for a hidden palette")
        # Shown again at the next start.
        text = open(os.path.join(notes_dir, "settings.txt"), "rb").read()
        with open(os.path.join(notes_dir, "settings.txt"), "wb") as f:
            f.write(text.replace(b"CtrlPanelShow=0", b"CtrlPanelShow=1"))


class StatusNotifierPanel:
    """sni_panel.py on a bus: a panel that shows StatusNotifierItems."""

    def __init__(self, j, bus):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sni_panel.py")
        self.j = j
        self.proc = subprocess.Popen(["/usr/bin/python3", script],
                                     env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=open(j.log_file("sni-panel.stderr"), "wb"))
        j.own(self.proc)
        self.pending = b""
        self.wait("ready")

    def wait(self, key):
        """The next line that has `key`, as a dict."""
        deadline = time.monotonic() + self.j.timeout
        while time.monotonic() < deadline:
            while b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                obj = json.loads(line.decode())
                if "error" in obj:
                    raise Failure("the panel: %s" % obj["error"])
                if key in obj:
                    return obj
            ready, _, _ = select.select([self.proc.stdout], [], [], 0.2)
            if ready:
                data = os.read(self.proc.stdout.fileno(), 65536)
                if not data:
                    raise Failure("the panel stand-in ended (see sni-panel.stderr)")
                self.pending += data
        raise Failure("timed out waiting for the panel's %r" % key)

    def command(self, text):
        self.proc.stdin.write((text + "\n").encode())
        self.proc.stdin.flush()


def journey_status_notifier_tray(j):
    """On a panel that speaks StatusNotifierItem the program's icon registers
    with its title, its tooltip and its menu, entries in order; the first
    entry brings the hidden palette back, and so does a left click on the
    item (LXQt's panel calls the item's Activate); start at login shows its
    check, and Exit ends the program with everything saved. No XEmbed icon
    shows meanwhile."""
    notes_dir = j.folder("notes")
    write_store(notes_dir, (40, 40), [free_note(300, 200, 300, 200)], ["on a panel"],
                show_palette=False)
    bus = private_bus(j, "bus")
    panel = StatusNotifierPanel(j, bus)
    config = j.folder("config")
    p = j.program(notes_dir, j.folder("run"), {"DBUS_SESSION_BUS_ADDRESS": bus,
                                                "XDG_CONFIG_HOME": config})
    expect_equal(p.wait_ready(), 1, "notes at the start")
    item = panel.wait("item")
    expect_equal(item["title"], "もくれんぷ", "the item's title")
    expect_equal(item["tooltip"], "もくれんぷ", "the item's tooltip")
    expect_equal(item["icon"], "mokurenp", "the item's icon name")
    theme = item["icon_theme_path"]
    expect(theme and os.path.isfile(os.path.join(theme, "mokurenp.png")),
           "the program's own icon is not in the item's icon folder %r" % theme)
    labels = [(kind, label) for _, label, kind, _ in item["menu"]]
    expect_equal(labels, [("standard", "パレットウィンドウ表示(_S)"), ("standard", "終了(_E)"),
                          ("separator", ""), ("standard", "ヘルプ(_H)"),
                          ("standard", "本ソフトについて(_A)"), ("separator", ""),
                          ("standard", "ログイン時に起動(_L)")], "the item's menu")
    expect(tray_icon_of("mokurenp") is None, "an XEmbed icon shows beside the item")

    expect(p.palette() is None, "the palette is shown though stored as hidden")
    panel.command("click パレットウィンドウ表示")
    panel.wait("clicked")
    palette = settled_palette(p, "the palette after its menu entry on the panel")
    j.hands.click(close_box(palette))
    wait_for(lambda: p.palette() is None, j.timeout, "the palette to hide with its x")
    panel.command("activate")
    panel.wait("activated")
    wait_for(p.palette, j.timeout, "the palette after a left click on the item")
    # Start at login, a check item: the entry is written and the menu shows
    # it checked.
    panel.command("click ログイン時に起動")
    panel.wait("clicked")
    wait_for(lambda: os.path.exists(os.path.join(config, "autostart", "mokurenp.desktop")),
             j.timeout, "the autostart entry after its menu entry on the panel")
    panel.command("menu")
    expect_equal(panel.wait("menu")["menu"][-1][3], 1, "the start-at-login entry's check")
    panel.command("click 終了")
    panel.wait("clicked")
    expect_equal(p.wait_exit(EXIT_TIMEOUT, "Exit in the panel's menu"), 0, "exit status")
    expect_equal(read_settings(notes_dir).get("CtrlPanelShow"), "1", "the palette stored as shown")
    expect_equal(read_text(notes_dir, 0), "on a panel", "Tag0.txt")


def journey_ready_when_drawn(j):
    """The ready line comes when every note is on the screen as the user
    sees it: stopped at that line, the program shows every one of 1000 notes
    drawn. Each note's top left corner stays in sight of the notes after
    it, so that a screenshot can tell each note's border from the screen
    behind it."""
    notes_dir = j.folder("notes")
    run_dir = j.folder("run")
    count, step_x, step_y, top = 1000, 40, 41, 30
    columns = (1600 - 100) // step_x + 1
    notes = [free_note((i % columns) * step_x, top + (i // columns) * step_y, 100, 80)
             for i in range(count)]
    write_store(notes_dir, (40, 40), notes, ["%d" % i for i in range(count)],
                show_palette=False)
    env = dict(os.environ, XDG_RUNTIME_DIR=run_dir, MOKURENP_REPORT_READY="1",
               GDK_BACKEND="x11", NO_AT_BRIDGE="1")
    proc = subprocess.Popen([j.exe], cwd=notes_dir, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    j.own(proc)
    err = bytearray()
    deadline = time.monotonic() + j.timeout * 4
    # Read as it comes, and stop the program the moment the line is out: it
    # draws nothing after that until it goes on.
    while READY_LINE.search(err) is None:
        left = deadline - time.monotonic()
        if left <= 0:
            raise Failure("no ready line within %.0f s" % (j.timeout * 4))
        if select.select([proc.stderr], [], [], left)[0]:
            chunk = os.read(proc.stderr.fileno(), 65536)
            if not chunk:
                raise Failure("the program ended before its ready line: %r" % err[-2000:])
            err += chunk
    os.kill(proc.pid, signal.SIGSTOP)
    try:
        at_ready = j.screenshot("at-the-ready-line")
    finally:
        os.kill(proc.pid, signal.SIGCONT)
    expect_equal(int(READY_LINE.search(err).group(1)), count, "notes at the ready line")
    # What shows once the program has long had time to draw everything:
    # a note that something else covers (a tray) is left out of both.
    time.sleep(2)
    later = j.screenshot("later")
    probes = [(n["x"] + 1, n["y"] + 21) for n in notes]
    drawn_later = [i for i, at in enumerate(probes) if later.pixel(*at) == BORDER_GREY]
    expect(len(drawn_later) >= count - 20,
           "only %d of %d notes' corners in sight, even later" % (len(drawn_later), count))
    missing = [i for i in drawn_later if at_ready.pixel(*probes[i]) != BORDER_GREY]
    expect(not missing, "%d notes not yet drawn at the ready line, e.g. notes %s"
           % (len(missing), missing[:10]))
    proc.terminate()
    expect_equal(proc.wait(EXIT_TIMEOUT), 0, "exit status after SIGTERM")
    proc.stderr.close()


JOURNEYS = [
    ("nest_and_restart", journey_nest_and_restart),
    ("tray_exit", journey_tray_exit),
    ("delete_holder", journey_delete_holder),
    ("second_instance", journey_second_instance),
    ("input_method", journey_input_method),
    ("signal_when_idle", journey_signal_when_idle),
    ("signal_with_menu_open", journey_signal_with_menu_open),
    ("accessible_names", journey_accessible_names),
    ("status_notifier_tray", journey_status_notifier_tray),
    ("palette_keeps_its_size", journey_palette_keeps_its_size),
    ("ready_when_drawn", journey_ready_when_drawn),
]


def main(journeys=None, description=None):
    """Runs `journeys` (name, function) pairs, each in a Journey of its own;
    the command line chooses among them."""
    journeys = JOURNEYS if journeys is None else journeys
    parser = argparse.ArgumentParser(description=description or __doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--logs", required=True)
    parser.add_argument("--only", nargs="*", default=None)
    parser.add_argument("--keep-logs", action="store_true")
    parser.add_argument("--timeout", type=float, default=30.0,
                        help="longest wait for any one thing to happen, in seconds")
    args = parser.parse_args()

    if not os.environ.get("DISPLAY"):
        print("journeys: DISPLAY is not set; run under an X server with a window manager")
        print("0 passed, 1 failed")
        return 1
    exe = os.path.abspath(args.program)
    logs_root = os.path.abspath(args.logs)
    os.makedirs(logs_root, exist_ok=True)

    width, height = screen_size()
    hands = Hands((width - 3, height // 2))

    chosen = [(n, f) for n, f in journeys if args.only is None or n in args.only]
    passed = failed = 0
    tray = None
    try:
        # Without a tray the program stops at start-up with a message box;
        # the journeys bring their own tray when the display has none.
        if not tray_host_present():
            tray = subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right",
                                     "--widthtype", "pixel", "--width", "120"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(tray_host_present, args.timeout, "trayer to take the system tray")
        for name, run in chosen:
            t0 = time.monotonic()
            j = Journey(name, exe, logs_root, args.timeout, hands)
            try:
                run(j)
            except Exception as e:  # noqa: BLE001 - every fault fails the journey
                failed += 1
                j.shot("failure")
                detail = str(e) if isinstance(e, Failure) else traceback.format_exc()
                print("FAIL %s (%.1f s): %s" % (name, time.monotonic() - t0, detail))
                print("     screenshots and the program's stderr are in %s" % j.logdir)
            else:
                passed += 1
                print("PASS %s (%.1f s)" % (name, time.monotonic() - t0))
                if not args.keep_logs:
                    shutil.rmtree(j.logdir, ignore_errors=True)
            finally:
                j.finish()
            sys.stdout.flush()
    finally:
        if tray:
            stop_quietly(tray)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
