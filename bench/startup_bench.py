#!/usr/bin/env python3
"""Start-up, memory and exit of mokurenp against the toolkit's floor.

For every store size and repetition the program (on a generated store of N
notes) and the floor (mokurenp_floor N: N bare frames with a rich text
control and a tree of N items) run back to back, in alternating order, and
each pair gives a ratio. Per run:

  start   from fork/exec to the ready line on stderr (both print it at the
          first idle time after start-up, after a round trip to the X server)
  peak    VmHWM of /proc/PID/status, read right after the ready line
  rss     VmRSS at the same moment
  exit    from SIGTERM to the end of the process; for the program this
          includes its save of every note, checked afterwards

Stores (--variants):

  free    all notes free and shown
  mixed   every third note nested in the free note before it, every tenth
          hidden
  chain   note 0 free, every other note in the open take-in area of the note
          before it; the floor has no nesting, its N frames are for reference
  hidden  all notes free, all but every tenth hidden; the floor has as many
          frames as notes show (N/10, rounded up), and the program also runs
          on the free store of those shown notes alone ("shown"), right next
          to the hidden store, for the ratio hidden / shown alone
  sparse  as hidden, with only every hundredth note shown

Every process runs in a fresh copy of its store with its own empty
XDG_RUNTIME_DIR. Needs an X display (DISPLAY) with a system tray, else the
program stops at its "no tray icon" box. Python 3 standard library only.

Prints Markdown tables; --json keeps every run.
"""

import argparse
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

VARIANTS = ("free", "mixed", "chain", "hidden", "sparse")
# The stores of which only every k-th note shows, with their k.
SHOWN_EVERY = {"hidden": 10, "sparse": 100}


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
                    raise RunFailed(
                        f"ended with status {self.proc.wait()} after "
                        f"{time.monotonic() - self.t_start:.0f} s, before the ready line")

    def terminate_and_wait(self, deadline):
        """Seconds from SIGTERM to the end of the process, and its status."""
        t_term = time.monotonic()
        os.kill(self.proc.pid, signal.SIGTERM)
        poller = select.poll()
        poller.register(self.pidfd, select.POLLIN)
        if self.err_open:
            poller.register(self.err_fd, select.POLLIN)
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise ExitTimedOut("did not end before the time-out after SIGTERM")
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


def show_start(run):
    if run["start_s"] is None:
        return f"timeout (> {run['timeout_s']:.0f} s)"
    return f"{run['start_s']:.3f}s"


def run_one(kind, argv, store, expect, timeout, work_root, count_notes):
    """One measured run in a fresh copy of `store` (or an empty folder).

    `kind` is "floor" or one of the program's ("program", "shown"). A run
    that never gets ready is returned with start_s None and the CPU time and
    memory it had used by the time-out."""
    is_program = kind != "floor"
    run_dir = tempfile.mkdtemp(prefix=f"{kind}-", dir=work_root)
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
    deadline = time.monotonic() + timeout
    child = Child(argv, cwd, env)
    try:
        try:
            t_ready, match = child.wait_for(PROGRAM_READY if is_program else FLOOR_READY,
                                            deadline)
        except ReadyTimedOut as e:
            # How far it got: what it had used by then.
            try:
                cpu = cpu_seconds(child.proc.pid)
                peak, rss = proc_status(child.proc.pid)
            except (OSError, RunFailed):
                cpu = peak = rss = None
            return {
                "kind": kind, "n": expect, "start_s": None, "timeout_s": timeout,
                "cpu_s": cpu, "peak_kib": peak, "rss_kib": rss, "exit_s": None,
                "error": f"{kind} with {expect}: {e} ({timeout:.0f} s)",
            }
        peak, rss = proc_status(child.proc.pid)
        reported = int(match.group(1))
        if reported != expect:
            raise RunFailed(f"ready with {reported} instead of {expect}")
        result = {
            "kind": kind, "n": expect, "start_s": t_ready - child.t_start,
            "peak_kib": peak, "rss_kib": rss, "exit_s": None,
        }
        try:
            exit_s, status = child.terminate_and_wait(deadline)
        except ExitTimedOut as e:
            # Start-up and memory stand; the exit is shown as timed out.
            result["error"] = f"{kind} with {expect}: {e}"
            return result
        result["exit_s"] = exit_s
        if status != 0:
            raise RunFailed(f"ended with status {status}")
        if is_program:
            # Every note saved at the exit, with its nesting and visibility.
            saved = count_notes(cwd)
            if saved != count_notes(store):
                raise RunFailed(f"settings.txt lists (notes, nested, hidden) = {saved} after "
                                f"the exit, not {count_notes(store)}")
        return result
    except RunFailed as e:
        tail = child.stderr.decode("utf-8", "replace")[-2000:]
        raise RunFailed(f"{kind} with {expect}: {e}\n--- its stderr (end) ---\n{tail}") from None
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


