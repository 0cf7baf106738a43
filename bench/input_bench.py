#!/usr/bin/env python3
"""Typing into a note and dragging a note at N notes, against the toolkit's
floor.

For every store size and repetition the program (on a generated store of N
free, shown notes) and the floor (mokurenp_floor N: N bare frames, each with
a multi-line rich text control) run in alternating order. In each the
highest note in the window manager's stacking whose text and strip no other
window covers is used:

  typing  the program: a right click on the note's text starts editing it;
          the floor: a click into the frame's text control. Then --keys keys
          (letters, a space every so often), --key-delay-ms apart. The CPU
          time of the process (user + system, of all its threads) from the
          first key until it is idle again: for the program once the note's
          file holds the typed text (it saves a second after the last change)
          and the process has gone idle; for the floor once it has gone idle.
          Reported per key, with the ratio program / floor of each pair. The
          idle CPU of each process, measured for a while before the keys, is
          shown as a rate for comparison, not subtracted.
  drag    the program only (the floor's frames do not move), after the
          editing has ended (Escape): the note is first moved slowly to a
          place where a drop nests it nowhere (its centre over no note's
          open take-in area), then dragged by its strip between that place
          and one --steps times (4, 2) pixels away and back, --drags times
          with the motions sent as fast as the X server takes them ("burst")
          and --drags times --rate-ms apart ("paced"). The latency is the time
          from the last motion (once the X server has it) to the moment the
          note's window stands at its final place on the X server; then the
          release. Reported as median and max over the drags of all
          repetitions, with the CPU time per motion (press to final place).

The pointer and the keys are driven through the X server's XTest extension
and the window's place is read with XTranslateCoordinates, both through
libX11/libXtst with ctypes, so that a time stamp is taken right where an
event has reached the server; xdotool only answers where the keyboard focus
is. CPU times come from /proc/PID/task/*/schedstat (nanoseconds); the
coarser utime + stime of /proc/PID/stat is kept in the JSON as a check.

Needs an X display (DISPLAY) with a window manager and a system tray (the
program stops at its "no tray icon" box without one). Python 3 standard
library and xdotool.

    input_bench.py [--build-dir build/bench] [--sizes 1000] [--reps 3]
                   [--keys 300] [--key-delay-ms 5] [--drags 6] [--steps 50]
                   [--rate-ms 8] [--timeout 300] [--json FILE]
"""

import argparse
import ctypes
import ctypes.util
import json
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

PROGRAM_READY = re.compile(rb"^mokurenp: ready, (\d+) notes$", re.M)
FLOOR_READY = re.compile(rb"^floor: ready, (\d+) frames$", re.M)

# From the program's layout: its resize border, and a point on its strip
# below the two buttons (from the note's corner).
BORDER = 4
STRIP_POINT = (BORDER + 18, BORDER + 80)
# A point on the text (the floor's text control fills its frame).
TEXT_POINT = (100, BORDER + 20)
# The generated stores' notes and the floor's frames are this large.
NOTE_SIZE = (200, 150)

# A process is idle once it has used less than this share of a core over
# IDLE_WINDOW_S.
IDLE_SHARE = 0.01
IDLE_WINDOW_S = 0.4
# A drag whose note is not at its place this long after the last motion
# has stopped short of the pointer.
STUCK_S = 3


class RunFailed(Exception):
    pass


