#!/usr/bin/env python3
"""Kill loop: the real mokurenp, changed through real input and killed with
SIGKILL at random moments, many of them in the middle of a save; after each
kill the program is started again on the same notes folder and the folder is
judged as the program then sees it.

    kill_loop.py --program PATH --logs DIR [--kills K] [--notes N] [--seed S]
                 [--moments save,soon,late] [--timeout SECONDS] [--keep-logs]

(--kills 12, the default, takes about a minute and a half; a thorough run
takes 200 or more. The same seed makes the same choices; the moments of the
kills, and so the findings, differ from run to run.)

Every note of the store it starts from carries its identity twice: its text
begins with the line "K<k>", and its width and height are those of k and of
no other note. After each kill the folder must hold:

- a store that loads: the program's ready line counts as many notes as
  settings.txt's TagCount says;
- no text on the wrong note: a note with the size of k holds the text of k,
  and a note of no such size (one made with the palette's button) holds no
  text at all;
- nothing of a save that the kill cut off (its new files, its journal);
- every change made at least SAVE_BOUND seconds before the kill (typed
  lines, deletions, moves, new notes); a change made later may be there or
  not, and nothing else may have changed.

Each round starts the program (with a fresh XDG_RUNTIME_DIR), checks the
folder, makes a few changes through real input (xdotool): a line typed at
the end of a note's text, a note dragged by its strip, sometimes a note
deleted through its strip menu and the question box, sometimes a new note
from the palette's button; then kills it, at a save (the moment the folder
changes: a new file, or a file replaced), at random within SAVE_BOUND of the
last input, or after it. A change counts for sure once the screen has shown
it (the typed line drawn, the note at its new place or gone).

What the program holds after a check becomes the expected state of the next
round. A kill whose check finds anything keeps the folder as the kill left
it, both runs' stderr, a screenshot and the findings in DIR/kill-<n>/; after
damage the folder is written afresh from the expected state. Input that
went astray leaves a screenshot DIR/astray-<n>.png. The last lines sum up;
the exit status is 1 when a store failed to load, a text was on the wrong
note, a change was lost or the store was otherwise damaged, 2 when the loop
itself could not go on.
"""

import argparse
import ctypes
import ctypes.util
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from journeys import (create_button, delete_dialog, open_menu_item, start_editing,  # noqa: E402
                      strip_point, text_point, yes_button)
from program import BORDER, Program, stop_quietly, write_store  # noqa: E402
from xdesk import (Failure, Hands, Screenshot, Window, focused_window,  # noqa: E402
                   save_screenshot, screen_size, settled, tray_host_present, wait_for)

# Every change is on disk this long after the input that made it: the
# program saves a second after the last change, from a thread of its own.
SAVE_BOUND = 3.0

# Where the notes and the palette go on a 1600x1200 screen. Free notes sit in
# a grid of cells; the two right-hand columns and the strip along the top
# (the tray) stay empty, for moved and new notes.
SCREEN = (1600, 1200)
PALETTE_AT = (1420, 780)
CELL = (225, 140)
GRID_ORIGIN = (10, 40)
TOP_BAND = 36
FREE_RIGHT = 1410

# The settings file's limits, as the program reads it.
MAX_NOTES = 10000
MIN_W, MIN_H, MAX_EXTENT, MAX_COORD = 100, 60, 16000, 32000
DEFAULTS = {"x": 0, "y": 0, "w": 400, "h": 400, "clipPanelHeight": 50, "show": 1, "open": 1,
            "parent": -1, "stayOnTop": 0}
KEYS = ("x", "y", "w", "h", "clipPanelHeight", "show", "open", "parent", "stayOnTop")

FIRST_LINE = re.compile(r"K(\d+)")


# ---------------------------------------------------------------------------
# The store the loop starts from

# A note's role decides its height; its index decides its width and adds to
# its height, so that no two notes share a size (the bases differ by no
# multiple of 7).
HEIGHT_BASE = {"plain": 120, "holder": 255, "inner_holder": 195}
HOLDER_CLIP = 140
INNER_CLIP = 80


def size_of(k, role):
    return 110 + k % 100, HEIGHT_BASE[role] + k // 100 * 7


def role_of(k):
    """Per twenty notes: a free note with an open take-in area holding six
    notes, one of which holds one more in its own area; two hidden notes;
    ten free notes."""
    r = k % 20
    if k % 10 == 9:
        return "hidden"
    return {0: "holder", 1: "inner_holder", 2: "inner_held"}.get(
        r, "held" if r <= 7 else "plain")


def cell_xy(col, row):
    return GRID_ORIGIN[0] + col * CELL[0], GRID_ORIGIN[1] + row * CELL[1]


def record(x, y, w, h, clip=50, show=1, open_=0, parent=None):
    return {"x": x, "y": y, "w": w, "h": h, "clipPanelHeight": clip, "show": show,
            "open": open_, "parent": parent, "stayOnTop": 0}