def pairs_of(runs):
    """The complete program/floor pairs among `runs`: both got ready."""
    return [g for g in groups_of(runs) if "program" in g and "floor" in g
            and is_ready(g["program"]) and is_ready(g["floor"])]


def summarize(runs, pairs, sizes, variants):
    rows = []
    peak0 = {}
    for n in sizes:
        for variant in variants:
            ps = [p for p in pairs if p["variant"] == variant and p["n"] == n]
            group = [r for r in runs if r["variant"] == variant and r["n"] == n]
            late = late_start([r for r in group if r["kind"] == "program"])
            late_floor = late_start([r for r in group if r["kind"] == "floor"])
            if not ps and not late and not late_floor:
                continue
            prog = [p["program"] for p in ps]
            # Without a pair, the floor's runs that got ready stand alone.
            floor = ([p["floor"] for p in ps] or
                     [r for r in group if r["kind"] == "floor" and is_ready(r)])
            row = {
                "variant": variant, "n": n, "pairs": len(ps),
                "start_prog": median([r["start_s"] for r in prog]),
                "start_floor": median([r["start_s"] for r in floor]),
                "start_ratio": median([p["program"]["start_s"] / p["floor"]["start_s"]
                                       for p in ps]),
                "exit_prog": exit_median(prog),
                "exit_floor": exit_median(floor),
                "exit_ratio": median([p["program"]["exit_s"] / p["floor"]["exit_s"]
                                      for p in ps
                                      if p["program"]["exit_s"] and p["floor"]["exit_s"]]),
                "peak_prog": median([r["peak_kib"] for r in prog]),
                "peak_floor": median([r["peak_kib"] for r in floor]),
                "peak_ratio": median([p["program"]["peak_kib"] / p["floor"]["peak_kib"]
                                      for p in ps]),
                "rss_prog": median([r["rss_kib"] for r in prog]),
                "rss_floor": median([r["rss_kib"] for r in floor]),
            }
            # As with the exit: a run that never got ready outweighs the others.
            if late:
                row["start_prog"], row["start_ratio"] = late, None
            if late_floor:
                row["start_floor"], row["start_ratio"] = late_floor, None
            if n == 0 and ps:
                peak0[variant] = (row["peak_prog"], row["peak_floor"])
            rows.append(row)
    for row in rows:
        base = peak0.get(row["variant"]) or next(iter(peak0.values()), None)
        row["per_note_prog"] = row["per_note_floor"] = row["per_note_ratio"] = None
        if not base or row["n"] == 0:
            continue
        if row["peak_prog"] is not None:
            row["per_note_prog"] = (row["peak_prog"] - base[0]) / row["n"]
        # The hidden store's floor has a frame for each shown note only.
        if row["peak_floor"] is not None and row["variant"] not in SHOWN_EVERY:
            row["per_note_floor"] = (row["peak_floor"] - base[1]) / row["n"]
        if row["per_note_prog"] is not None and (row["per_note_floor"] or 0) > 0:
            row["per_note_ratio"] = row["per_note_prog"] / row["per_note_floor"]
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
        return "chain (floor not nested)"
    if row["variant"] in SHOWN_EVERY:
        return f"{row['variant']} (floor of {shown_count(row['n'], row['variant'])})"
    return row["variant"]


