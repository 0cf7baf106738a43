"""The X server as a user's hands and eyes: real pointer and keyboard input
through xdotool, window places and titles from xwininfo and xprop, pixels
from a screenshot. Nothing here knows the program's insides."""

import ctypes
import ctypes.util
import os
import re
import subprocess
import time

# Polling interval for every wait.
POLL = 0.05


class Failure(AssertionError):
    """A check of a journey that did not hold."""


def run(cmd, env=None, timeout=20, check=True, data=None):
    """Runs a command, returns its stdout as text."""
    proc = subprocess.run(cmd, env=env, input=data, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout)
    if check and proc.returncode != 0:
        raise Failure("%s failed (%d): %s" % (" ".join(cmd), proc.returncode,
                                               proc.stderr.decode(errors="replace").strip()))
    return proc.stdout.decode("utf-8", errors="replace")


def wait_for(condition, timeout, what):
    """Polls `condition` until it returns something true, and returns that.
    Fails with `what` in the message when `timeout` seconds pass first."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(POLL)


def settled(sample, timeout, what, still=3):
    """Polls `sample` until it returns the same true value `still` times in a
    row (the window manager and the program have stopped moving things)."""
    state = {"last": None, "same": 0}

    def check():
        now = sample()
        if now and now == state["last"]:
            state["same"] += 1
        else:
            state["same"] = 0
        state["last"] = now
        return now if state["same"] >= still - 1 else None

    return wait_for(check, timeout, what)


class Window:
    """A top-level window as the X server shows it: the client area's place
    on the screen, its size, title and window type."""

    def __init__(self, wid, x, y, w, h, name, wtype):
        self.wid, self.x, self.y, self.w, self.h = wid, x, y, w, h
        self.name, self.type = name, wtype

    @property
    def rect(self):
        return (self.x, self.y, self.w, self.h)

    @property
    def centre(self):
        return (self.x + self.w // 2, self.y + self.h // 2)

    def __repr__(self):
        return "Window(0x%x %dx%d+%d+%d %r %s)" % (self.wid, self.w, self.h, self.x, self.y,
                                                   self.name, self.type)


def _utf8_env():
    env = dict(os.environ)
    env["LC_ALL"] = "C.UTF-8"
    return env


def window_info(wid, owner=None):
    """The window's place, title and type, or None once it is gone or
    unmapped. `owner` (the process) tells apart windows of different
    clients that were given the same id."""
    geometry = subprocess.run(["xwininfo", "-id", str(wid)], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=_utf8_env(), timeout=20)
    if geometry.returncode != 0:
        return None
    text = geometry.stdout.decode("utf-8", errors="replace")
    fields = {}
    for key, pattern in (("x", r"Absolute upper-left X:\s+(-?\d+)"),
                         ("y", r"Absolute upper-left Y:\s+(-?\d+)"),
                         ("w", r"Width:\s+(\d+)"), ("h", r"Height:\s+(\d+)")):
        m = re.search(pattern, text)
        if not m:
            return None
        fields[key] = int(m.group(1))
    if "IsViewable" not in text:
        return None
    name, wtype = _title_and_type(wid, owner)
    return Window(wid, fields["x"], fields["y"], fields["w"], fields["h"], name, wtype)


# A mapped window's title and type stay as they were set before it was
# mapped; asking once per window keeps polling cheap.
_titles = {}


def _title_and_type(wid, owner):
    key = (owner, wid)
    if owner is None or key not in _titles:
        props = subprocess.run(["xprop", "-id", str(wid), "_NET_WM_NAME", "_NET_WM_WINDOW_TYPE"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               env=_utf8_env(), timeout=20)
        text = props.stdout.decode("utf-8", errors="replace")
        m = re.search(r'_NET_WM_NAME\(UTF8_STRING\) = "(.*)"', text)
        name = m.group(1) if m else ""
        m = re.search(r"_NET_WM_WINDOW_TYPE\(ATOM\) = _NET_WM_WINDOW_TYPE_(\w+)", text)
        _titles[key] = (name, m.group(1) if m else "")
    return _titles[key]


def windows_of(pid):
    """Every viewable top-level window that the process `pid` owns."""
    proc = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20)
    found = []
    for line in proc.stdout.decode().split():
        info = window_info(int(line), pid)
        if info:
            found.append(info)
    return found


def any_window_of(pid):
    """Whether the process `pid` owns some top-level window, on the screen
    or not yet (one it has made but the window manager has not mapped)."""
    proc = subprocess.run(["xdotool", "search", "--pid", str(pid)],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20)
    return bool(proc.stdout.split())


def screen_size():
    text = run(["xwininfo", "-root"])
    w = int(re.search(r"Width:\s+(\d+)", text).group(1))
    h = int(re.search(r"Height:\s+(\d+)", text).group(1))
    return w, h


def tray_host_present():
    """Whether some program owns the system tray selection of the screen."""
    path = ctypes.util.find_library("X11") or "libX11.so.6"
    x11 = ctypes.CDLL(path)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise Failure("cannot open the X display %r" % os.environ.get("DISPLAY"))
    try:
        atom = x11.XInternAtom(display, b"_NET_SYSTEM_TRAY_S%d" % x11.XDefaultScreen(display), 0)
        return x11.XGetSelectionOwner(display, atom) != 0
    finally:
        x11.XCloseDisplay(display)


def tray_icon_of(app_name):
    """The centre of the tray icon named `app_name` inside trayer's panel,
    or None."""
    tree = run(["xwininfo", "-root", "-tree"], env=_utf8_env())
    in_panel = False
    for line in tree.splitlines():
        if '("panel" "trayer")' in line:
            in_panel = True
        elif in_panel and ('"%s":' % app_name) in line:
            m = re.search(r"(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", line)
            if m:
                w, h, x, y = map(int, m.groups())
                return (x + w // 2, y + h // 2)
    return None


# ---------------------------------------------------------------------------
# Input

def focused_window():
    """The window that has the keyboard focus."""
    try:
        return int(run(["xdotool", "getwindowfocus"]).strip())
    except (Failure, ValueError):
        return None


def pointer():
    text = run(["xdotool", "getmouselocation"])
    m = re.search(r"x:(-?\d+) y:(-?\d+)", text)
    return (int(m.group(1)), int(m.group(2)))


def move_pointer(at):
    run(["xdotool", "mousemove", str(at[0]), str(at[1])])
    wait_for(lambda: pointer() == tuple(at), 10, "the pointer to reach %s" % (at,))


class Hands:
    """Real pointer and keyboard input. The pointer comes in from a resting
    place outside every window (a widget that opened under a still pointer
    has not seen it enter) and lets the window under it see it arrive before
    any press."""

    def __init__(self, rest):
        self.rest = rest

    def bring_pointer(self, at):
        move_pointer(self.rest)
        move_pointer(at)
        time.sleep(0.1)

    def click(self, at, button=1):
        self.bring_pointer(at)
        run(["xdotool", "mousedown", str(button)])
        time.sleep(0.05)
        run(["xdotool", "mouseup", str(button)])

    def drag(self, start, end, steps=15):
        self.bring_pointer(start)
        run(["xdotool", "mousedown", "1"])
        time.sleep(0.1)
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            run(["xdotool", "mousemove", str(x), str(y)])
            time.sleep(0.03)
        wait_for(lambda: pointer() == tuple(end), 10, "the pointer to reach %s" % (end,))
        # The note follows the last motion before it sees the release.
        time.sleep(0.1)
        run(["xdotool", "mouseup", "1"])

    def type(self, text):
        run(["xdotool", "type", "--delay", "30", text], timeout=60)

    def key(self, *keys):
        for k in keys:
            run(["xdotool", "key", k])
            time.sleep(0.05)


# ---------------------------------------------------------------------------
# Pixels

class Screenshot:
    """The whole screen's pixels, read from a PPM that ImageMagick wrote."""

    def __init__(self, path=None):
        data = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                              check=True).stdout
        header, self.width, self.height, self.pixels = self._parse(data)
        if path:
            run(["convert", "ppm:-", str(path)], data=data, timeout=60)

    @staticmethod
    def _parse(data):
        # "P6 <w> <h> <max>" then one whitespace byte, then RGB triples.
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        pos += 1
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise Failure("unexpected screenshot format %r" % fields[:4])
        return fields[0], int(fields[1]), int(fields[2]), data[pos:]

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise Failure("pixel (%d, %d) is off the screen" % (x, y))
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])


def save_screenshot(path):
    """A picture of the screen for the logs; never fails the journey itself."""
    subprocess.run(["import", "-silent", "-window", "root", str(path)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