def make_model(n):
    """The store of n notes as the expected state: note k at index k."""
    # Holders down the first two columns, two cells each; single notes in
    # the next cells; the rest of the free notes piled in four cells.
    holder_slots = [cell_xy(0, r) for r in (0, 2, 4, 6)] + [cell_xy(1, r) for r in (0, 2)]
    singles = [cell_xy(1, r) for r in range(4, 8)] + [cell_xy(2, r) for r in range(8)] + \
        [cell_xy(3, r) for r in range(4)]
    piles = [cell_xy(3, r) for r in range(4, 8)]
    hidden_at = cell_xy(5, 3)
    notes = {}
    plain = holders = 0
    for k in range(n):
        role = role_of(k)
        w, h = size_of(k, "plain" if role not in HEIGHT_BASE else role)
        if role == "holder":
            x, y = holder_slots[holders % len(holder_slots)]
            holders += 1
            notes[k] = record(x, y, w, h, clip=HOLDER_CLIP, open_=1)
        elif role == "inner_holder":
            outer = notes[k - 1]
            top = outer["y"] + outer["h"] - BORDER - HOLDER_CLIP
            notes[k] = record(outer["x"] + 14, top + 16, w, h, clip=INNER_CLIP, open_=1,
                              parent=k - 1)
        elif role == "inner_held":
            outer = notes[k - 1]
            top = outer["y"] + outer["h"] - BORDER - INNER_CLIP
            notes[k] = record(outer["x"] + 14, top + 16, w, h, parent=k - 1)
        elif role == "held":
            holder = k - k % 20
            outer = notes[holder]
            top = outer["y"] + outer["h"] - BORDER - HOLDER_CLIP
            step = k % 20 - 2
            notes[k] = record(outer["x"] + 14 + step * 12, top + 16 + step * 10, w, h,
                              parent=holder)
        elif role == "hidden":
            notes[k] = record(hidden_at[0], hidden_at[1], w, h, show=0)
        else:
            spots = singles if plain < len(singles) else piles
            index = plain if plain < len(singles) else plain - len(singles)
            x, y = spots[index % len(spots)]
            plain += 1
            notes[k] = record(x, y, w, h)
        r = notes[k]
        r["y"] = min(r["y"], SCREEN[1] - 5 - r["h"]) if r["parent"] is None else r["y"]
        r["text"] = "K%d\nメモ %d" % (k, k)
    sizes = {(r["w"], r["h"]) for r in notes.values()}
    if len(sizes) != n:
        raise SystemExit("kill_loop: %d notes do not all get sizes of their own" % n)
    return Model(notes, [])


class Model:
    """What the folder should hold: the numbered notes by number, with the
    number of their holder as parent, and the notes made during the loop
    (which have no number) as they were last found. `sizes` tells every
    numbered note, deleted ones too, by its width and height."""

    def __init__(self, notes, extra, sizes=None):
        self.notes = notes
        self.extra = extra
        self.sizes = sizes or {(r["w"], r["h"]): k for k, r in notes.items()}

    def holders(self):
        return {r["parent"] for r in self.notes.values() if r["parent"] is not None}

    def level(self, k):
        parent = self.notes[k]["parent"]
        return 0 if parent is None else 1 + self.level(parent)

    def write(self, folder, by_level=False):
        """Writes the folder afresh: the numbered notes in the order of their
        numbers, or free notes first and held ones after them by depth, as
        the program itself orders them once a note has been dragged (so that
        its next save need not number them anew)."""
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.unlink(path)
        numbered = sorted(self.notes, key=lambda k: (self.level(k) if by_level else 0, k))
        entries = [(k, self.notes[k]) for k in numbered]
        # Notes made during the loop are free: after the free numbered ones.
        cut = sum(1 for k in numbered if self.notes[k]["parent"] is None) if by_level \
            else len(entries)
        entries[cut:cut] = [(None, r) for r in self.extra]
        index = {k: i for i, (k, _) in enumerate(entries) if k is not None}
        rows, texts = [], []
        for k, r in entries:
            row = {key: r[key] for key in KEYS}
            row["parent"] = -1 if r["parent"] is None else index[r["parent"]]
            rows.append(row)
            texts.append(r["text"] if k is not None else "")
        write_store(folder, PALETTE_AT, rows, texts)


# ---------------------------------------------------------------------------
# The folder as the program reads it at its start

def parse_int(text):
    return int(text) if re.fullmatch(r"-?\d+", text) else None


def clamp(value, low, high):
    return min(max(value, low), high)


def listing(folder):
    """Every name in the folder with its inode: a save shows here as a new
    file or as a file replaced by another."""
    return {e.name: e.inode() for e in os.scandir(folder)}


class Disk:
    """The folder's store: `count` notes (TagCount as the program takes it),
    each a dict of settings values with its text; `problem` tells why the
    settings file could not be read; `leftovers` are files of a save."""

    def __init__(self, folder):
        self.problem = None
        self.count = 0
        self.notes = []
        # The files of a save in the making (its new files, its journal).
        self.leftovers = sorted(n for n in os.listdir(folder) if n.startswith(".mokurenp-"))
        path = os.path.join(folder, "settings.txt")
        values = {}
        try:
            with open(path, "rb") as f:
                text = f.read().decode("utf-8")
        except FileNotFoundError:
            self.problem = "settings.txt is missing"
            text = ""
        except (OSError, UnicodeDecodeError) as e:
            self.problem = "settings.txt cannot be read: %s" % e
            text = ""
        for line in text.replace("\r\n", "\n").split("\n"):
            if "=" in line:
                key, value = line.split("=", 1)
                values.setdefault(key.strip(), value.strip())
        count = parse_int(values.get("TagCount", ""))
        self.count = 0 if count is None or count < 0 else min(count, MAX_NOTES)
        for i in range(self.count):
            note = {}
            for key in KEYS:
                value = parse_int(values.get("Tag%d.%s" % (i, key), ""))
                note[key] = DEFAULTS[key] if value is None else value
            note["x"] = clamp(note["x"], -MAX_COORD, MAX_COORD)
            note["y"] = clamp(note["y"], -MAX_COORD, MAX_COORD)
            note["w"] = clamp(note["w"], MIN_W, MAX_EXTENT)
            note["h"] = clamp(note["h"], MIN_H, MAX_EXTENT)
            if not -1 <= note["parent"] < self.count:
                note["parent"] = -1
            note["text"] = self._text(folder, i)
            self.notes.append(note)

    @staticmethod
    def _text(folder, i):
        try:
            with open(os.path.join(folder, "Tag%d.txt" % i), "rb") as f:
                data = f.read()
        except FileNotFoundError:
            return ""
        except OSError as e:
            return "<unreadable: %s>" % e
        try:
            return data.decode("utf-8").replace("\r\n", "\n")
        except UnicodeDecodeError:
            return "<not UTF-8: %r>" % data[:40]


def read_disk(folder):
    """The store, read while no save is under way (a save that starts in
    between makes it read again)."""
    for _ in range(20):
        before = listing(folder)
        disk = Disk(folder)
        if listing(folder) == before:
            return disk
        time.sleep(0.2)
    raise Failure("the notes folder kept changing while it was read")


