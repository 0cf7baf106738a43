#!/usr/bin/env python3
"""The start-up benchmark's check can fail.

bench/startup_bench.py counts a run only when every change it made to every
note before the end (a new text, a new place) is on disk once the process
has ended. Here it runs on stores of 6 notes, once as it is (every kind, a
free and a mixed store: it must pass, with every shown window moved), then
with the program's runs spoilt on purpose, which it must report as failed
and name what is missing:

  skip  the last note's text is left as it was, the new one still expected
  kill  SIGKILL right after the changes, before the program could save them

Needs an X display with a window manager and a system tray (scripts/test
gives ctest one) and a build with MOKURENP_BENCH=ON.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
HARNESS = os.path.join(HERE, "..", "bench", "startup_bench.py")
N = 6


def harness(build_dir, *extra):
    """The harness's exit status, its stderr, and the runs it kept."""
    with tempfile.TemporaryDirectory(prefix="bench-self-check-") as scratch:
        kept = os.path.join(scratch, "runs.json")
        done = subprocess.run(
            [sys.executable, HARNESS, "--build-dir", build_dir, "--sizes", str(N), "--reps", "1",
             "--timeout", "60", "--json", kept, *extra],
            capture_output=True, text=True, timeout=300)
        runs = []
        if os.path.exists(kept):
            with open(kept, encoding="utf-8") as f:
                runs = json.load(f)["runs"]
    return done.returncode, done.stderr, runs


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()
    failed = []

    def expect(what, ok, details=""):
        print(f"{'ok' if ok else 'FAILED'}: {what}", flush=True)
        if not ok:
            failed.append(what)
            if details:
                print(details, flush=True)

    # As it is: every run of every kind passes, and each moved every window
    # it shows (the mixed store nests notes 2 and 5, which move with their
    # holders).
    status, err, runs = harness(args.build_dir, "--variants", "free,mixed")
    expect("the harness passes when every change is on disk", status == 0, err)
    shown = {"free": N, "mixed": N - 2}
    for variant in ("free", "mixed"):
        for kind in ("program", "floor", "painted", "trivial"):
            mine = [r for r in runs if r["variant"] == variant and r["kind"] == kind]
            want = shown[variant] if kind == "program" else N
            expect(f"{variant}: one {kind} run, ready, ended, with {want} windows moved",
                   len(mine) == 1 and mine[0]["start_s"] is not None
                   and mine[0]["exit_s"] is not None and mine[0].get("moved") == want,
                   json.dumps(mine))

    # Spoilt: the last note keeps its old text.
    status, err, runs = harness(args.build_dir, "--kinds", "program", "--variants", "free",
                                "--fail-on-purpose", "skip")
    expect("a note whose new text is not on disk fails the run",
           status != 0 and not runs
           and f"1 of {N} notes are not as changed on disk" in err
           and f"note {N - 1} (" in err and "has its old text, not the new one" in err, err)

    # Spoilt: the program never gets to save the moves.
    status, err, runs = harness(args.build_dir, "--kinds", "program", "--variants", "free",
                                "--fail-on-purpose", "kill")
    expect("notes whose new places are not on disk fail the run",
           status != 0 and not runs
           and f"{N} of {N} notes are not as changed on disk" in err
           and "not at its new place" in err, err)

    if failed:
        print(f"{len(failed)} checks failed", flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
