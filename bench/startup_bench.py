#!/usr/bin/env python3
"""Start-up, memory and exit of mokurenp against the toolkit's floors, the
window manager's limit and, with --peers, another note program.

Kinds of run, all on the same display, for every store size and repetition,
in an order that rotates by one kind from each repetition to the next:

  program  the program on a generated store of N notes
  floor    the text floor: mokurenp_floor N, N bare frames each with a rich
           text control holding a note's text, and a tree of N items
  painted  the painted floor: mokurenp_floor N --painted, each frame with one
           self-drawn window instead of the text control
  trivial  the limit: mokurenp_trivial N, N undecorated windows through Xlib
           and the window manager alone
  xpad     with --peers: Debian's xpad on N pads written in its own format in
           a HOME of the run's own; it prints no ready line, and counts as
           ready once all N pads are viewable on the X server (not painted)

Per run:

  start   from fork/exec to the ready line on stderr: the program, the floors
          and the trivial client print it once every window they show is
          mapped and drawn; for xpad, to the moment all its pads are viewable
  peak    VmHWM of /proc/PID/status, read right after ready
  rss     VmRSS at the same moment
  change  then every note changes: the program's every text file gets a new
          text written from outside (the program watches its folder and takes
          in what another program wrote there), and every shown undecorated
          top-level window of the process is moved by --move DX,DY through
          the X server, as the window manager moves a window
          (mokurenp_xmove, which waits until the server has every window at
          its new place). The floors, the trivial client and xpad get the
          same moves. Then the harness waits until the process is idle
  exit    from SIGTERM to the end of the process; the floors and the trivial
          client have nothing to save
  check   on disk once the process has ended: the program's store lists every
          note with its new text and its new place (a note moves with the
          top-level window that holds it, when that is shown), its size,
          nesting and visibility as before; xpad's pads are at their new
          places. A run where a change is missing, or where fewer windows
          moved than the process shows, FAILED: it is reported, its figures
          do not count, and the harness ends with a non-zero status

Stores (--variants):

  free    all notes free and shown
  mixed   every third note nested in the free note before it, every tenth
          hidden
  chain   note 0 free, every other note in the open take-in area of the note
          before it; the other kinds have no nesting, their N windows are for
          reference
  hidden  all notes free, all but every tenth hidden; the other kinds have as
          many windows as notes show (N/10, rounded up), and the program also
          runs on the free store of those shown notes alone ("shown"), right
          next to the hidden store, for the ratio hidden / shown alone
  sparse  as hidden, with only every hundredth note shown

Every process runs with its own empty XDG_RUNTIME_DIR, the program in a fresh
copy of its store. Needs an X display (DISPLAY) with a system tray, else the
program stops at its "no tray icon" box. Python 3 standard library only.

--fail-on-purpose spoils the program's runs so that the check must fail
them (tests/bench_self_check.py runs it): "skip" leaves the last note's text
unchanged while still expecting the new one, "kill" ends the program with
SIGKILL right after the changes, before it could save them.

Prints Markdown tables; --json keeps every run.
"""

import argparse
import json
import os
import re
import secrets
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

READY = {
    "program": re.compile(rb"^mokurenp: ready, (\d+) notes$", re.M),
    "floor": re.compile(rb"^floor: ready, (\d+) frames$", re.M),
    "trivial": re.compile(rb"^trivial: ready, (\d+) windows$", re.M),
}
READY["shown"] = READY["program"]
READY["painted"] = READY["floor"]

# The kinds in the order of the tables' columns; "shown" is the program on
# the shown notes of a hidden store alone.
KINDS = ("program", "floor", "painted", "trivial", "xpad")
PROGRAM_KINDS = ("program", "shown")
LABELS = {"program": "program", "floor": "text floor", "painted": "painted floor",
          "trivial": "trivial client", "xpad": "xpad"}
VARIANTS = ("free", "mixed", "chain", "hidden", "sparse")
# The stores of which only every k-th note shows, with their k.
SHOWN_EVERY = {"hidden": 10, "sparse": 100}
# Where the generated stores and the other kinds put their windows.
GRID_STEP = (37, 23)
WINDOW_SIZE = (200, 150)


class RunFailed(Exception):
    pass


class ExitTimedOut(RunFailed):
    pass


class ReadyTimedOut(RunFailed):
    pass


class Interrupted(Exception):
    """A signal to stop; the tables show what was measured until then."""


def log(message):
    print(f"[bench] {message}", file=sys.stderr, flush=True)


def proc_status(pid):
    """VmHWM and VmRSS in KiB."""
    values = {}
    with open(f"/proc/{pid}/status", encoding="ascii", errors="replace") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmHWM", "VmRSS"):
                values[key] = int(rest.split()[0])
    if "VmHWM" not in values or "VmRSS" not in values:
        raise RunFailed(f"no VmHWM/VmRSS for pid {pid}")
    return values["VmHWM"], values["VmRSS"]


def cpu_seconds(pid):
    """User and system time of a live process so far."""
    with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as f:
        fields = f.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wait_idle(pid, deadline, quiet=0.1, step=0.02):
    """Until the process has used no CPU for `quiet` seconds (it has handled
    what came to it), or the deadline."""
    last, since = None, time.monotonic()
    while time.monotonic() < deadline:
        try:
            now = cpu_seconds(pid)
        except OSError:
            return
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return
        time.sleep(step)