# ---------------------------------------------------------------------------
# The program and its windows

class _Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XView:
    """The top-level windows of the X server, read in this process: with
    GTK's child windows the server holds thousands of windows, and a search
    through all of them by a command line tool takes a third of a second."""

    IS_VIEWABLE = 2

    def __init__(self):
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        vp, ul, c_int = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
        x.XOpenDisplay.restype = vp
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ul
        x.XDefaultRootWindow.argtypes = [vp]
        x.XInternAtom.restype = ul
        x.XInternAtom.argtypes = [vp, ctypes.c_char_p, c_int]
        x.XGetAtomName.restype = vp
        x.XGetAtomName.argtypes = [vp, ul]
        x.XQueryTree.argtypes = [vp, ul, ctypes.POINTER(ul), ctypes.POINTER(ul),
                                 ctypes.POINTER(ctypes.POINTER(ul)), ctypes.POINTER(ctypes.c_uint)]
        x.XGetWindowAttributes.argtypes = [vp, ul, ctypes.POINTER(_Attributes)]
        x.XGetWindowProperty.argtypes = [vp, ul, ul, ctypes.c_long, ctypes.c_long, c_int, ul,
                                         ctypes.POINTER(ul), ctypes.POINTER(c_int),
                                         ctypes.POINTER(ul), ctypes.POINTER(ul),
                                         ctypes.POINTER(ctypes.c_void_p)]
        x.XTranslateCoordinates.argtypes = [vp, ul, ul, c_int, c_int, ctypes.POINTER(c_int),
                                            ctypes.POINTER(c_int), ctypes.POINTER(ul)]
        x.XFree.argtypes = [vp]
        x.XSync.argtypes = [vp, c_int]
        # A window that goes while it is read is no reason to end the loop.
        self._handler = ctypes.CFUNCTYPE(c_int, vp, vp)(lambda display, event: 0)
        x.XSetErrorHandler(self._handler)
        self.x = x
        self.display = x.XOpenDisplay(None)
        if not self.display:
            raise Failure("cannot open the X display %r" % os.environ.get("DISPLAY"))
        self.root = x.XDefaultRootWindow(self.display)
        self.atoms = {name: x.XInternAtom(self.display, name.encode(), 0)
                      for name in ("_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_NAME")}
        self.type_names = {}
        # The client windows in each frame (or the window itself), with
        # their process, title and type, while windows of `pid` are read.
        self.clients = {}
        self.pid = None
        # How high each window of the last answer lies.
        self.stacking = {}

    def _children(self, wid):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not self.x.XQueryTree(self.display, wid, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return []
        found = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return found

    def _property(self, wid, name):
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        items, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.display, wid, self.atoms[name], 0, 256, 0, 0,
                                     ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(items),
                                     ctypes.byref(after), ctypes.byref(data)) != 0:
            return None
        if not data.value:
            return None
        try:
            if fmt.value == 32:
                return [ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[i]
                        for i in range(items.value)]
            return ctypes.string_at(data, items.value)
        finally:
            self.x.XFree(data)

    def _type(self, atom):
        if atom not in self.type_names:
            name = self.x.XGetAtomName(self.display, atom)
            text = ctypes.string_at(name).decode() if name else ""
            if name:
                self.x.XFree(name)
            self.type_names[atom] = text.replace("_NET_WM_WINDOW_TYPE_", "")
        return self.type_names[atom]

    def windows_of(self, pid):
        """Every viewable client window of the process, as xdesk's
        windows_of answers them."""
        if pid != self.pid:
            # The X server hands the window ids of a process that has ended
            # to the next one.
            self.clients.clear()
            self.pid = pid
        found = []
        self.stacking = {}
        # The root's children come bottom first.
        for level, frame in enumerate(self._children(self.root)):
            if not self._viewable(frame):
                continue
            if frame not in self.clients:
                self.clients[frame] = [(wid, self._facts(wid)) for wid in self._client(frame, 3)]
            for wid, (owner, name, kind) in self.clients[frame]:
                if owner != pid:
                    continue
                attrs = self._viewable(wid)
                if not attrs:
                    continue
                ax, ay, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
                self.x.XTranslateCoordinates(self.display, wid, self.root, 0, 0,
                                             ctypes.byref(ax), ctypes.byref(ay),
                                             ctypes.byref(child))
                found.append(Window(wid, ax.value, ay.value, attrs.width, attrs.height, name,
                                    kind))
                self.stacking[wid] = level
        self.x.XSync(self.display, 0)
        return found

    def _facts(self, wid):
        """A client window's process, title and type, which stay as they
        were set before it was first mapped."""
        pids = self._property(wid, "_NET_WM_PID") or [None]
        types = self._property(wid, "_NET_WM_WINDOW_TYPE") or []
        name = self._property(wid, "_NET_WM_NAME") or b""
        return (pids[0], name.decode("utf-8", errors="replace"),
                self._type(types[0]) if types else "")

    def _viewable(self, wid):
        attrs = _Attributes()
        if (self.x.XGetWindowAttributes(self.display, wid, ctypes.byref(attrs))
                and attrs.map_state == self.IS_VIEWABLE):
            return attrs
        return None

    def _client(self, wid, depth):
        """The window itself when a client has set its process on it, else
        the nearest such windows below it (in a window manager's frame, among
        the frame's own windows)."""
        if self._property(wid, "_NET_WM_PID") is not None:
            return [wid]
        if depth == 0:
            return []
        children = self._children(wid)
        found = [c for c in children if self._property(c, "_NET_WM_PID") is not None]
        if not found:
            for child in children:
                if self._viewable(child):
                    found += self._client(child, depth - 1)
        return found


class FastProgram(Program):
    """Program whose window list comes from XView, with the windows'
    stacking order."""

    view = None
    stacking = {}

    def windows(self):
        if FastProgram.view is None:
            FastProgram.view = XView()
        found = FastProgram.view.windows_of(self.pid)
        self.stacking = dict(FastProgram.view.stacking)
        return found