def log(message):
    print(f"[input-bench] {message}", file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------
# CPU time of a process

def cpu_ns(pid):
    """On-CPU time of every live thread of `pid` so far, in nanoseconds."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat", encoding="ascii") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def cpu_ticks_s(pid):
    """utime + stime of /proc/PID/stat, in seconds."""
    with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as f:
        fields = f.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_now(pid):
    return time.monotonic(), cpu_ns(pid), cpu_ticks_s(pid)


def wait_idle(pid, timeout, since=None):
    """Waits until `pid` has used less than IDLE_SHARE of a core over the last
    IDLE_WINDOW_S; answers (time, cpu_ns, ticks) at the start of that quiet
    window, when it last did something."""
    step = IDLE_WINDOW_S / 4
    samples = [since or cpu_now(pid)]
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(step)
        samples.append(cpu_now(pid))
        t, ns, _ = samples[-1]
        old = [s for s in samples if t - s[0] >= IDLE_WINDOW_S - 1e-3]
        if old:
            t0, ns0, _ = old[-1]
            if (ns - ns0) / 1e9 < IDLE_SHARE * (t - t0):
                return old[-1]
    raise RunFailed(f"pid {pid} not idle within {timeout:.0f} s")


# ---------------------------------------------------------------------------
# The X server, through libX11 and libXtst

class XWindowAttributes(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int) for name in
                ("x", "y", "width", "height", "border_width", "depth")] + \
               [("visual", ctypes.c_void_p), ("root", ctypes.c_ulong)] + \
               [(name, ctypes.c_int) for name in ("class_", "bit_gravity", "win_gravity",
                                                  "backing_store")] + \
               [("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


class X:
    """One connection of the harness's own, for fake input and for asking
    where windows are."""

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x11, xtst = self.x11, self.xtst
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XTranslateCoordinates.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong)]
        x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                             ctypes.POINTER(XWindowAttributes)]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XGetSelectionOwner.restype = ctypes.c_ulong
        x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                              ctypes.c_ulong]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                           ctypes.c_ulong]
        # A window that goes is an answer, not the end of the harness (Xlib's
        # own handler exits).
        self.failed = False

        def on_error(dpy, event):
            self.failed = True
            return 0
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(on_error)
        x11.XSetErrorHandler(self._handler)
        self.dpy = x11.XOpenDisplay(None)
        if not self.dpy:
            raise RunFailed("cannot open the display %r" % os.environ.get("DISPLAY"))
        self.root = x11.XDefaultRootWindow(self.dpy)
        self._codes = {}

    def has_tray(self):
        """Whether some program holds the screen's system tray."""
        atom = self.x11.XInternAtom(self.dpy, b"_NET_SYSTEM_TRAY_S0", 0)
        return self.x11.XGetSelectionOwner(self.dpy, atom) != 0

    def sync(self):
        self.x11.XSync(self.dpy, 0)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, int(x), int(y), 0)
        self.sync()

    def button(self, number, press):
        self.xtst.XTestFakeButtonEvent(self.dpy, number, 1 if press else 0, 0)
        self.sync()

    def click(self, x, y, number=1):
        self.move(x, y)
        time.sleep(0.05)
        self.button(number, True)
        time.sleep(0.03)
        self.button(number, False)

    def keycode(self, name):
        if name not in self._codes:
            sym = self.x11.XStringToKeysym(name.encode())
            code = self.x11.XKeysymToKeycode(self.dpy, sym) if sym else 0
            if not code:
                raise RunFailed(f"no key for {name!r}")
            self._codes[name] = code
        return self._codes[name]

    def key(self, name):
        code = self.keycode(name)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.sync()

    def place(self, window):
        """Where the window's corner is on the root window, as the X server
        has it now (a round trip)."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.failed = False
        if not self.x11.XTranslateCoordinates(self.dpy, window, self.root, 0, 0,
                                              ctypes.byref(x), ctypes.byref(y),
                                              ctypes.byref(child)) or self.failed:
            raise RunFailed(f"window 0x{window:x} is gone")
        return x.value, y.value

    def size(self, window):
        attrs = XWindowAttributes()
        self.failed = False
        if not self.x11.XGetWindowAttributes(self.dpy, window, ctypes.byref(attrs)) or \
                self.failed:
            raise RunFailed(f"window 0x{window:x} is gone")
        return attrs.width, attrs.height


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20,
                          check=False).stdout


def focused_window():
    out = xdotool("getwindowfocus").strip()
    return int(out) if out.isdigit() else None


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise RunFailed(f"timed out waiting for {what}")


# ---------------------------------------------------------------------------
# One process

class Child:
    """A measured process with its stderr on a pipe."""

    def __init__(self, argv, cwd, env):
        self.proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     start_new_session=True)
        self.pid = self.proc.pid
        self.fd = self.proc.stderr.fileno()
        os.set_blocking(self.fd, False)
        self.stderr = bytearray()

    def _drain(self):
        try:
            while chunk := os.read(self.fd, 65536):
                self.stderr += chunk
        except BlockingIOError:
            pass

    def wait_ready(self, pattern, timeout):
        deadline = time.monotonic() + timeout
        while not pattern.search(self.stderr):
            if self.proc.poll() is not None:
                self._drain()
                raise RunFailed(f"ended with status {self.proc.returncode} before it was "
                                f"ready:\n{self.stderr.decode('utf-8', 'replace')[-2000:]}")
            if time.monotonic() > deadline:
                raise RunFailed("not ready before the time-out")
            select.select([self.fd], [], [], 0.1)
            self._drain()
        return int(pattern.search(self.stderr).group(1))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                os.killpg(self.pid, signal.SIGKILL)
                self.proc.wait()
        self.proc.stderr.close()


def typed_text(count):
    """`count` keys: the letters in turn, a space after every seventh."""
    keys = []
    letters = "abcdefghijklmnopqrstuvwxyz"
    for i in range(count):
        keys.append("space" if i % 8 == 7 else letters[i % 26])
    text = "".join(" " if k == "space" else k for k in keys)
    return keys, text


def type_keys(xconn, keys, delay_s):
    start = time.monotonic()
    for i, name in enumerate(keys):
        xconn.key(name)
        # Paced from the start, so that slow sends do not add up.
        wait = start + (i + 1) * delay_s - time.monotonic()
        if wait > 0:
            time.sleep(wait)


def measure_idle(pid, seconds):
    t0, ns0, _ = cpu_now(pid)
    time.sleep(seconds)
    t1, ns1, _ = cpu_now(pid)
    return (ns1 - ns0) / 1e6 / (t1 - t0)


def note_file_has(folder, index, text):
    try:
        with open(os.path.join(folder, f"Tag{index}.txt"), "rb") as f:
            return text.encode() in f.read()
    except OSError:
        return False


def typing_run(xconn, child, kind, cwd, top, args):
    """Types into the topmost note; answers the measurement."""
    window = top["window"]
    x, y, w, h = top["rect"]
    text_point = (x + TEXT_POINT[0], y + TEXT_POINT[1])
    wait_idle(child.pid, args.timeout)
    # The program edits on a release of the right button on the text; the
    # floor's text control takes a click.
    xconn.click(*text_point, number=3 if kind == "program" else 1)
    wait_for(lambda: focused_window() == window, args.timeout,
             f"{kind}: the keyboard focus on window 0x{window:x}")
    wait_idle(child.pid, args.timeout)
    idle_ms_s = measure_idle(child.pid, 1.0)
    keys, text = typed_text(args.keys)
    t0, ns0, ticks0 = cpu_now(child.pid)
    type_keys(xconn, keys, args.key_delay_ms / 1000)
    t_sent = time.monotonic()
    if kind == "program":
        # Saved a second after the last change; a key lost on the way (the
        # text never comes) is said so within seconds.
        try:
            wait_for(lambda: note_file_has(cwd, top["index"], text), min(args.timeout, 20),
                     "the typed text in the note's file")
        except RunFailed:
            with open(os.path.join(cwd, f"Tag{top['index']}.txt"), "rb") as f:
                held = f.read().decode("utf-8", "replace")
            raise RunFailed(f"the note's file holds {held!r}, not the typed {text!r}") from None
    t1, ns1, ticks1 = wait_idle(child.pid, args.timeout)
    cpu_ms = (ns1 - ns0) / 1e6
    return {
        "keys": len(keys), "key_delay_ms": args.key_delay_ms,
        "send_s": t_sent - t0, "busy_s": t1 - t0,
        "cpu_ms": cpu_ms, "cpu_ms_per_key": cpu_ms / len(keys),
        "ticks_ms_per_key": (ticks1 - ticks0) * 1000 / len(keys),
        "idle_ms_per_s": idle_ms_s, "window": window,
    }


def wait_place(xconn, window, want, deadline):
    """Polls the window's place until it is `want`; answers the time it was
    first seen there, or raises with where it stands."""
    while True:
        now = xconn.place(window)
        t_seen = time.monotonic()
        if now == want:
            return t_seen
        if t_seen > deadline:
            raise RunFailed(f"the note stands at {now}, not at {want}")
        time.sleep(0.0002)


def drag_once(xconn, child, window, start, path, rate_s, timeout):
    """One drag: a press at `start`, the pointer through the points of
    `path`, the release at the last; answers the latency of the last motion
    and the CPU time per motion."""
    x0, y0 = xconn.place(window)
    xconn.move(*start)
    time.sleep(0.05)
    wait_idle(child.pid, timeout)
    c0 = cpu_now(child.pid)
    xconn.button(1, True)
    # The press is handled (the note takes the mouse) before it moves.
    time.sleep(0.1)
    t_first = time.monotonic()
    for i, at in enumerate(path, 1):
        xconn.move(*at)
        if rate_s and i < len(path):
            wait = t_first + i * rate_s - time.monotonic()
            if wait > 0:
                time.sleep(wait)
    t_last = time.monotonic()
    want = (x0 + path[-1][0] - start[0], y0 + path[-1][1] - start[1])
    t_seen = None
    try:
        # A note that has not come within seconds stopped short of the
        # pointer: counted as such, and the release must bring it.
        t_seen = wait_place(xconn, window, want, t_last + min(timeout, STUCK_S))
    except RunFailed:
        pass
    finally:
        xconn.button(1, False)
    c1 = cpu_now(child.pid)
    if t_seen is None:
        try:
            wait_place(xconn, window, want, time.monotonic() + min(timeout, 10))
        except RunFailed as e:
            raise RunFailed(f"{e} after the release of a drag from {(x0, y0)}") from None
    wait_idle(child.pid, timeout)
    return {
        "latency_ms": None if t_seen is None else (t_seen - t_last) * 1000,
        "stuck": t_seen is None, "send_ms": (t_last - t_first) * 1000,
        "cpu_ms_per_motion": (c1[1] - c0[1]) / 1e6 / len(path),
    }


def area_free_places(store, screen, size, travel):
    """Two places for a note's corner, `travel` apart, at which a note of
    `size` lies on the screen with its centre over no take-in area of the
    store's notes (a drop there nests the note nowhere)."""
    with open(os.path.join(store, "settings.txt"), encoding="utf-8") as f:
        settings = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    areas = []
    for i in range(int(settings["TagCount"])):
        x, y, w, h, clip = (int(settings[f"Tag{i}.{k}"])
                            for k in ("x", "y", "w", "h", "clipPanelHeight"))
        # The lower part of the note, with room to spare.
        areas.append((x, y + h - clip - 20, x + w, y + h))

    def free(corner):
        cx, cy = corner[0] + size[0] // 2, corner[1] + size[1] // 2
        return (0 <= corner[0] and corner[0] + size[0] <= screen[0] and 0 <= corner[1] and
                corner[1] + size[1] <= screen[1] and
                not any(l <= cx < r and t <= cy < b for l, t, r, b in areas))

    for y in range(0, screen[1] - size[1], 10):
        for x in range(0, screen[0], 10):
            if free((x, y)) and free((x + travel[0], y + travel[1])):
                return (x, y), (x + travel[0], y + travel[1])
    raise RunFailed("no room on the screen where a dropped note nests nowhere")