class Child:
    """One measured process: stderr on a pipe, its end seen through a pidfd."""

    def __init__(self, argv, cwd, env):
        self.t_start = time.monotonic()
        self.proc = subprocess.Popen(
            argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            start_new_session=True)
        self.err_fd = self.proc.stderr.fileno()
        os.set_blocking(self.err_fd, False)
        self.pidfd = os.pidfd_open(self.proc.pid)
        self.stderr = bytearray()
        self.err_open = True

    def _drain(self):
        while self.err_open:
            try:
                chunk = os.read(self.err_fd, 65536)
            except BlockingIOError:
                return
            if not chunk:
                self.err_open = False
                return
            self.stderr += chunk

    def _ended_early(self):
        return RunFailed(f"ended with status {self.proc.wait()} after "
                         f"{time.monotonic() - self.t_start:.0f} s, before it was ready")

    def wait_for(self, pattern, deadline):
        """Time at which `pattern` appeared on stderr, and its match."""
        poller = select.poll()
        poller.register(self.err_fd, select.POLLIN)
        poller.register(self.pidfd, select.POLLIN)
        while True:
            match = pattern.search(self.stderr)
            if match:
                return time.monotonic(), match
            left = deadline - time.monotonic()
            if left <= 0:
                raise ReadyTimedOut("no ready line before the time-out")
            events = poller.poll(left * 1000)
            for fd, _ in events:
                if fd == self.err_fd:
                    self._drain()
                    if not self.err_open:
                        poller.unregister(self.err_fd)
                elif fd == self.pidfd:
                    self._drain()
                    match = pattern.search(self.stderr)
                    if match:
                        return time.monotonic(), match
                    raise self._ended_early()

    def wait_viewable(self, count_windows, n, deadline, step=0.02):
        """Time at which `count_windows()` first answered `n` or more."""
        while True:
            if count_windows() >= n:
                return time.monotonic()
            self._drain()
            if self.proc.poll() is not None:
                raise self._ended_early()
            if time.monotonic() > deadline:
                raise ReadyTimedOut("not all windows viewable before the time-out")
            time.sleep(step)

    def end_and_wait(self, deadline, sig=signal.SIGTERM):
        """Seconds from the signal to the end of the process, and its status."""
        t_term = time.monotonic()
        os.kill(self.proc.pid, sig)
        poller = select.poll()
        poller.register(self.pidfd, select.POLLIN)
        if self.err_open:
            poller.register(self.err_fd, select.POLLIN)
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise ExitTimedOut(f"did not end before the time-out after signal {sig}")
            events = poller.poll(left * 1000)
            t_now = time.monotonic()
            done = False
            for fd, _ in events:
                if fd == self.pidfd:
                    done = True
                elif fd == self.err_fd:
                    self._drain()
                    if not self.err_open:
                        poller.unregister(self.err_fd)
            if done:
                status = self.proc.wait()
                self._drain()
                return t_now - t_term, status

    def kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()

    def close(self):
        self.kill()
        os.close(self.pidfd)
        self.proc.stderr.close()


# ---------------------------------------------------------------------------
# The changes of every note, and the check on disk.