class Loop:
    """What the helpers of the journeys expect of a journey: the program,
    the hands, the longest wait, the logs and the processes to end."""

    def __init__(self, exe, logdir, timeout, hands):
        self.exe = exe
        self.logdir = logdir
        self.timeout = timeout
        self.hands = hands
        self.procs = []

    def log_file(self, name):
        return os.path.join(self.logdir, name)

    def own(self, proc, group=False):
        self.procs.append(proc)

    def finish(self):
        for proc in self.procs:
            stop_quietly(proc)


def grab(rect):
    """The pixels of a part of the screen."""
    x, y, w, h = rect
    data = subprocess.run(["import", "-silent", "-window", "root", "-crop",
                           "%dx%d+%d+%d" % (w, h, x, y), "-depth", "8", "ppm:-"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60).stdout
    return Screenshot._parse(data)[3]


def inside(point, rect):
    return rect[0] <= point[0] < rect[0] + rect[2] and rect[1] <= point[1] < rect[1] + rect[3]


def overlap(a, b, margin=0):
    return (a[0] < b[0] + b[2] + margin and b[0] < a[0] + a[2] + margin
            and a[1] < b[1] + b[3] + margin and b[1] < a[1] + a[3] + margin)


class Desk:
    """The program's windows as a round goes, each free note known by its
    number (None for a note made during the loop)."""

    def __init__(self, p, disk, ident):
        self.p = p
        free = [n for n in disk.notes if n["parent"] == -1 and n["show"]]
        notes = p.settled_notes(len(free), "the %d free notes of the store" % len(free))
        by_rect = {(n["x"], n["y"], n["w"], n["h"]): n for n in free}
        self.number = {}
        for w in notes:
            n = by_rect.get(w.rect)
            if n is None:
                raise Failure("a note window at %r matches no stored note" % (w.rect,))
            self.number[w.wid] = ident.get((n["w"], n["h"]))
        self.look()

    def look(self):
        """The windows' places and stacking as they are now."""
        windows = self.p.windows()
        self.stacking = self.p.stacking
        self.notes = {w.wid: w for w in windows if w.wid in self.number}
        self.others = [w for w in windows if w.wid not in self.number]

    def windows(self):
        return list(self.notes.values()) + self.others

    def clear(self, point, wid):
        """Whether window `wid` shows at `point`: no window above it (or of
        a level not known) covers the point."""
        level = self.stacking.get(wid, -1)
        return not inside(point, (0, 0, SCREEN[0], TOP_BAND)) and all(
            not inside(point, w.rect) for w in self.windows()
            if w.wid != wid and self.stacking.get(w.wid, level + 1) > level)

    def free_spot(self, rng, size, wid=None):
        """A place where a window of `size` touches no other window."""
        w, h = size
        rects = [o.rect for o in self.windows() if o.wid != wid]
        for _ in range(400):
            x = rng.randint(5, FREE_RIGHT - w)
            y = rng.randint(TOP_BAND + 6, SCREEN[1] - 5 - h)
            if not any(overlap((x, y, w, h), r, margin=6) for r in rects):
                return (x, y)
        return None

    def gone(self, wid):
        self.notes.pop(wid, None)

    def add(self, window, number=None):
        self.notes[window.wid] = window
        self.number[window.wid] = number

    def moved(self, window):
        self.notes[window.wid] = window


# ---------------------------------------------------------------------------
# Changes through real input. Each is recorded before its first input, so
# that one that goes astray half way is judged as perhaps made; it counts as
# made for sure once the screen has shown it.

class Change:
    def __init__(self, kind, number=None, **fields):
        self.kind = kind
        self.number = number
        self.confirmed = False
        self.astray = False
        self.confirm = lambda: None
        self.__dict__.update(fields)

    def __str__(self):
        note = "a new note" if self.number is None else "K%d" % self.number
        what = {"type": lambda: "typed %r into %s" % (self.token, note),
                "drag": lambda: "moved %s to %s" % (note, self.to),
                "delete": lambda: "deleted %s" % note,
                "create": lambda: "made a new note",
                "outside": lambda: "%r added to %s elsewhere" % (self.token, note)}[self.kind]()
        return what + ("" if self.confirmed else " (not confirmed)")


def spread(rect):
    """Nine points over `rect`, its corners among them: no note fits between
    them."""
    x, y, w, h = rect
    return [(x + (w - 1) * i // 2, y + (h - 1) * k // 2) for i in range(3) for k in range(3)]


def text_pane(note):
    """The part of a note where its text shows, clear of the strip."""
    return (note.x + BORDER + 40, note.y + BORDER + 2, note.w - 2 * BORDER - 44,
            min(note.h, HEIGHT_BASE["plain"]) - 2 * BORDER - 4)


def act_type(j, desk, rng, round_no, used, changes):
    """A right click on a note's text, then a new last line."""
    desk.look()
    choices = [w for wid, w in desk.notes.items()
               if desk.number[wid] is not None and wid not in used
               and all(desk.clear(c, wid) for c in [text_point(w)] + spread(text_pane(w)))]
    if not choices:
        return
    note = rng.choice(choices)
    used.add(note.wid)
    change = Change("type", desk.number[note.wid], token="t%dn%d" % (round_no, rng.randrange(100)))
    changes.append(change)
    start_editing(j, note, text_point(note))
    j.hands.key("ctrl+End")
    pane = text_pane(note)
    before = grab(pane)
    j.hands.key("Return")
    j.hands.type(change.token)

    def confirm():
        # The caret does not blink (see program_env): any change of the pane
        # is the new line.
        wait_for(lambda: grab(pane) != before, 3, "the typed line to show in K%s" % change.number)
    change.confirm = confirm


def grip(note):
    """A point on a note's strip below its two buttons, clear of its bottom
    border also on a note as low as a new one."""
    x, y = strip_point(note)
    return (x, min(y, note.y + note.h - BORDER - 12))


def movable(desk, used, holders, numbered):
    """The free notes that hold nothing, their strips in the open: the
    numbered ones, or those made during the loop."""
    desk.look()
    return [wid for wid, note in desk.notes.items()
            if wid not in used and (desk.number[wid] is not None) == numbered
            and desk.number[wid] not in holders and desk.clear(grip(note), wid)]


def act_drag(j, desk, rng, holders, used, changes):
    """A note dragged by its strip to a place where it touches nothing (so
    that it is not dropped into a take-in area)."""
    # A numbered note when there is one: where it ends up is checked.
    choices = movable(desk, used, holders, True) or movable(desk, used, holders, False)
    rng.shuffle(choices)
    for wid in choices:
        note = desk.notes[wid]
        to = desk.free_spot(rng, (note.w, note.h), wid)
        if to is None:
            continue
        used.add(wid)
        change = Change("drag", desk.number[wid], start=(note.x, note.y), to=to)
        changes.append(change)
        start = grip(note)
        j.hands.drag(start, (start[0] + to[0] - note.x, start[1] + to[1] - note.y))

        def confirm():
            desk.moved(desk.p.settled_note(note.wid, "K%s to settle at %s" % (change.number, to),
                                           expect=(to[0], to[1], note.w, note.h)))
        change.confirm = confirm
        return


def act_delete(j, desk, rng, holders, used, changes):
    """削除 in the note's strip menu, and Yes in the question box."""
    # Numbered notes and new ones alike (the numbered ones would run out).
    choices = movable(desk, used, holders, rng.random() < 0.5)
    choices = choices or movable(desk, used, holders, True) or movable(desk, used, holders, False)
    if not choices:
        return
    wid = rng.choice(choices)
    used.add(wid)
    p = desk.p
    change = Change("delete", desk.number[wid])
    changes.append(change)
    open_menu_item(j, p, grip(desk.notes[wid]), 1, 2)
    box = delete_dialog(j, p)
    before = set(desk.notes)
    j.hands.click(yes_button(box))

    def confirm():
        def after():
            if p.dialogs():
                return None
            return frozenset(before - {w.wid for w in p.notes()}) or None
        went = settled(after, j.timeout, "a note to go after Yes")
        for gone in went:
            desk.gone(gone)
        if len(went) != 1:
            raise Failure("Yes took %d notes" % len(went))
        # Should another note have gone, the files must show that one gone.
        change.number = desk.number[next(iter(went))]
    change.confirm = confirm


def act_create(j, desk, rng, used, changes):
    """The palette's create button; the new note, which comes up over the
    button being edited, left with Escape and dragged by its text to a free
    place."""
    p = desk.p
    desk.look()
    palette = p.palette()
    if palette is None or desk.free_spot(rng, (420, 130)) is None:
        return
    button = create_button(p)
    if not desk.clear(button, palette.wid):
        return
    change = Change("create")
    changes.append(change)
    before = set(desk.notes)
    j.hands.click(button)
    new = p.settled_notes(len(before) + 1, "a new note after the create button")
    note = [n for n in new if n.wid not in before][0]
    change.confirmed = True
    desk.add(note)
    used.add(note.wid)
    to = desk.free_spot(rng, (note.w, note.h), note.wid)
    if to is None:
        raise Failure("no free place for the new note")
    wait_for(lambda: focused_window() == note.wid, j.timeout,
             "the keyboard focus on the new note's window 0x%x" % note.wid)
    j.hands.key("Escape")
    start = text_point(note)
    j.hands.drag(start, (start[0] + to[0] - note.x, start[1] + to[1] - note.y))

    def confirm():
        desk.moved(p.settled_note(note.wid, "the new note to settle at %s" % (to,),
                                  expect=(to[0], to[1], note.w, note.h)))
    change.confirm = confirm


# ---------------------------------------------------------------------------
# Judging the folder after a kill

class Verdict:
    def __init__(self):
        self.load = []
        self.wrong = []
        self.lost = []
        self.damage = []

    def bad(self):
        return self.load or self.wrong or self.damage

    def findings(self):
        return [("store does not load", self.load), ("text on the wrong note", self.wrong),
                ("change lost", self.lost), ("damage", self.damage)]

    def lines(self):
        return ["%s: %s" % (what, item) for what, items in self.findings() for item in items]


def on_segment(point, a, b):
    """Whether `point` lies on the way from `a` to `b` (a drag passes there)."""
    (x, y), (ax, ay), (bx, by) = point, a, b
    cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
    length = max(abs(bx - ax), abs(by - ay), 1)
    return (abs(cross) <= 3 * length and min(ax, bx) - 2 <= x <= max(ax, bx) + 2
            and min(ay, by) - 2 <= y <= max(ay, by) + 2)


def judge(model, changes, late, disk, ready_count):
    """The verdict on the folder `disk` after a kill that came `late`
    (SAVE_BOUND or more after the last input) or not, and the expected state
    for the next round as the folder shows it (of use only when the verdict
    finds no damage)."""
    v = Verdict()
    if disk.problem:
        v.load.append(disk.problem)
    # Once started again, the program has finished or undone a save that the
    # kill cut off: none of its files is left.
    for name in disk.leftovers:
        v.damage.append("%s is left from a save that was cut off" % name)
    if ready_count is None:
        v.load.append("the program did not get ready")
    elif ready_count != disk.count:
        v.load.append("the program loaded %d notes, settings.txt counts %d"
                      % (ready_count, disk.count))

    ident = model.sizes
    number_at, firsts = [], []
    seen = {}
    for i, n in enumerate(disk.notes):
        k = ident.get((n["w"], n["h"]))
        number_at.append(k)
        m = FIRST_LINE.fullmatch(n["text"].split("\n", 1)[0])
        first = int(m.group(1)) if m else None
        firsts.append(first)
        if k is not None and first != k:
            v.wrong.append("Tag%d has the size of K%d and the text %r"
                           % (i, k, n["text"][:40]))
        elif k is None and n["text"]:
            v.wrong.append("Tag%d (%dx%d, made during the loop) has the text %r"
                           % (i, n["w"], n["h"], n["text"][:40]))
        if k is not None:
            if k in seen:
                v.damage.append("Tag%d and Tag%d both have the size of K%d" % (seen[k], i, k))
            seen.setdefault(k, i)

    by_kind = {}
    for c in changes:
        by_kind.setdefault((c.kind, c.number), c)

    def must(c):
        return late and c.confirmed

    state = {}
    for k, old in sorted(model.notes.items()):
        deleted = by_kind.get(("delete", k))
        if k not in seen:
            if not deleted:
                v.damage.append("K%d is gone, though it was never deleted" % k)
            continue
        if deleted and must(deleted):
            v.lost.append("the deletion of K%d is not on disk" % k)
        n = disk.notes[seen[k]]
        if firsts[seen[k]] != k:
            continue
        new = dict(n)
        parent = n["parent"]
        new["parent"] = None if parent == -1 else number_at[parent]
        if parent != -1 and number_at[parent] is None:
            new["parent"] = "a note made during the loop"
        state[k] = new

        typed = by_kind.get(("type", k))
        outside = by_kind.get(("outside", k))
        if outside:
            # On disk before the kill, by the other machine's hand: never
            # written over.
            full = old["text"] + "\n" + outside.token
            if n["text"] != full:
                v.lost.append("K%d holds %r after %s" % (k, n["text"][-20:], outside))
        elif typed:
            full = old["text"] + "\n" + typed.token
            partial = [old["text"]] + [old["text"] + "\n" + typed.token[:i]
                                       for i in range(len(typed.token) + 1)]
            if n["text"] != full and (must(typed) or n["text"] not in partial):
                (v.lost if n["text"] in partial else v.damage).append(
                    "K%d holds %r after %s" % (k, n["text"][-20:], typed))
        elif n["text"] != old["text"]:
            v.damage.append("K%d's text changed from %r to %r"
                            % (k, old["text"][-20:], n["text"][-20:]))

        dragged = by_kind.get(("drag", k))
        place = (n["x"], n["y"])
        if dragged:
            if place != dragged.to and (must(dragged) or not on_segment(place, dragged.start,
                                                                         dragged.to)):
                (v.lost if on_segment(place, dragged.start, dragged.to) else v.damage).append(
                    "K%d is at %s after %s" % (k, place, dragged))
        elif place != (old["x"], old["y"]):
            v.damage.append("K%d moved from %s to %s" % (k, (old["x"], old["y"]), place))
        # Only free notes are moved, to places clear of every take-in area.
        if new["parent"] != old["parent"]:
            v.damage.append("K%d is held by %s, not by %s" % (k, new["parent"], old["parent"]))
        for key in ("show", "open", "clipPanelHeight", "stayOnTop"):
            if n[key] != old[key]:
                v.damage.append("K%d's %s changed from %d to %d" % (k, key, old[key], n[key]))

    for k in sorted(set(seen) - set(model.notes)):
        v.damage.append("K%d is back" % k)

    # Notes made during the loop are told apart by their number only.
    extra = [n for i, n in enumerate(disk.notes) if number_at[i] is None]
    made = [c for c in changes if c.kind == "create"]
    taken = [c for c in changes if c.kind == "delete" and c.number is None]
    low = len(model.extra) + sum(1 for c in made if must(c)) - len(taken)
    high = len(model.extra) + len(made) - sum(1 for c in taken if must(c))
    if not low <= len(extra) <= high:
        # Within what the last state and the new one allow: a change lost.
        (v.lost if min(low, len(model.extra)) <= len(extra) <= max(high, len(model.extra))
         else v.damage).append("%d notes made during the loop are on disk, wanted %d to %d"
                               % (len(extra), low, high))
    return v, Model(state, extra, model.sizes)


def intended(model, changes, disk_extra):
    """The state to write back after damage: the old state with every
    confirmed change made."""
    notes = {k: dict(r) for k, r in model.notes.items()}
    for c in changes:
        if not c.confirmed or c.number not in notes:
            continue
        r = notes[c.number]
        if c.kind == "delete":
            del notes[c.number]
        elif c.kind in ("type", "outside"):
            r["text"] += "\n" + c.token
        elif c.kind == "drag":
            r["x"], r["y"] = c.to
            r["parent"] = None
    extra = [dict(n, parent=None) for n in disk_extra
             if not n["text"] and (n["w"], n["h"]) not in model.sizes]
    return Model(notes, extra, model.sizes)


# ---------------------------------------------------------------------------
# The loop

class Stats:
    """Findings by kind: how many, and after how many kills."""

    KINDS = (("load", "stores that failed to load"), ("wrong", "texts on the wrong note"),
             ("lost", "changes lost beyond the bound"), ("damage", "other damage"))

    def __init__(self):
        self.kills = self.aimed = self.late = self.unconfirmed = self.astray = 0
        # Kills after which the user's hands changed nothing (the screen
        # did not show the store): a loop of such kills has tried nothing.
        self.idle = 0
        self.items = {kind: 0 for kind, _ in self.KINDS}
        self.rounds = {kind: 0 for kind, _ in self.KINDS}

    def add(self, verdict):
        for kind, _ in self.KINDS:
            found = len(getattr(verdict, kind))
            self.items[kind] += found
            self.rounds[kind] += found > 0

    def failed(self):
        return any(self.items.values()) or (self.kills > 0 and self.idle * 2 > self.kills)

    def report(self, seconds, seed):
        print("kill_loop: %d kills in %.0f s (seed %d): %d aimed at a save, %d at least %.0f s "
              "after the last input; %d changes left unconfirmed (the kill came first, or "
              "input went astray: %d times)"
              % (self.kills, seconds, seed, self.aimed, self.late, SAVE_BOUND, self.unconfirmed,
                 self.astray))
        for kind, label in self.KINDS:
            print("  %-31s %d%s" % (label + ":", self.items[kind],
                                    " (after %d kills)" % self.rounds[kind]
                                    if self.items[kind] else ""))
        print("  %-31s %d%s" % ("kills without input:", self.idle,
                                " (more than half: the loop tried too little)"
                                if self.kills and self.idle * 2 > self.kills else ""))


def keep_evidence(keep, after_kill, stderrs, changes, verdict):
    """A failing kill's folder as the kill left it, both runs' stderr, a
    picture of the screen as the check found it and the findings."""
    os.makedirs(keep)
    if after_kill:
        shutil.copytree(after_kill, os.path.join(keep, "folder"))
    for label, path in stderrs:
        if path and os.path.exists(path):
            shutil.copy(path, os.path.join(keep, "%s.stderr" % label))
    save_screenshot(os.path.join(keep, "check.png"))
    with open(os.path.join(keep, "findings.txt"), "w") as f:
        f.write("changes: %s\n" % ("; ".join(map(str, changes)) or "none"))
        f.write("\n".join(verdict.lines()) + "\n")


def program_env(base):
    """GTK settings for the program: a caret that does not blink, so that
    two pictures of a note differ only when its text does."""
    config = os.path.join(base, "config")
    os.makedirs(os.path.join(config, "gtk-3.0"), exist_ok=True)
    with open(os.path.join(config, "gtk-3.0", "settings.ini"), "w") as f:
        f.write("[Settings]\ngtk-cursor-blink=false\n")
    return {"XDG_CONFIG_HOME": config, "LANG": "C.UTF-8"}


MOMENTS = {"save": 4, "soon": 4, "late": 3}


def kill_when(p, folder, rng, moments, last_input, confirm_last):
    """Kills the program at a save (the folder changes under its hands),
    before the bound or well after it. The last change is confirmed first
    when there is time. Answers the seconds from the last input to the kill
    and how its moment was chosen."""
    mode = rng.choices(moments, weights=[MOMENTS[m] for m in moments])[0]
    base = listing(folder)
    if mode == "soon":
        delay = rng.uniform(0.0, SAVE_BOUND)
        if delay > 0.8:
            confirm_last()
        while time.monotonic() < last_input + delay:
            time.sleep(0.002)
        how = "at random"
    elif mode == "late":
        confirm_last()
        time.sleep(max(0.0, last_input + rng.uniform(SAVE_BOUND, SAVE_BOUND + 1)
                       - time.monotonic()))
        how = "late"
    else:
        confirm_last()
        # The n-th change seen in the folder: early in a save, or deep into
        # a long one (after a deletion every later note's file is new).
        wanted = rng.choice([1, 2, 3, 5, 8, 13, 21, 40, 80])
        seen = 0
        deadline = last_input + SAVE_BOUND + 1
        while seen < wanted and time.monotonic() < deadline:
            now = listing(folder)
            if now != base:
                seen += 1
                base = now
            else:
                time.sleep(0.0005)
        how = ("at a save (change %d)" % seen if seen == wanted
               else "after a save (%d of %d changes seen)" % (seen, wanted))
    p.proc.send_signal(signal.SIGKILL)
    killed = time.monotonic()
    p.proc.wait(10)
    return killed - last_input, how


def change_elsewhere(folder, disk, model, rng, round_no):
    """Another machine's change, delivered as a sync tool delivers it (a
    temporary renamed into place) while the program runs: a new last line in
    the text file of a note of the store. Answers the change (on disk at
    once, so confirmed), or None when no note's file can be told."""
    ident = model.sizes
    files = [(i, ident.get((n["w"], n["h"]))) for i, n in enumerate(disk.notes)]
    files = [(i, k) for i, k in files if k in model.notes
             and disk.notes[i]["text"] == model.notes[k]["text"]]
    if not files:
        return None
    i, k = rng.choice(files)
    change = Change("outside", k, token="o%dn%d" % (round_no, rng.randrange(100)))
    text = model.notes[k]["text"] + "\n" + change.token
    temp = os.path.join(folder, ".syncthing.Tag%d.txt.tmp" % i)
    with open(temp, "wb") as f:
        f.write(text.replace("\n", "\r\n").encode("utf-8"))
    os.rename(temp, os.path.join(folder, "Tag%d.txt" % i))
    change.confirmed = True
    return change


def make_changes(j, desk, rng, round_no, model, avoid=()):
    """This round's changes through real input, in random order: a typed
    line and a move, and sometimes a deletion and a new note. Each change
    but the last is confirmed before the next input; after one that is not,
    input stops (what the screen shows is then not known). Answers the
    changes, the time of the last input and the confirmation of the last
    change, to be run while the kill waits."""
    holders = model.holders()
    plan = ["type", "drag"]
    if rng.random() < 0.5:
        plan.append("delete")
    if rng.random() < 0.3:
        plan.append("create")
    rng.shuffle(plan)
    changes = []
    # The notes another machine changed: no input of this round touches them.
    used = {wid for wid, k in desk.number.items() if k in avoid}
    last_input = time.monotonic()

    def confirm(change):
        try:
            change.confirm()
        except Failure as e:
            print("\n     not confirmed: %s" % e, end="")
            return False
        change.confirmed = True
        return True

    for kind in plan:
        if changes and not changes[-1].confirmed and not confirm(changes[-1]):
            break
        count = len(changes)
        try:
            if kind == "type":
                act_type(j, desk, rng, round_no, used, changes)
            elif kind == "drag":
                act_drag(j, desk, rng, holders, used, changes)
            elif kind == "delete":
                act_delete(j, desk, rng, holders, used, changes)
            else:
                act_create(j, desk, rng, used, changes)
        except Failure as e:
            print("\n     input went astray: %s" % e, end="")
            save_screenshot(j.log_file("astray-%03d.png" % (round_no + 1)))
            last_input = time.monotonic()
            if len(changes) > count:
                changes[-1].astray = True
            break
        if len(changes) > count:
            last_input = time.monotonic()
    last = changes[-1] if changes else None
    return changes, last_input, lambda: (last and not last.confirmed and not last.astray
                                         and confirm(last))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--logs", required=True)
    parser.add_argument("--kills", type=int, default=12)
    parser.add_argument("--notes", type=int, default=120)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--timeout", type=float, default=10.0,
                        help="longest wait for any one thing to happen, in seconds")
    parser.add_argument("--moments", default=",".join(MOMENTS),
                        help="when to kill, some of: save (as a save changes the folder), "
                             "soon (at random within the bound), late (after it)")
    parser.add_argument("--keep-logs", action="store_true")
    args = parser.parse_args()
    moments = args.moments.split(",")
    if not moments or set(moments) - set(MOMENTS):
        parser.error("--moments takes some of %s" % ",".join(MOMENTS))

    if not os.environ.get("DISPLAY"):
        print("kill_loop: DISPLAY is not set; run under an X server with a window manager")
        return 2
    if screen_size() != SCREEN:
        print("kill_loop: the screen must be %dx%d, it is %dx%d" % (SCREEN + screen_size()))
        return 2
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    exe = os.path.abspath(args.program)
    logdir = os.path.abspath(args.logs)
    shutil.rmtree(logdir, ignore_errors=True)
    os.makedirs(logdir)
    tmp = tempfile.mkdtemp(prefix="mokurenp-kill-loop-")
    folder = os.path.join(tmp, "notes")
    os.makedirs(folder, mode=0o700)
    env = program_env(tmp)
    j = Loop(exe, logdir, args.timeout, Hands((SCREEN[0] - 3, SCREEN[1] // 2)))
    model = make_model(args.notes)
    model.write(folder)
    print("kill_loop: %d notes, %d kills, seed %d" % (args.notes, args.kills, seed))

    stats = Stats()
    tray = None
    t0 = time.monotonic()
    changes, late, killed_run, after_kill = [], False, None, None
    try:
        for round_no in range(args.kills + 1):
            # Without a tray the program stops at start-up with a message
            # box. A tray host can go when a program it shows an icon of is
            # killed; then the loop brings its own.
            if not tray_host_present():
                if tray:
                    stop_quietly(tray)
                    print("     (the tray went away; trayer is started again)")
                tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right",
                                         "--widthtype", "pixel", "--width", "120"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                wait_for(tray_host_present, args.timeout, "trayer to take the system tray")
            run_dir = tempfile.mkdtemp(prefix="run-", dir=tmp)
            p = FastProgram(j, folder, run_dir, env, "run-%03d" % round_no).start()
            try:
                ready = p.wait_ready()
            except Failure:
                ready = None
            disk = read_disk(folder)
            verdict, found = judge(model, changes, late, disk, ready)
            stats.add(verdict)
            if round_no or verdict.lines():
                lines = verdict.lines()
                print("     check: %s" % ("; ".join(lines[:3]) or "ok"), end="")
                print(" (and %d more)" % (len(lines) - 3) if len(lines) > 3 else "")
            if verdict.lines():
                keep_evidence(os.path.join(logdir, "kill-%03d" % round_no), after_kill,
                              [("killed", killed_run), ("check", p.stderr_path)], changes,
                              verdict)
            if verdict.bad():
                # Written afresh, so that the next kill's findings are its own.
                stop_quietly(p.proc)
                model = intended(model, changes, disk.notes)
                model.write(folder, by_level=True)
                p = FastProgram(j, folder, tempfile.mkdtemp(prefix="run-", dir=tmp), env,
                                "run-%03d-again" % round_no).start()
                p.wait_ready()
                disk = read_disk(folder)
            else:
                model = found
            if round_no == args.kills:
                stop_quietly(p.proc)
                break

            print("kill %d:" % (round_no + 1), end=" ")
            sys.stdout.flush()
            # Every other round another machine changes a note meanwhile.
            outside = change_elsewhere(folder, disk, model, rng, round_no) if round_no % 2 else None
            try:
                desk = Desk(p, disk, model.sizes)
                changes, last_input, confirm_last = make_changes(
                    j, desk, rng, round_no, model, avoid={outside.number} if outside else ())
            except Failure as e:
                print("(no input: %s)" % e, end=" ")
                changes, last_input, confirm_last = [], time.monotonic(), (lambda: None)
                stats.idle += 1
            if outside:
                changes.insert(0, outside)
            if not p.alive():
                print("\n     the program ended by itself (status %s)" % p.proc.returncode,
                      end="")
                stats.items["damage"] += 1
                stats.rounds["damage"] += 1
            after, how = kill_when(p, folder, rng, moments, last_input, confirm_last)
            late = after >= SAVE_BOUND
            stats.kills += 1
            stats.aimed += how.startswith("at a save")
            stats.late += late
            stats.unconfirmed += sum(1 for c in changes if not c.confirmed)
            stats.astray += any(c.astray for c in changes)
            killed_run = p.stderr_path
            after_kill = os.path.join(tmp, "after-kill")
            shutil.rmtree(after_kill, ignore_errors=True)
            shutil.copytree(folder, after_kill)
            print("%s; killed %.2f s after the last input, %s"
                  % ("; ".join(map(str, changes)) or "no changes", after, how))
            sys.stdout.flush()
    except Exception:  # noqa: BLE001 - the harness itself went wrong
        traceback.print_exc()
        print("kill_loop: the harness stopped; its logs are in %s" % logdir)
        return 2
    finally:
        j.finish()
        if tray:
            stop_quietly(tray)
        shutil.rmtree(tmp, ignore_errors=True)

    if not args.keep_logs:
        for name in os.listdir(logdir):
            if name.endswith(".stderr"):
                os.unlink(os.path.join(logdir, name))
    stats.report(time.monotonic() - t0, seed)
    if os.listdir(logdir):
        print("  the failing kills' folders, stderr and screenshots are in %s" % logdir)
    else:
        os.rmdir(logdir)
    return 1 if stats.failed() else 0


if __name__ == "__main__":
    sys.exit(main())