def drag_runs(xconn, child, top, places, args):
    """Drags the note between the two `places`, there and back: first slowly
    to the first of them, then the measured drags."""
    window = top["window"]

    def drag(frm, to, steps, rate_s):
        start = (frm[0] + STRIP_POINT[0], frm[1] + STRIP_POINT[1])
        path = [(start[0] + (to[0] - frm[0]) * i // steps,
                 start[1] + (to[1] - frm[1]) * i // steps) for i in range(1, steps + 1)]
        return drag_once(xconn, child, window, start, path, rate_s, args.timeout)

    here = xconn.place(window)
    # Slowly: 20 ms a motion, whatever the note does with the motions.
    drag(here, places[0], 100, 0.02)
    if xconn.place(window) != places[0]:
        raise RunFailed(f"the note did not come to {places[0]}")
    results = []
    for mode, rate_ms in (("burst", 0), ("paced", args.rate_ms)):
        for i in range(args.drags):
            frm, to = (places[0], places[1]) if i % 2 == 0 else (places[1], places[0])
            r = drag(frm, to, args.steps, rate_ms / 1000)
            r.update({"mode": mode, "rate_ms": rate_ms, "steps": args.steps})
            results.append(r)
    return results


def note_index(store, place):
    """The index of the store's note at `place` (its corner), or None."""
    with open(os.path.join(store, "settings.txt"), encoding="utf-8") as f:
        settings = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    for i in range(int(settings["TagCount"])):
        if (int(settings[f"Tag{i}.x"]), int(settings[f"Tag{i}.y"])) == place:
            return i
    return None


def stacking(pid):
    """The top-level windows of `pid` as the window manager stacks them,
    topmost first."""
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True,
                         text=True, timeout=20, check=False).stdout
    ids = [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]
    mine = set(int(w) for w in xdotool("search", "--pid", str(pid)).split())
    return [w for w in reversed(ids) if w in mine]


def topmost_note(xconn, pid, size, points):
    """The highest window of `size` (a note, or a floor's frame) none of
    whose `points` (offsets from its corner) lies under a window above it;
    its id and rectangle."""
    above = []
    for window in stacking(pid):
        x, y = xconn.place(window)
        w, h = xconn.size(window)
        if (w, h) == size:
            spots = [(x + dx, y + dy) for dx, dy in points]
            # With room for a frame the window manager may have put round it.
            if not any(ax - 30 <= px < ax + aw + 30 and ay - 30 <= py < ay + ah + 30
                       for px, py in spots for ax, ay, aw, ah in above):
                return window, (x, y, w, h)
        above.append((x, y, w, h))
    raise RunFailed(f"no window {size[0]}x{size[1]} of pid {pid} lies clear of the others")


def run_one(xconn, kind, build, store, n, args, work_root, screen):
    run_dir = tempfile.mkdtemp(prefix=f"{kind}-", dir=work_root)
    cwd = os.path.join(run_dir, "store")
    runtime = os.path.join(run_dir, "runtime")
    shutil.copytree(store, cwd)
    os.mkdir(runtime, 0o700)
    env = dict(os.environ)
    env.update({"XDG_RUNTIME_DIR": runtime, "MOKURENP_REPORT_READY": "1",
                "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1"})
    if kind == "program":
        argv = [os.path.join(build, "mokurenp")]
    else:
        argv = [os.path.join(build, "bench", "mokurenp_floor"), str(n)]
    if not xconn.has_tray():
        raise RunFailed("the system tray has gone from the display")
    child = Child(argv, cwd, env)
    try:
        ready = child.wait_ready(PROGRAM_READY if kind == "program" else FLOOR_READY,
                                 args.timeout)
        if ready != n:
            raise RunFailed(f"{kind} ready with {ready}, not {n}")
        # The window manager takes in the windows a little after they are
        # mapped.
        wait_for(lambda: len(stacking(child.pid)) >= n, args.timeout,
                 f"the window manager to manage {n} windows of the {kind}")
        wait_idle(child.pid, args.timeout)
        window, rect = topmost_note(xconn, child.pid, NOTE_SIZE, (TEXT_POINT, STRIP_POINT))
        top = {"window": window, "rect": rect, "index": note_index(store, rect[:2])}
        if kind == "program" and top["index"] is None:
            raise RunFailed(f"no note of the store at {rect[:2]}")
        result = {"kind": kind, "n": n, "typing": typing_run(xconn, child, kind, cwd, top, args)}
        if kind == "program":
            # The editing ends, and the note is dragged.
            xconn.key("Escape")
            places = area_free_places(store, screen, NOTE_SIZE,
                                      (args.steps * 4, args.steps * 2))
            result["drags"] = drag_runs(xconn, child, top, places, args)
        return result
    finally:
        child.stop()
        shutil.rmtree(run_dir, ignore_errors=True)


# ---------------------------------------------------------------------------
# Tables

def median(values):
    return statistics.median(values) if values else None


def fmt(value, digits):
    return "—" if value is None else f"{value:.{digits}f}"


def print_tables(runs, args):
    print()
    print(f"### Typing: {args.keys} keys {args.key_delay_ms:g} ms apart, CPU time "
          "per key (median over repetitions)")
    print()
    print("| notes | reps | program ms/key | floor ms/key | program / floor "
          "| program idle ms/s | floor idle ms/s |")
    print("|---:|---:|---:|---:|---:|---:|---:|")
    for n in args.sizes:
        prog = [r for r in runs if r["n"] == n and r["kind"] == "program"]
        floor = [r for r in runs if r["n"] == n and r["kind"] == "floor"]
        ratios = []
        for p in prog:
            f = [r for r in floor if r["rep"] == p["rep"]]
            if f:
                ratios.append(p["typing"]["cpu_ms_per_key"] / f[0]["typing"]["cpu_ms_per_key"])
        print(f"| {n} | {len(prog)} "
              f"| {fmt(median([r['typing']['cpu_ms_per_key'] for r in prog]), 3)} "
              f"| {fmt(median([r['typing']['cpu_ms_per_key'] for r in floor]), 3)} "
              f"| {fmt(median(ratios), 2)} "
              f"| {fmt(median([r['typing']['idle_ms_per_s'] for r in prog]), 2)} "
              f"| {fmt(median([r['typing']['idle_ms_per_s'] for r in floor]), 2)} |")
    print()
    print(f"### Drag: {args.steps} motions, from the last motion to the note at its "
          "place on the X server (program only)")
    print()
    print("| notes | motions | drags | stopped short | median ms | max ms | CPU ms/motion |")
    print("|---:|---|---:|---:|---:|---:|---:|")
    for n in args.sizes:
        for mode, label in (("burst", "burst"), ("paced", f"{args.rate_ms:g} ms apart")):
            drags = [d for r in runs if r["n"] == n and r["kind"] == "program"
                     for d in r["drags"] if d["mode"] == mode]
            lat = [d["latency_ms"] for d in drags if not d["stuck"]]
            stuck = sum(1 for d in drags if d["stuck"])
            print(f"| {n} | {label} | {len(drags)} | {stuck} | {fmt(median(lat), 1)} "
                  f"| {fmt(max(lat) if lat else None, 1)} "
                  f"| {fmt(median([d['cpu_ms_per_motion'] for d in drags]), 3)} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default="build/bench")
    parser.add_argument("--sizes", default="1000")
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--keys", type=int, default=300)
    parser.add_argument("--key-delay-ms", type=float, default=5)
    parser.add_argument("--drags", type=int, default=6)
    parser.add_argument("--steps", type=int, default=50)
    parser.add_argument("--rate-ms", type=float, default=8)
    parser.add_argument("--timeout", type=float, default=300)
    parser.add_argument("--json")
    parser.add_argument("--quick", action="store_true",
                        help="one repetition at 100 notes, fewer keys and drags")
    args = parser.parse_args()
    if args.quick:
        args.sizes, args.reps, args.keys, args.drags = "100", 1, 100, 2
    args.sizes = [int(s) for s in args.sizes.split(",") if s]
    if not os.environ.get("DISPLAY"):
        sys.exit("input_bench.py: needs DISPLAY")
    build = os.path.abspath(args.build_dir)
    maker = os.path.join(build, "bench", "mokurenp_make_store")
    xconn = X()
    if not xconn.has_tray():
        # The program would stop at its box that it has no tray icon.
        sys.exit("input_bench.py: no system tray on the display")
    out = subprocess.run(["xdpyinfo"], capture_output=True, text=True, check=True).stdout
    width, height = map(int, re.search(r"dimensions:\s+(\d+)x(\d+)", out).groups())

    work_root = tempfile.mkdtemp(prefix="mokurenp-input-bench-")
    runs, failures = [], []
    try:
        for n in args.sizes:
            if n < 1:
                continue
            store = os.path.join(work_root, f"store-{n}")
            os.mkdir(store)
            subprocess.run([maker, store, str(n), "--screen", f"{width}x{height}"], check=True)
            for rep in range(args.reps):
                kinds = ("program", "floor") if rep % 2 == 0 else ("floor", "program")
                for kind in kinds:
                    try:
                        r = run_one(xconn, kind, build, store, n, args, work_root,
                                    (width, height))
                    except RunFailed as e:
                        failures.append(f"{kind} with {n}, repetition {rep}: {e}")
                        log(failures[-1])
                        continue
                    r["rep"] = rep
                    runs.append(r)
                    t = r["typing"]
                    line = (f"{kind} {n} #{rep}: {t['cpu_ms_per_key']:.3f} ms/key "
                            f"(ticks {t['ticks_ms_per_key']:.3f})")
                    if "drags" in r:
                        line += ", drags " + " ".join(
                            "stuck" if d["stuck"] else f"{d['latency_ms']:.0f}"
                            for d in r["drags"]) + " ms"
                    log(line)
    except KeyboardInterrupt:
        log("interrupted; the tables show what was measured")
    finally:
        shutil.rmtree(work_root, ignore_errors=True)
    print_tables(runs, args)
    if failures:
        print()
        for f in failures:
            print(f"- failed: {f}")
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump({"runs": runs, "failures": failures}, f, indent=1)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