def grid_place(i, screen):
    """Where window i of N stands: the generated free stores' grid."""
    columns = max(1, (screen[0] - WINDOW_SIZE[0]) // GRID_STEP[0])
    rows = max(1, (screen[1] - WINDOW_SIZE[1]) // GRID_STEP[1])
    return (i % columns) * GRID_STEP[0], ((i // columns) % rows) * GRID_STEP[1]


def unescape(text):
    out, k = [], 0
    while k < len(text):
        c = text[k]
        if c == "\\" and k + 1 < len(text):
            out.append({"n": "\n", "r": "\r", "t": "\t", "\\": "\\"}.get(text[k + 1], text[k + 1]))
            k += 2
        else:
            out.append(c)
            k += 1
    return "".join(out)


def list_store(maker, folder):
    """Every note of the folder as the program reads it, in the store's
    order: dicts of uid, x, y, w, h, parent (an index), show, open, text."""
    out = subprocess.run([maker, "--list", folder], capture_output=True, check=True,
                         timeout=600).stdout.decode("utf-8", "replace")
    notes = []
    for line in out.splitlines():
        f = line.split(" ", 8)
        if len(f) != 9:
            raise RunFailed(f"cannot read the listing line {line!r}")
        notes.append({"uid": f[0], "x": int(f[1]), "y": int(f[2]), "w": int(f[3]),
                      "h": int(f[4]), "parent": int(f[5]), "show": f[6] == "1",
                      "open": f[7] == "1", "text": unescape(f[8])})
    return notes


def on_screen(notes, i):
    """Whether note i moves with its top-level window: the free note that
    holds it (or it itself) is shown."""
    seen = set()
    while notes[i]["parent"] >= 0 and i not in seen:
        seen.add(i)
        i = notes[i]["parent"]
    return notes[i]["show"]


def write_text(folder, index, text, scratch):
    """A new text for the note of Tag<index>.txt, as another program writes
    one: in the program's own form (UTF-8, CR LF), renamed into place."""
    temp = os.path.join(scratch, f"Tag{index}.txt.new")
    with open(temp, "wb") as f:
        f.write(text.replace("\n", "\r\n").encode("utf-8"))
    os.replace(temp, os.path.join(folder, f"Tag{index}.txt"))


def check_store(before, after, new_texts, move):
    """What of the changes is not on disk: one line per note that is not as
    changed, at most a few, and how many such notes there are."""
    problems = []
    uid_after = {r["uid"]: r for r in after}
    parent_uid = lambda notes, r: notes[r["parent"]]["uid"] if 0 <= r["parent"] < len(notes) else None
    bad = 0
    for i, b in enumerate(before):
        a = uid_after.get(b["uid"])
        wrong = []
        if a is None:
            wrong.append("is not in the store")
        else:
            want = ((b["x"] + move[0], b["y"] + move[1]) if on_screen(before, i)
                    else (b["x"], b["y"]))
            if (a["x"], a["y"]) != want:
                wrong.append(f"is at {a['x']},{a['y']}, not at its new place {want[0]},{want[1]}")
            if (a["w"], a["h"]) != (b["w"], b["h"]):
                wrong.append(f"is {a['w']}x{a['h']}, not {b['w']}x{b['h']}")
            if parent_uid(after, a) != parent_uid(before, b):
                wrong.append("is not nested as it was")
            if (a["show"], a["open"]) != (b["show"], b["open"]):
                wrong.append("is not shown or open as it was")
            if a["text"] != new_texts[b["uid"]]:
                wrong.append("has " + ("its old text" if a["text"] == b["text"] else
                                       "another text") + ", not the new one")
        if wrong:
            bad += 1
            if len(problems) < 5:
                problems.append(f"note {i} ({b['uid'][:8]}) " + ", ".join(wrong))
    if len(after) != len(before):
        bad += 1
        problems.append(f"the store lists {len(after)} notes, not {len(before)}")
    return bad, problems


def make_xpad_home(home, n, screen):
    """N pads in xpad's own format (~/.config/xpad: an info file and a
    content file each), 200x150 on the grid of the other kinds; the places."""
    folder = os.path.join(home, ".config", "xpad")
    os.makedirs(folder, mode=0o700)
    places = {}
    for i in range(n):
        x, y = grid_place(i, screen)
        name = f"bench{i:05d}"
        with open(os.path.join(folder, f"info-{name}"), "w", encoding="utf-8") as f:
            f.write(f"width {WINDOW_SIZE[0]}\nheight {WINDOW_SIZE[1]}\nx {x}\ny {y}\n"
                    "follow_font 1\nfollow_color 1\nsticky 0\nhidden 0\n"
                    f"content content-{name}\n")
        with open(os.path.join(folder, f"content-{name}"), "w", encoding="utf-8") as f:
            f.write(f"{i} メモ: 買い物\n牛乳とパン、卵を忘れずに\ncall back at 15:00 (ext. 1234)")
        places[f"info-{name}"] = (x, y)
    return folder, places


def xpad_places(folder):
    places = {}
    for name in os.listdir(folder):
        if not name.startswith("info-"):
            continue
        values = {}
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            for line in f:
                key, _, value = line.strip().partition(" ")
                values[key] = value
        try:
            places[name] = (int(values["x"]), int(values["y"]))
        except (KeyError, ValueError):
            places[name] = None
    return places


def check_xpad(before, after, move):
    bad, problems = 0, []
    for name, (x, y) in sorted(before.items()):
        got = after.get(name)
        if got != (x + move[0], y + move[1]):
            bad += 1
            if len(problems) < 5:
                problems.append(f"pad {name} is at {got}, not at {x + move[0]},{y + move[1]}")
    return bad, problems


class Tools:
    """The binaries and settings every run needs."""

    def __init__(self, build, screen, move, timeout, work_root, spoil):
        self.program = os.path.join(build, "mokurenp")
        self.floor = os.path.join(build, "bench", "mokurenp_floor")
        self.trivial = os.path.join(build, "bench", "mokurenp_trivial")
        self.xmove = os.path.join(build, "bench", "mokurenp_xmove")
        self.maker = os.path.join(build, "bench", "mokurenp_make_store")
        self.xpad = shutil.which("xpad")
        self.screen = screen
        self.move = move
        self.timeout = timeout
        self.work_root = work_root
        self.spoil = spoil

    def argv(self, kind, count):
        return {"program": [self.program], "shown": [self.program],
                "floor": [self.floor, str(count)],
                "painted": [self.floor, str(count), "--painted"],
                "trivial": [self.trivial, str(count)],
                # -N: no new pad when there are none.
                "xpad": [self.xpad or "xpad", "-N"]}[kind]

    def count_windows(self, pid):
        out = subprocess.run([self.xmove, "--count", str(pid)], capture_output=True, text=True,
                             timeout=60)
        return int(out.stdout.strip() or 0) if out.returncode == 0 else 0

    def move_windows(self, pid, deadline):
        """Every shown undecorated top-level window of the process moved;
        their number and the seconds it took."""
        t0 = time.monotonic()
        out = subprocess.run(
            [self.xmove, str(pid), str(self.move[0]), str(self.move[1]),
             # A window that never gets there (a window manager that keeps
             # it elsewhere) fails the run after ten minutes at most.
             f"{max(1.0, min(600.0, deadline - time.monotonic())):.0f}"],
            capture_output=True, text=True)
        if out.returncode != 0:
            raise RunFailed(f"the moves did not arrive: {out.stderr.strip()}")
        return sum(1 for line in out.stdout.splitlines() if not line.startswith("moved")), \
            time.monotonic() - t0


def show_start(run):
    if run["start_s"] is None:
        return f"timeout (> {run['timeout_s']:.0f} s)"
    return f"{run['start_s']:.3f}s"


def run_one(kind, store, expect, tools):
    """One measured run: started, ready, changed, ended, checked.

    `store` is the program's (copied for the run) or None. A run that never
    gets ready is returned with start_s None and the CPU time and memory it
    had used by the time-out."""
    is_program = kind in PROGRAM_KINDS
    run_dir = tempfile.mkdtemp(prefix=f"{kind}-", dir=tools.work_root)
    cwd = os.path.join(run_dir, "store")
    runtime = os.path.join(run_dir, "runtime")
    if store:
        shutil.copytree(store, cwd)
    else:
        os.mkdir(cwd)
    os.mkdir(runtime, 0o700)
    env = dict(os.environ)
    env.update({
        "XDG_RUNTIME_DIR": runtime,
        "MOKURENP_REPORT_READY": "1",
        "GDK_BACKEND": "x11",
        "NO_AT_BRIDGE": "1",
    })
    xpad_folder = xpad_before = None
    if kind == "xpad":
        home = os.path.join(run_dir, "home")
        xpad_folder, xpad_before = make_xpad_home(home, expect, tools.screen)
        env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache")})
    # The notes as the run starts with them: each must end at its stored
    # place moved by the offset, with its new text.
    before = list_store(tools.maker, cwd) if is_program else None
    deadline = time.monotonic() + tools.timeout
    child = Child(tools.argv(kind, expect), cwd, env)
    result = None
    try:
        try:
            if kind == "xpad":
                t_ready = child.wait_viewable(lambda: tools.count_windows(child.proc.pid),
                                              expect, deadline)
                reported = expect
            else:
                t_ready, match = child.wait_for(READY[kind], deadline)
                reported = int(match.group(1))
        except ReadyTimedOut as e:
            # How far it got: what it had used by then.
            try:
                cpu = cpu_seconds(child.proc.pid)
                peak, rss = proc_status(child.proc.pid)
            except (OSError, RunFailed):
                cpu = peak = rss = None
            return {
                "kind": kind, "n": expect, "start_s": None, "timeout_s": tools.timeout,
                "cpu_s": cpu, "peak_kib": peak, "rss_kib": rss, "exit_s": None,
                "error": f"{kind} with {expect}: {e} ({tools.timeout:.0f} s)",
            }
        peak, rss = proc_status(child.proc.pid)
        if reported != expect:
            raise RunFailed(f"ready with {reported} instead of {expect}")
        result = {
            "kind": kind, "n": expect, "start_s": t_ready - child.t_start,
            "peak_kib": peak, "rss_kib": rss, "exit_s": None,
        }

        # Every note changes.
        new_texts, windows = {}, expect
        killing = is_program and tools.spoil == "kill"
        if is_program:
            token = secrets.token_hex(4)
            for i, r in enumerate(before):
                new_texts[r["uid"]] = f"{i} 変更 {token}\nchanged by the benchmark\n{r['uid'][:8]}"
            windows = sum(1 for r in before if r["parent"] < 0 and r["show"])
        texts = [(i, new_texts[r["uid"]]) for i, r in enumerate(before or [])]
        if is_program and tools.spoil == "skip" and texts:
            # Spoilt on purpose: the last note keeps its text.
            texts.pop()
        if not killing:
            for i, text in texts:
                write_text(cwd, i, text, run_dir)
        moved, result["move_s"] = tools.move_windows(child.proc.pid, deadline)
        result["moved"] = moved
        if moved != windows:
            raise RunFailed(f"moved {moved} windows, but it shows {windows}")
        if killing:
            # Spoilt on purpose: the texts arrive, and the program ends before
            # it has seen them or saved the moves.
            for i, text in texts:
                write_text(cwd, i, text, run_dir)
            child.end_and_wait(deadline, signal.SIGKILL)
        else:
            wait_idle(child.proc.pid, min(deadline, time.monotonic() + 30))
            try:
                exit_s, status = child.end_and_wait(deadline)
            except ExitTimedOut as e:
                # Start-up and memory stand; the exit is shown as timed out.
                result["error"] = f"{kind} with {expect}: {e}"
                return result
            result["exit_s"] = exit_s
            # xpad may end by the signal itself (it saves as it goes, and its
            # pads are checked on disk below).
            if status != 0 and not (kind == "xpad" and status == -signal.SIGTERM):
                raise RunFailed(f"ended with status {status}")

        # Every change on disk.
        if is_program:
            bad, problems = check_store(before, list_store(tools.maker, cwd), new_texts,
                                        tools.move)
        elif kind == "xpad":
            bad, problems = check_xpad(xpad_before, xpad_places(xpad_folder), tools.move)
        else:
            bad, problems = 0, []
        if bad:
            raise RunFailed(f"{bad} of {expect} notes are not as changed on disk after the end: "
                            + "; ".join(problems))
        return result
    except RunFailed as e:
        # What it had shown by then, for the record; the run does not count.
        got = (f" (it was ready after {result['start_s']:.3f} s at a peak of "
               f"{mib(result['peak_kib']):.1f} MiB)" if result else "")
        tail = child.stderr.decode("utf-8", "replace")[-2000:]
        raise RunFailed(f"{kind} with {expect}: {e}{got}\n--- its stderr (end) ---\n{tail}") \
            from None
    finally:
        child.close()
        shutil.rmtree(run_dir, ignore_errors=True)


def screen_size():
    try:
        out = subprocess.run(["xdpyinfo"], capture_output=True, text=True, timeout=10,
                             check=True).stdout
        m = re.search(r"dimensions:\s+(\d+)x(\d+) pixels", out)
        if m:
            return int(m.group(1)), int(m.group(2))
    except (OSError, subprocess.SubprocessError):
        pass
    return 1920, 1080


# ---------------------------------------------------------------------------
# Tables.

def median(values):
    return statistics.median(values) if values else None


def fmt(value, digits):
    if isinstance(value, str):
        return value
    return "—" if value is None else f"{value:.{digits}f}"


def exit_median(runs):
    """Median exit time; "timeout" when any of the runs did not end in time."""
    if any(r["exit_s"] is None for r in runs):
        return "timeout"
    return median([r["exit_s"] for r in runs])


def mib(kib):
    return None if kib is None else kib / 1024


def shown_count(n, variant):
    """How many notes of the store of `n` show: all, or every k-th from 0."""
    k = SHOWN_EVERY.get(variant, 1)
    return (n + k - 1) // k


def is_ready(run):
    return run["start_s"] is not None


def late_start(runs):
    """"timeout (> T s)" when any of the runs never got ready, else None."""
    late = [r["timeout_s"] for r in runs if not is_ready(r)]
    return f"timeout (> {min(late):.0f} s)" if late else None


def groups_of(runs):
    """The runs of each (variant, n, rep), by kind."""
    by_key = {}
    for r in runs:
        by_key.setdefault((r["variant"], r["n"], r["rep"]), {})[r["kind"]] = r
    return [{"variant": k[0], "n": k[1], "rep": k[2], **v} for k, v in by_key.items()]


def kinds_in(runs):
    present = {r["kind"] for r in runs}
    return [k for k in KINDS if k in present]


def summarize(runs, sizes, variants):
    """A row per (n, variant): per kind the medians, and the program's ratios
    to each other kind, each the median of the per-repetition ratios."""
    kinds = kinds_in(runs)
    groups = groups_of(runs)
    rows = []
    peak0 = {}
    for n in sizes:
        for variant in variants:
            gs = [g for g in groups if g["variant"] == variant and g["n"] == n]
            if not gs:
                continue
            row = {"variant": variant, "n": n, "reps": len(gs), "kinds": {}}
            for kind in kinds:
                of_kind = [g[kind] for g in gs if kind in g]
                if not of_kind:
                    continue
                ready = [r for r in of_kind if is_ready(r)]
                row["kinds"][kind] = {
                    "start": late_start(of_kind) or median([r["start_s"] for r in ready]),
                    "exit": exit_median(ready) if ready else None,
                    "peak": median([r["peak_kib"] for r in ready]),
                    "rss": median([r["rss_kib"] for r in ready]),
                    "late": late_start(of_kind) is not None,
                }
            for kind in kinds:
                if kind == "program" or kind not in row["kinds"]:
                    continue
                both = [g for g in gs if "program" in g and kind in g
                        and is_ready(g["program"]) and is_ready(g[kind])]
                late = row["kinds"].get("program", {}).get("late") or row["kinds"][kind]["late"]
                row["kinds"][kind]["ratio"] = {
                    "start": None if late else median(
                        [g["program"]["start_s"] / g[kind]["start_s"] for g in both
                         if g[kind]["start_s"] > 0]),
                    "exit": median([g["program"]["exit_s"] / g[kind]["exit_s"] for g in both
                                    if g["program"]["exit_s"] and g[kind]["exit_s"]]),
                    "peak": median([g["program"]["peak_kib"] / g[kind]["peak_kib"]
                                    for g in both]),
                }
            if n == 0:
                peak0[variant] = {k: v["peak"] for k, v in row["kinds"].items()}
            rows.append(row)
    for row in rows:
        base = peak0.get(row["variant"]) or next(iter(peak0.values()), None)
        for kind, v in row["kinds"].items():
            v["per_note"] = None
            if not base or row["n"] == 0 or base.get(kind) is None or v["peak"] is None:
                continue
            # The other kinds have a window for each shown note only.
            if kind != "program" and row["variant"] in SHOWN_EVERY:
                continue
            v["per_note"] = (v["peak"] - base[kind]) / row["n"]
        prog = row["kinds"].get("program", {}).get("per_note")
        for kind, v in row["kinds"].items():
            if kind != "program" and "ratio" in v:
                v["ratio"]["per_note"] = (prog / v["per_note"] if prog is not None
                                          and (v["per_note"] or 0) > 0 else None)
    return rows


def hidden_rows(runs, sizes):
    """The hidden store of N against the free store of its shown notes alone."""
    rows = []
    groups = groups_of(runs)
    for variant, n in ((v, n) for v in SHOWN_EVERY for n in sizes):
        gs = [g for g in groups if g["variant"] == variant and g["n"] == n
              and "program" in g and "shown" in g]
        if not gs:
            continue
        hidden = [g["program"] for g in gs if is_ready(g["program"])]
        shown = [g["shown"] for g in gs if is_ready(g["shown"])]
        both = [g for g in gs if is_ready(g["program"]) and is_ready(g["shown"])]
        row = {
            "variant": variant, "n": n, "shown_n": shown_count(n, variant), "reps": len(gs),
            "ready_hidden": median([r["start_s"] for r in hidden]),
            "ready_shown": median([r["start_s"] for r in shown]),
            "ready_ratio": median([g["program"]["start_s"] / g["shown"]["start_s"]
                                   for g in both]),
            "exit_hidden": exit_median(hidden),
            "exit_shown": exit_median(shown),
            "exit_ratio": median([g["program"]["exit_s"] / g["shown"]["exit_s"] for g in both
                                  if g["program"]["exit_s"] and g["shown"]["exit_s"]]),
        }
        late = late_start([g["program"] for g in gs])
        if late:
            row["ready_hidden"], row["ready_ratio"] = late, None
            if row["ready_shown"]:
                # At least this much: the time-out over the shown ones' time.
                timeout = min(g["program"]["timeout_s"] for g in gs
                              if not is_ready(g["program"]))
                row["ready_ratio"] = f"> {timeout / row['ready_shown']:.0f}"
        rows.append(row)
    return rows


def store_name(row):
    if row["n"] == 0:
        return "empty"
    if row["variant"] == "chain":
        return "chain (others not nested)"
    if row["variant"] in SHOWN_EVERY:
        return f"{row['variant']} (others {shown_count(row['n'], row['variant'])})"
    return row["variant"]


def label(kind, peer_version=None):
    if kind == "xpad":
        return f"xpad {peer_version} (viewable)" if peer_version else "xpad (viewable)"
    return LABELS[kind]


def metric_table(rows, metric, digits, scale=lambda v: v, ratio_digits=2, peer_version=None):
    kinds = [k for k in KINDS if any(k in r["kinds"] for r in rows)]
    others = [k for k in kinds if k != "program"]
    head = ["Notes", "Store", "Reps"] + [label(k, peer_version) for k in kinds] + \
        [f"program / {label(k).split(' (')[0]}" for k in others if "program" in kinds]
    out = ["| " + " | ".join(head) + " |",
           "|---:|---|---:|" + "---:|" * (len(head) - 3)]
    for r in rows:
        cells = [str(r["n"]), store_name(r), str(r["reps"])]
        for k in kinds:
            v = r["kinds"].get(k, {}).get(metric)
            cells.append(fmt(v if isinstance(v, str) else (None if v is None else scale(v)),
                             digits))
        if "program" in kinds:
            for k in others:
                cells.append(fmt(r["kinds"].get(k, {}).get("ratio", {}).get(metric),
                                 ratio_digits))
        out.append("| " + " | ".join(cells) + " |")
    return out


def tables(rows, hidden=(), peer_version=None):
    out = []
    ratio_note = ("a ratio is the program's figure over the other's, the median of the "
                  "ratios of the repetitions")
    out.append(f"Start-up (seconds from the start to ready; medians over the repetitions; "
               f"{ratio_note}; xpad is ready once its pads are viewable, the others once "
               f"their windows are mapped and drawn):")
    out.append("")
    out += metric_table(rows, "start", 3, peer_version=peer_version)
    out.append("")
    out.append("Exit (seconds from SIGTERM to the end of the process, every note changed "
               "just before; the program's includes saving what changed, and its run counts "
               "only when every change is on disk; the floors and the trivial client have "
               "nothing to save):")
    out.append("")
    out += metric_table(rows, "exit", 3, peer_version=peer_version)
    out.append("")
    out.append("Peak memory at ready (VmHWM, MiB):")
    out.append("")
    out += metric_table(rows, "peak", 1, scale=lambda v: v / 1024, peer_version=peer_version)
    if any(v.get("per_note") is not None for r in rows for v in r["kinds"].values()):
        out.append("")
        out.append("Memory per note (KiB, (peak(N) − peak(0)) / N; the per-note ratio is "
                   "the ratio of the two per-note figures):")
        out.append("")
        out += metric_table([r for r in rows if r["n"] > 0], "per_note", 1,
                            peer_version=peer_version)
    if hidden:
        out.append("")
        out.append("Hidden notes against the shown ones alone (seconds; medians over the "
                   "repetitions; ratio = store of N notes of which only Shown show / free "
                   "store of its shown notes alone, median of the per-repetition ratios; "
                   "the aim is at most 1.5 for both):")
        out.append("")
        out.append("| Notes | Store | Shown | Reps | Ready hidden | Ready shown alone "
                   "| Ready ratio | Exit hidden | Exit shown alone | Exit ratio |")
        out.append("|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|")
        for r in hidden:
            out.append(
                f"| {r['n']} | {r['variant']} | {r['shown_n']} | {r['reps']} "
                f"| {fmt(r['ready_hidden'], 3)} "
                f"| {fmt(r['ready_shown'], 3)} | {fmt(r['ready_ratio'], 2)} "
                f"| {fmt(r['exit_hidden'], 3)} | {fmt(r['exit_shown'], 3)} "
                f"| {fmt(r['exit_ratio'], 2)} |")
    return "\n".join(out)


def int_list(text):
    try:
        values = [int(v) for v in text.split(",") if v.strip()]
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a list of numbers: {text}")
    if not values or any(v < 0 for v in values):
        raise argparse.ArgumentTypeError(f"not a list of counts: {text}")
    return values


def offset(text):
    try:
        dx, dy = (int(v) for v in text.split(","))
    except ValueError:
        raise argparse.ArgumentTypeError(f"not DX,DY: {text}")
    if (dx, dy) == (0, 0):
        raise argparse.ArgumentTypeError("a move of 0,0 changes nothing")
    return dx, dy


def peer_version():
    try:
        return subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "xpad"],
                              capture_output=True, text=True, timeout=30).stdout.strip() or None
    except (OSError, subprocess.SubprocessError):
        return None


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir",
                        help="build folder holding mokurenp and bench/mokurenp_floor, "
                             "bench/mokurenp_trivial, bench/mokurenp_xmove, "
                             "bench/mokurenp_make_store")
    parser.add_argument("--sizes", type=int_list, default=None,
                        help="note counts, comma-separated (default 0,100,1000,5000)")
    parser.add_argument("--quick", action="store_true",
                        help="sizes 0 and 100 only (unless --sizes is given too)")
    parser.add_argument("--reps", type=int, default=3,
                        help="repetitions per size below --large (default 3)")
    parser.add_argument("--large", type=int, default=5000,
                        help="sizes from this count on are large (default 5000)")
    parser.add_argument("--reps-large", type=int, default=1,
                        help="repetitions per large size (default 1)")
    parser.add_argument("--variants", default="free,mixed",
                        help="stores, comma-separated: free (all notes free and shown), "
                             "mixed (a third nested, a tenth hidden), chain (each note "
                             "nested in the one before), hidden (all but every tenth "
                             "hidden; also runs the shown ones alone), sparse (as hidden, all but "
                             "every hundredth hidden); default free,mixed")
    parser.add_argument("--kinds", default="program,floor,painted,trivial",
                        help="what runs, comma-separated: program, floor (the text floor), "
                             "painted (the painted floor), trivial (the trivial client); "
                             "default all four")
    parser.add_argument("--peers", action="store_true",
                        help="also xpad (Debian's package; scripts/bench --peers installs it)")
    parser.add_argument("--move", type=offset, default=(7, 5), metavar="DX,DY",
                        help="how far every shown window moves before the end (default 7,5)")
    parser.add_argument("--fail-on-purpose", choices=("skip", "kill"), dest="spoil",
                        help="spoil the program's runs, which the check must then fail: "
                             "skip leaves the last note's text as it was, kill ends the "
                             "program with SIGKILL right after the changes")
    parser.add_argument("--timeout", type=float, default=3600,
                        help="seconds one run may take from start to end (default 3600); "
                             "when only the exit runs out of time, the start-up and memory "
                             "are kept and the exit shows as timeout; a run that never "
                             "gets ready shows its start as timeout")
    parser.add_argument("--json", help="write every run to this file")
    parser.add_argument("--report", metavar="FILE",
                        help="only print the tables for the runs kept in FILE (from --json)")
    args = parser.parse_args()

    if args.report:
        with open(args.report, encoding="utf-8") as f:
            kept = json.load(f)
        print(tables(summarize(kept["runs"], kept["sizes"], kept["variants"]),
                     hidden_rows(kept["runs"], kept["sizes"]), kept.get("peer_version")))
        return 0

    sizes = args.sizes
    if sizes is None:
        sizes = [0, 100] if args.quick else [0, 100, 1000, 5000]
    variants = [v.strip() for v in args.variants.split(",") if v.strip()]
    if not variants or any(v not in VARIANTS for v in variants):
        parser.error(f"--variants takes any of {', '.join(VARIANTS)}")
    kinds = [k.strip() for k in args.kinds.split(",") if k.strip()]
    if not kinds or any(k not in KINDS or k == "xpad" for k in kinds):
        parser.error("--kinds takes any of program, floor, painted, trivial (--peers adds xpad)")
    if args.peers:
        kinds.append("xpad")
    if args.reps < 1 or args.reps_large < 1:
        parser.error("--reps and --reps-large must be at least 1")
    if not args.build_dir:
        parser.error("--build-dir is needed")
    if not os.environ.get("DISPLAY"):
        parser.error("DISPLAY is not set (scripts/bench starts a virtual X server)")

    build = os.path.abspath(args.build_dir)
    width, height = screen_size()
    work_root = tempfile.mkdtemp(prefix="mokurenp-bench-")
    tools = Tools(build, (width, height), args.move, args.timeout, work_root, args.spoil)
    needed = [tools.maker, tools.xmove]
    needed += [tools.program] if "program" in kinds else []
    needed += [tools.floor] if "floor" in kinds or "painted" in kinds else []
    needed += [tools.trivial] if "trivial" in kinds else []
    for path in needed:
        if not os.access(path, os.X_OK):
            shutil.rmtree(work_root, ignore_errors=True)
            parser.error(f"not built: {path}")
    version = None
    if args.peers:
        if not tools.xpad:
            shutil.rmtree(work_root, ignore_errors=True)
            parser.error("--peers needs xpad (scripts/bench --peers installs it)")
        version = peer_version()

    def count_notes(folder):
        """(notes, nested, hidden) in the folder's settings.txt."""
        out = subprocess.run([tools.maker, "--count", folder], capture_output=True, text=True,
                             check=True, timeout=600).stdout
        return tuple(int(v) for v in out.split())

    def save_json(rows=None):
        # After every group, so that a cut-short run keeps what it measured.
        if not args.json:
            return
        with open(args.json + ".tmp", "w", encoding="utf-8") as f:
            json.dump({"display": [width, height], "sizes": sizes, "variants": variants,
                       "kinds": kinds, "move": list(args.move), "peer_version": version,
                       "runs": runs, "failures": failures, "rows": rows}, f, indent=1)
        os.replace(args.json + ".tmp", args.json)

    def on_signal(signum, _frame):
        raise Interrupted(signum)

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGHUP, on_signal)

    log(f"display {os.environ['DISPLAY']} {width}x{height}; sizes {sizes}; "
        f"variants {variants}; kinds {kinds}"
        + (f" (xpad {version})" if version else "")
        + (f"; failing on purpose: {args.spoil}" if args.spoil else ""))
    runs, failures = [], []
    t_all = time.monotonic()
    try:
        stores = {}

        def make_store(variant, n):
            if (variant, n) in stores:
                return
            folder = os.path.join(work_root, f"store-{variant}-{n}")
            os.mkdir(folder)
            cmd = [tools.maker, folder, str(n), "--screen", f"{width}x{height}"]
            if variant != "free":
                cmd.append(f"--{variant}")
            subprocess.run(cmd, check=True)
            stores[(variant, n)] = folder
            log(f"store {variant} {n}: (notes, nested, hidden) = {count_notes(folder)}")

        if "program" in kinds:
            for variant in variants:
                for n in sizes:
                    make_store(variant, n)
                    if variant in SHOWN_EVERY and n > 0:
                        make_store("free", shown_count(n, variant))

        order = 0
        for n in sizes:
            for variant in variants:
                if n == 0 and variant != variants[0]:
                    # An empty store is an empty store: measured once.
                    continue
                reps = args.reps_large if n >= args.large else args.reps
                # The others' windows: as many as notes show.
                others_n = shown_count(n, variant)
                for rep in range(reps):
                    jobs = []
                    for kind in kinds:
                        if kind == "program":
                            jobs.append(("program", stores[(variant, n)], n))
                            if variant in SHOWN_EVERY and n > 0:
                                # The shown notes alone, right next to the
                                # hidden store.
                                jobs.append(("shown", stores[("free", others_n)], others_n))
                        elif kind == "xpad" and others_n == 0:
                            # No pads: nothing would show that could be waited for.
                            continue
                        else:
                            jobs.append((kind, None, others_n))
                    # Each kind first in turn.
                    shift = order % len(jobs)
                    order += 1
                    jobs = jobs[shift:] + jobs[:shift]
                    # A failed run does not keep the others of its group from
                    # running: their figures still show.
                    for kind, store, count in jobs:
                        try:
                            result = run_one(kind, store, count, tools)
                        except RunFailed as e:
                            failures.append(f"{variant}: {e}")
                            log(f"FAILED: {failures[-1]}")
                            continue
                        result.update({"variant": variant, "n": n, "rep": rep, "count": count})
                        runs.append(result)
                        if "error" in result:
                            failures.append(f"{variant}: {result['error']}")
                            log(f"FAILED: {failures[-1]}")
                        name = kind if count == n else f"{kind}({count})"
                        cpu = f" cpu {result['cpu_s']:.0f}s" if result.get("cpu_s") else ""
                        exit_s = result["exit_s"]
                        moved = (f" moved {result['moved']} in {result['move_s']:.1f}s"
                                 if "moved" in result else "")
                        log(f"{variant:6} n={n:5} rep {rep + 1}/{reps} {name:12} "
                            f"start {show_start(result)}{cpu} "
                            f"peak {fmt(mib(result['peak_kib']), 1)}MiB "
                            f"rss {fmt(mib(result['rss_kib']), 1)}MiB{moved} "
                            f"exit {'—' if exit_s is None else f'{exit_s:.3f}s'}")
                    save_json()
    except Interrupted as e:
        failures.append(f"interrupted by signal {e.args[0]}; the tables show what was done")
        log(failures[-1])
    finally:
        shutil.rmtree(work_root, ignore_errors=True)

    rows = summarize(runs, sizes, variants)
    print(tables(rows, hidden_rows(runs, sizes), version))
    print()
    print(f"{len(runs)} runs in {time.monotonic() - t_all:.0f} s on {os.cpu_count()} CPUs, "
          f"display {width}x{height}, every shown window moved by {args.move[0]},{args.move[1]} "
          f"before the end.")
    save_json(rows)
    if failures:
        print(f"{len(failures)} runs failed:", file=sys.stderr)
        for failure in failures:
            print(failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