def tables(rows, hidden=()):
    out = []
    out.append("Start-up and exit (seconds; medians over the pairs; ratio = program / floor, "
               "median of the per-pair ratios):")
    out.append("")
    out.append("| Notes | Store | Pairs | Start program | Start floor | Start ratio "
               "| Exit program | Exit floor | Exit ratio |")
    out.append("|---:|---|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        out.append(
            f"| {r['n']} | {store_name(r)} | {r['pairs']} | {fmt(r['start_prog'], 3)} "
            f"| {fmt(r['start_floor'], 3)} | {fmt(r['start_ratio'], 2)} "
            f"| {fmt(r['exit_prog'], 3)} | {fmt(r['exit_floor'], 3)} "
            f"| {fmt(r['exit_ratio'], 2)} |")
    out.append("")
    out.append("Memory at the ready line (MiB; per note in KiB = (peak(N) − peak(0)) / N):")
    out.append("")
    out.append("| Notes | Store | Peak program | Peak floor | Peak ratio | RSS program "
               "| RSS floor | Per note program | Per note floor | Per-note ratio |")
    out.append("|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        out.append(
            f"| {r['n']} | {store_name(r)} | {fmt(mib(r['peak_prog']), 1)} "
            f"| {fmt(mib(r['peak_floor']), 1)} | {fmt(r['peak_ratio'], 2)} "
            f"| {fmt(mib(r['rss_prog']), 1)} | {fmt(mib(r['rss_floor']), 1)} "
            f"| {fmt(r['per_note_prog'], 1)} | {fmt(r['per_note_floor'], 1)} "
            f"| {fmt(r['per_note_ratio'], 2)} |")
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


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir",
                        help="build folder holding mokurenp and bench/mokurenp_floor, "
                             "bench/mokurenp_make_store")
    parser.add_argument("--sizes", type=int_list, default=None,
                        help="note counts, comma-separated (default 0,100,1000,5000)")
    parser.add_argument("--quick", action="store_true",
                        help="sizes 0 and 100 only (unless --sizes is given too)")
    parser.add_argument("--reps", type=int, default=3,
                        help="pairs per size below --large (default 3)")
    parser.add_argument("--large", type=int, default=5000,
                        help="sizes from this count on are large (default 5000)")
    parser.add_argument("--reps-large", type=int, default=1,
                        help="pairs per large size (default 1)")
    parser.add_argument("--variants", default="free,mixed",
                        help="stores, comma-separated: free (all notes free and shown), "
                             "mixed (a third nested, a tenth hidden), chain (each note "
                             "nested in the one before), hidden (all but every tenth "
                             "hidden; also runs the shown ones alone), sparse (as hidden, all but "
                             "every hundredth hidden); default free,mixed")
    parser.add_argument("--timeout", type=float, default=3600,
                        help="seconds one run may take from start to end (default 3600); "
                             "when only the exit runs out of time, the start-up and memory "
                             "are kept and the exit shows as timeout; a program that never "
                             "gets ready shows its start as timeout")
    parser.add_argument("--json", help="write every run to this file")
    parser.add_argument("--report", metavar="FILE",
                        help="only print the tables for the runs kept in FILE (from --json)")
    args = parser.parse_args()

    if args.report:
        with open(args.report, encoding="utf-8") as f:
            kept = json.load(f)
        print(tables(summarize(kept["runs"], pairs_of(kept["runs"]), kept["sizes"],
                               kept["variants"]),
                     hidden_rows(kept["runs"], kept["sizes"])))
        return 0

    sizes = args.sizes
    if sizes is None:
        sizes = [0, 100] if args.quick else [0, 100, 1000, 5000]
    variants = [v.strip() for v in args.variants.split(",") if v.strip()]
    if not variants or any(v not in VARIANTS for v in variants):
        parser.error(f"--variants takes any of {', '.join(VARIANTS)}")
    if args.reps < 1 or args.reps_large < 1:
        parser.error("--reps and --reps-large must be at least 1")
    if not args.build_dir:
        parser.error("--build-dir is needed")
    if not os.environ.get("DISPLAY"):
        parser.error("DISPLAY is not set (scripts/bench starts a virtual X server)")

    build = os.path.abspath(args.build_dir)
    program = os.path.join(build, "mokurenp")
    floor = os.path.join(build, "bench", "mokurenp_floor")
    maker = os.path.join(build, "bench", "mokurenp_make_store")
    for path in (program, floor, maker):
        if not os.access(path, os.X_OK):
            parser.error(f"not built: {path}")

    def count_notes(folder):
        """(notes, nested, hidden) in the folder's settings.txt."""
        out = subprocess.run([maker, "--count", folder], capture_output=True, text=True,
                             check=True, timeout=600).stdout
        return tuple(int(v) for v in out.split())

    def save_json(rows=None):
        # After every pair, so that a cut-short run keeps what it measured.
        if not args.json:
            return
        with open(args.json + ".tmp", "w", encoding="utf-8") as f:
            json.dump({"display": [width, height], "sizes": sizes, "variants": variants,
                       "runs": runs, "failures": failures, "rows": rows}, f, indent=1)
        os.replace(args.json + ".tmp", args.json)

    def on_signal(signum, _frame):
        raise Interrupted(signum)

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGHUP, on_signal)

    width, height = screen_size()
    log(f"display {os.environ['DISPLAY']} {width}x{height}; sizes {sizes}; "
        f"variants {variants}")
    work_root = tempfile.mkdtemp(prefix="mokurenp-bench-")
    runs, failures = [], []
    t_all = time.monotonic()
    try:
        stores = {}

        def make_store(variant, n):
            if (variant, n) in stores:
                return
            folder = os.path.join(work_root, f"store-{variant}-{n}")
            os.mkdir(folder)
            cmd = [maker, folder, str(n), "--screen", f"{width}x{height}"]
            if variant != "free":
                cmd.append(f"--{variant}")
            subprocess.run(cmd, check=True)
            stores[(variant, n)] = folder
            log(f"store {variant} {n}: (notes, nested, hidden) = {count_notes(folder)}")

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
                # The floor of the hidden store: as many frames as notes show.
                floor_n = shown_count(n, variant)
                for rep in range(reps):
                    program_first = order % 2 == 0
                    order += 1
                    jobs = [("program", [program], stores[(variant, n)], n),
                            ("floor", [floor, str(floor_n)], None, floor_n)]
                    if variant in SHOWN_EVERY and n > 0:
                        # The shown notes alone, right next to the hidden store
                        # and, like the floor, before it every other time.
                        jobs.insert(1, ("shown", [program], stores[("free", floor_n)], floor_n))
                    if not program_first:
                        jobs.reverse()
                    # A failed run does not keep the others of its group from
                    # running: their figures still show.
                    for kind, argv, store, count in jobs:
                        try:
                            result = run_one(kind, argv, store, count, args.timeout, work_root,
                                             count_notes)
                        except RunFailed as e:
                            failures.append(f"{variant}: {e}")
                            log(f"FAILED: {failures[-1]}")
                            continue
                        result.update({"variant": variant, "n": n, "rep": rep, "count": count})
                        runs.append(result)
                        if "error" in result:
                            failures.append(f"{variant}: {result['error']}")
                            log(f"FAILED: {failures[-1]}")
                        label = kind if count == n else f"{kind}({count})"
                        cpu = f" cpu {result['cpu_s']:.0f}s" if result.get("cpu_s") else ""
                        exit_s = result["exit_s"]
                        log(f"{variant:6} n={n:5} rep {rep + 1}/{reps} {label:11} "
                            f"start {show_start(result)}{cpu} "
                            f"peak {fmt(mib(result['peak_kib']), 1)}MiB "
                            f"rss {fmt(mib(result['rss_kib']), 1)}MiB "
                            f"exit {'—' if exit_s is None else f'{exit_s:.3f}s'}")
                    save_json()
    except Interrupted as e:
        failures.append(f"interrupted by signal {e.args[0]}; the tables show what was done")
        log(failures[-1])
    finally:
        shutil.rmtree(work_root, ignore_errors=True)

    pairs = pairs_of(runs)
    rows = summarize(runs, pairs, sizes, variants)
    print(tables(rows, hidden_rows(runs, sizes)))
    print()
    print(f"{len(pairs)} pairs ({len(runs)} runs) in {time.monotonic() - t_all:.0f} s on "
          f"{os.cpu_count()} CPUs, display {width}x{height}.")
    save_json(rows)
    if failures:
        print(f"{len(failures)} runs failed:", file=sys.stderr)
        for failure in failures:
            print(failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
