"""The mokurenp process as a user meets it: started in a notes folder, its
windows on the screen, the files it leaves behind."""

import os
import re
import signal
import subprocess

from xdesk import Failure, settled, wait_for, windows_of

PALETTE_TITLE = "コントロールパレット"
DELETE_CAPTION = "ウィンドウの削除"

# A note's frame: the border around everything, the colour of that border
# and of an open take-in area.
BORDER = 4
BORDER_GREY = (128, 128, 128)
AREA_GREY = (208, 208, 208)

READY = re.compile(r"mokurenp: ready, (\d+) notes")


class Program:
    """One run of the program. Every run is registered with the journey,
    which kills what is still alive at its end."""

    def __init__(self, journey, notes_dir, runtime_dir, env=None, label="mokurenp", wrapper=None):
        self.journey = journey
        # A command that runs the program (another user's identity, say).
        self.wrapper = wrapper or []
        self.notes_dir = notes_dir
        self.runtime_dir = runtime_dir
        self.extra_env = env or {}
        self.label = label
        self.proc = None
        self.stderr_path = None

    def start(self):
        env = dict(os.environ)
        env.update({
            "XDG_RUNTIME_DIR": str(self.runtime_dir),
            "MOKURENP_REPORT_READY": "1",
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
        })
        env.update(self.extra_env)
        self.stderr_path = self.journey.log_file(self.label + ".stderr")
        with open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen(self.wrapper + [self.journey.exe], cwd=str(self.notes_dir),
                                         env=env,
                                         stdin=subprocess.DEVNULL, stdout=err, stderr=err)
        self.journey.own(self.proc)
        return self

    @property
    def pid(self):
        return self.proc.pid

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", errors="replace")

    def wait_ready(self, timeout=None):
        """Waits for the line that tells start-up is complete; returns the
        number of notes it reports."""
        def ready():
            if self.proc.poll() is not None:
                raise Failure("%s exited with status %d before it was ready"
                              % (self.label, self.proc.returncode))
            m = READY.search(self.stderr())
            return m and int(m.group(1)) + 1
        return wait_for(ready, timeout or self.journey.timeout, "%s to be ready" % self.label) - 1

    def wait_exit(self, timeout=None, after="being told to"):
        timeout = timeout or self.journey.timeout
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            left = ", ".join("%s %dx%d" % (w.type or "untyped", w.w, w.h) for w in self.windows())
            raise Failure("%s did not exit within %.0f s after %s (its windows still on the "
                          "screen: %s)" % (self.label, timeout, after, left or "none"))

    def terminate(self, timeout=None):
        """Ends the program as a log-off does; returns its exit status."""
        self.proc.send_signal(signal.SIGTERM)
        return self.wait_exit(timeout, "SIGTERM")

    def alive(self):
        return self.proc.poll() is None

    # -- windows ------------------------------------------------------------

    def windows(self):
        return windows_of(self.pid)

    def palette(self):
        for w in self.windows():
            if w.name == PALETTE_TITLE:
                return w
        return None

    def notes(self):
        """The free notes: undecorated normal windows without a title."""
        return [w for w in self.windows() if w.type == "NORMAL" and w.name == ""]

    def dialogs(self):
        return [w for w in self.windows() if w.type == "DIALOG"]

    def menus(self):
        return [w for w in self.windows() if w.type in ("POPUP_MENU", "DROPDOWN_MENU", "MENU")]

    def settled_notes(self, count, what):
        """The free notes once exactly `count` of them are on the screen and
        none has moved for a moment, sorted by window id."""
        seen = {}

        def sample():
            notes = self.notes()
            if len(notes) != count:
                return None
            seen.update((n.wid, n) for n in notes)
            return tuple(sorted((n.wid, n.rect) for n in notes))
        # The windows of the settled sample itself: asking again could catch
        # a window that has just come or gone.
        return [seen[wid] for wid, _ in settled(sample, self.journey.timeout, what)]

    def note(self, wid):
        for n in self.notes():
            if n.wid == wid:
                return n
        return None

    def settled_note(self, wid, what, expect=None):
        """The note window `wid` once it stays put; with `expect`, once its
        rectangle is that."""
        seen = {}

        def sample():
            n = self.note(wid)
            if not n or (expect and n.rect != tuple(expect)):
                return None
            seen[n.rect] = n
            return n.rect
        return seen[settled(sample, self.journey.timeout, what)]


# ---------------------------------------------------------------------------
# The files in the notes folder

def read_settings(folder):
    path = os.path.join(folder, "settings.txt")
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    values = {}
    for line in text.split("\r\n"):
        if "=" in line:
            key, value = line.split("=", 1)
            values[key] = value
    return values


def settings_notes(settings):
    """The notes of a settings file as dicts of ints, in index order."""
    count = int(settings["TagCount"])
    notes = []
    for i in range(count):
        note = {}
        for key in ("x", "y", "w", "h", "clipPanelHeight", "show", "open", "parent",
                    "stayOnTop"):
            full = "Tag%d.%s" % (i, key)
            if full not in settings:
                raise Failure("settings.txt lacks %s" % full)
            note[key] = int(settings[full])
        notes.append(note)
    return notes


def read_text(folder, index):
    path = os.path.join(folder, "Tag%d.txt" % index)
    with open(path, "rb") as f:
        return f.read().decode("utf-8")


def write_store(folder, palette, notes, texts, show_palette=True):
    """A notes folder as an earlier run would have left it: `notes` are dicts
    of settings values, `texts` the notes' texts; `palette` is the palette's
    place, or its place and outer size."""
    lines = ["CtrlPanelX=%d" % palette[0], "CtrlPanelY=%d" % palette[1]]
    if len(palette) == 4:
        lines += ["CtrlPanelW=%d" % palette[2], "CtrlPanelH=%d" % palette[3]]
    lines += ["CtrlPanelShow=%d" % show_palette, "TagCount=%d" % len(notes)]
    for i, note in enumerate(notes):
        for key, value in note.items():
            lines.append("Tag%d.%s=%d" % (i, key, value))
    with open(os.path.join(folder, "settings.txt"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("utf-8"))
    for i, text in enumerate(texts):
        with open(os.path.join(folder, "Tag%d.txt" % i), "wb") as f:
            f.write(text.replace("\n", "\r\n").encode("utf-8"))


def wait_file_text(folder, predicate, timeout, what):
    """Waits until some Tag<i>.txt holds a text for which `predicate` is
    true; returns the index."""
    def find():
        for name in sorted(os.listdir(folder)):
            m = re.fullmatch(r"Tag(\d+)\.txt", name)
            if not m:
                continue
            try:
                text = read_text(folder, int(m.group(1)))
            except (OSError, UnicodeDecodeError):
                continue
            if predicate(text):
                return int(m.group(1)) + 1
        return None
    return wait_for(find, timeout, what) - 1


def stop_quietly(proc):
    """Kills a process of ours that is still running, and reaps it."""
    if proc.poll() is None:
        try:
            proc.kill()
        except ProcessLookupError:
            pass
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        pass

