#!/usr/bin/env python3
"""Journeys through the faults that real desks produce: the session ending
over a question box or the About box, the display going away, a notes folder
the program cannot write or files it cannot read, two instances on one
folder, hostile stores, a signal during the load. The real program, driven
from outside as in journeys.py, and judged by its exit, its windows and the
files it leaves.

    faults.py --program PATH --logs DIR [--only NAME ...] [--keep-logs]

Journeys that act as another user (the permission faults) need root; they
run the program as "nobody" through setpriv.
"""

import contextlib
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from journeys import (EXIT_TIMEOUT, delete_dialog, expect, expect_equal,  # noqa: E402
                      free_note, main, open_menu_item, start_editing, strip_point, text_point,
                      type_into, yes_button)
from program import read_settings, read_text, settings_notes, write_store  # noqa: E402
from xdesk import (Failure, any_window_of, focused_window, settled, tray_host_present,  # noqa: E402
                   tray_icon_of, wait_for)

ABOUT_CAPTION = "本ソフトについて"
NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
NOBODY_UID = 65534


def files_of(folder):
    """Every name in `folder` with its bytes (None for what is not a file)."""
    found = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and not os.path.islink(path):
            try:
                with open(path, "rb") as f:
                    found[name] = f.read()
            except FileNotFoundError:
                # Gone since the listing: a save's journal or new file.
                continue
        else:
            found[name] = None
    return found


def saved_folder(folder):
    """The folder's files once the program has written its own keys and no
    save is under way; None before."""
    found = files_of(folder)
    if any(name.startswith(".mokurenp-tmp") for name in found):
        return None
    if b"uid=" not in (found.get("settings.txt") or b""):
        return None
    return found


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def one_note_store(folder, text="text", **note):
    write_store(folder, (40, 40), [free_note(300, 200, 300, 200, **note)], [text])


def append_text(j, note, text):
    """Types `text` at the end of a note's text."""
    start_editing(j, note, text_point(note))
    j.hands.key("ctrl+End")
    j.hands.type(text)


def wait_stderr(p, pattern, timeout, what):
    return wait_for(lambda: re.search(pattern, p.stderr()), timeout, what)


def ended_within(p, seconds, after):
    """The exit status, once the process has ended within `seconds`."""
    return p.wait_exit(seconds, after)


def display_free(n):
    """Whether X display `n` is free. The journeys end their X servers with
    SIGKILL, which leaves the lock file and the socket behind: a lock whose
    server is gone is removed, with its socket, as X itself would."""
    lock, socket = "/tmp/.X%d-lock" % n, "/tmp/.X11-unix/X%d" % n
    try:
        with open(lock) as f:
            pid = int(f.read().strip())
    except FileNotFoundError:
        return not os.path.exists(socket)
    except (OSError, ValueError):
        return False
    try:
        os.kill(pid, 0)
        return False
    except ProcessLookupError:
        pass
    except PermissionError:
        return False
    for stale in (lock, socket):
        try:
            os.remove(stale)
        except FileNotFoundError:
            pass
    return True


@contextlib.contextmanager
def private_display(j, tray=True):
    """An X server of the journey's own with openbox (and trayer as the
    tray), which the journey may take away; DISPLAY points at it meanwhile."""
    number = next(n for n in range(200, 300) if display_free(n))
    display = ":%d" % number
    log = open(j.log_file("xvfb-%d.log" % number), "wb")
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                            stdout=log, stderr=log)
    log.close()
    j.own(xvfb)
    previous = os.environ.get("DISPLAY")
    os.environ["DISPLAY"] = display
    try:
        wait_for(lambda: subprocess.run(["xdpyinfo"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL).returncode == 0,
                 j.timeout, "the private X server %s" % display)
        def wm_up():
            return "window id #" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL).stdout.decode()
        # On a busy machine openbox now and then fails to take a fresh
        # server at its first try; a second one is given the chance.
        for attempt in range(2):
            log = open(j.log_file("openbox-%d-%d.log" % (number, attempt)), "wb")
            wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=log, stderr=log)
            log.close()
            j.own(wm)
            try:
                wait_for(wm_up, j.timeout / 2, "openbox on %s" % display)
                break
            except Failure:
                wm.kill()
                if attempt:
                    raise
        if tray:
            host = subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right",
                                     "--widthtype", "pixel", "--width", "120"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            j.own(host)
            wait_for(tray_host_present, j.timeout, "trayer on %s" % display)
        yield xvfb
    finally:
        if previous is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = previous


def nobody_setup(j):
    """The program copied where "nobody" may run it, and a runtime folder
    of its own; fails the journey unless it runs as root."""
    expect(os.geteuid() == 0, "this journey runs the program as another user and needs root")
    expect(shutil.which("setpriv"), "setpriv is not installed (Debian package util-linux)")
    top = os.path.join(j.tmp, "for-nobody")
    os.makedirs(top)
    os.chmod(j.tmp, 0o755)
    os.chmod(top, 0o755)
    exe = os.path.join(top, "mokurenp")
    shutil.copy2(j.exe, exe)
    os.chmod(exe, 0o755)
    run = os.path.join(top, "run")
    os.makedirs(run, mode=0o700)
    os.chown(run, NOBODY_UID, NOBODY_UID)
    return exe, run


def nobody_program(j, exe, notes_dir, run_dir, env=None):
    saved = j.exe
    j.exe = exe
    try:
        return j.program(notes_dir, run_dir, dict({"HOME": "/nonexistent"}, **(env or {})),
                         wrapper=NOBODY)
    finally:
        j.exe = saved


# ---------------------------------------------------------------------------
# The session ends over a box

def journey_signal_with_question_open(j):
    """SIGTERM while the delete question waits for its answer: the program
    ends at once with status 0, everything saved, the note not deleted."""
    notes_dir = j.folder("notes")
    write_store(notes_dir, (40, 40), [free_note(300, 200, 300, 200),
                                      free_note(800, 200, 300, 200)], ["asked about", "other"])
    p = j.program(notes_dir, j.folder("run"))
    expect_equal(p.wait_ready(), 2, "notes at the start")
    note = [n for n in p.settled_notes(2, "the stored notes") if n.x == 300][0]
    append_text(j, note, " and typed")
    open_menu_item(j, p, strip_point(note), 1, 2)
    delete_dialog(j, p)
    p.proc.send_signal(signal.SIGTERM)
    expect_equal(ended_within(p, EXIT_TIMEOUT, "SIGTERM with the question open"), 0,
                 "exit status after SIGTERM with the question box open")
    notes = settings_notes(read_settings(notes_dir))
    expect_equal(len(notes), 2, "notes stored: the unanswered deletion must not happen")
    texts = sorted(read_text(notes_dir, i) for i in range(2))
    expect_equal(texts, sorted(["asked about and typed", "other"]), "the stored texts")


def journey_signal_with_about_open(j):
    """SIGTERM while the About box is open ends the program with status 0."""
    notes_dir = j.folder("notes")
    one_note_store(notes_dir, "about")
    p = j.program(notes_dir, j.folder("run"))
    expect_equal(p.wait_ready(), 1, "notes at the start")
    icon = settled(lambda: tray_icon_of("mokurenp"), j.timeout, "the tray icon")
    j.hands.click(icon, button=3)
    settled(lambda: p.menus() and p.menus()[0].rect, j.timeout, "the tray icon's menu")
    # Show the palette, exit, help, about.
    j.hands.key("Down", "Down", "Down", "Down", "Return")
    wait_for(lambda: [d for d in p.dialogs() if d.name == ABOUT_CAPTION], j.timeout,
             "the About box")
    p.proc.send_signal(signal.SIGTERM)
    expect_equal(ended_within(p, EXIT_TIMEOUT, "SIGTERM with the About box open"), 0,
                 "exit status after SIGTERM with the About box open")
    expect_equal(read_text(notes_dir, 0), "about", "Tag0.txt")


# ---------------------------------------------------------------------------
# The display goes away

def journey_display_lost(j):
    """The X server goes away a moment after the last key: what was typed is
    in the note's file all the same."""
    notes_dir = j.folder("notes")
    one_note_store(notes_dir, "")
    with private_display(j) as xvfb:
        p = j.program(notes_dir, j.folder("run"))
        expect_equal(p.wait_ready(), 1, "notes at the start")
        note = p.settled_notes(1, "the stored note")[0]
        type_into(j, note, text_point(note), ["typed last"])
        # Well inside the autosave's quiet second.
        time.sleep(0.2)
        xvfb.terminate()
        status = ended_within(p, EXIT_TIMEOUT, "the X server went away")
    expect(status != 0, "the program ended with status 0 after losing its display")
    expect_equal(read_text(notes_dir, 0), "typed last", "Tag0.txt after the display went away")
    expect("saving the notes" in p.stderr(), "no line on stderr about the lost display: %r"
           % p.stderr())


# ---------------------------------------------------------------------------
# Saving fails

def journey_unwritable_folder(j):
    """A notes folder the program cannot write: the failed save (the first
    one, at the start, which brings the store to the program's form) shows
    the palette with its warning and says so on stderr; once the folder can
    be written the notes are saved; a failed final save ends with a non-zero
    status, a line on stderr and a copy of the notes in the user's data
    folder (made, since it is missing), which the next start takes back."""
    exe, run_dir = nobody_setup(j)
    notes_dir = os.path.join(j.tmp, "for-nobody", "notes")
    os.makedirs(notes_dir)
    # The data folder does not exist yet; nobody may make it.
    data_top = os.path.join(j.tmp, "for-nobody", "data")
    os.makedirs(data_top)
    os.chown(data_top, NOBODY_UID, NOBODY_UID)
    data_env = {"XDG_DATA_HOME": os.path.join(data_top, "share")}
    # Clear of the palette, which comes up with the warning.
    write_store(notes_dir, (40, 40), [free_note(900, 600, 300, 200)], ["before"],
                show_palette=False)
    for name in os.listdir(notes_dir):
        os.chmod(os.path.join(notes_dir, name), 0o644)
    os.chmod(notes_dir, 0o755)  # root's: nobody reads, cannot write
    p = nobody_program(j, exe, notes_dir, run_dir, data_env)
    expect_equal(p.wait_ready(), 1, "notes at the start")
    wait_stderr(p, r"could not save the notes in .*%s" % re.escape(notes_dir), j.timeout,
                "a line on stderr about the failed save")
    wait_for(p.palette, j.timeout, "the palette to show with the warning")
    j.shot("warning")
    note = p.settled_notes(1, "the stored note")[0]
    append_text(j, note, " and after")

    # The folder becomes writable: the next try saves.
    os.chmod(notes_dir, 0o777)
    wait_stderr(p, r"saved again", j.timeout, "a line on stderr that saving works again")
    expect_equal(read_text(notes_dir, 0), "before and after", "Tag0.txt once the folder is writable")

    os.chmod(notes_dir, 0o755)
    # Editing ends when the note loses the keyboard: a click on the palette
    # (below the tree's one item).
    palette = p.palette()
    j.hands.click((palette.x + palette.w // 2, palette.y + palette.h - 20))
    wait_for(lambda: focused_window() != note.wid, j.timeout, "the keyboard away from the note")
    append_text(j, note, " and at the end")
    p.proc.send_signal(signal.SIGTERM)
    status = ended_within(p, EXIT_TIMEOUT, "SIGTERM")
    expect(status != 0, "exit status 0 after a final save that failed")
    m = re.search(r"a copy is in (\S+)", p.stderr())
    expect(m, "no rescue copy named on stderr: %r" % p.stderr())
    rescue = m.group(1)
    try:
        expect(rescue.startswith(data_env["XDG_DATA_HOME"] + "/"),
               "the rescue copy %s is not in the user's data folder" % rescue)
        expect_equal(read_text(rescue, 0), "before and after and at the end",
                     "the rescued Tag0.txt")
        expect_equal(read_text(notes_dir, 0), "before and after", "Tag0.txt, left as it was")

        # The next start, on a folder it can write, takes the notes back.
        os.chmod(notes_dir, 0o777)
        again = nobody_program(j, exe, notes_dir, run_dir, data_env)
        expect_equal(again.wait_ready(), 1, "notes at the next start")
        wait_stderr(again, r"took back the notes of %s" % re.escape(rescue), j.timeout,
                    "a line on stderr about the notes taken back")
        wait_for(lambda: read_text(notes_dir, 0) == "before and after and at the end",
                 j.timeout, "the rescued text in Tag0.txt")
        expect(not os.path.exists(rescue), "the rescue folder is still there")
        again.proc.send_signal(signal.SIGTERM)
        expect_equal(ended_within(again, EXIT_TIMEOUT, "SIGTERM"), 0, "exit status")
    finally:
        shutil.rmtree(rescue, ignore_errors=True)


def journey_unreadable_files(j):
    """Files the program cannot open or read: their notes come back as far
    as can be, and nothing is overwritten that was not kept first."""
    exe, run_dir = nobody_setup(j)
    cases = ["text", "settings", "nul", "count"]
    for case in cases:
        notes_dir = os.path.join(j.tmp, "for-nobody", case)
        os.makedirs(notes_dir)
        write_store(notes_dir, (40, 40), [free_note(300, 200, 300, 200),
                                          free_note(700, 200, 250, 150)], ["first", "second"])
        originals = files_of(notes_dir)
        for name in originals:
            os.chmod(os.path.join(notes_dir, name), 0o644)
        if case == "text":
            os.chmod(os.path.join(notes_dir, "Tag1.txt"), 0o600)
        elif case == "settings":
            os.chmod(os.path.join(notes_dir, "settings.txt"), 0o600)
        elif case == "nul":
            write_bytes(os.path.join(notes_dir, "Tag1.txt"), b"sec\0ond")
            originals = files_of(notes_dir)
        elif case == "count":
            text = read_bytes(os.path.join(notes_dir, "settings.txt"))
            write_bytes(os.path.join(notes_dir, "settings.txt"),
                        text.replace(b"TagCount=2", b"TagCount=2x"))
            originals = files_of(notes_dir)
        os.chown(notes_dir, NOBODY_UID, NOBODY_UID)

        p = nobody_program(j, exe, notes_dir, run_dir)
        expect_equal(p.wait_ready(), 2, "%s: notes at the start" % case)
        p.settled_notes(2, "%s: the two notes" % case)
        expect_equal(p.terminate(), 0, "%s: exit status" % case)

        after = files_of(notes_dir)
        if case == "text":
            expect_equal(after.get("Tag1.txt.bak"), originals["Tag1.txt"],
                         "text: the unreadable text kept")
            expect_equal(read_text(notes_dir, 0), "first", "text: Tag0.txt")
        elif case == "settings":
            expect_equal(after.get("settings.txt.bak"), originals["settings.txt"],
                         "settings: the unreadable settings kept")
            expect_equal(read_settings(notes_dir).get("TagCount"), "2",
                         "settings: the notes recovered from their texts")
            expect_equal([read_text(notes_dir, i) for i in range(2)], ["first", "second"],
                         "settings: the texts")
        elif case == "nul":
            expect_equal(after.get("Tag1.txt.bak"), b"sec\0ond", "nul: the original kept")
            expect_equal(read_text(notes_dir, 1), "sec\ufffdond", "nul: the text as shown")
        elif case == "count":
            notes = settings_notes(read_settings(notes_dir))
            expect_equal([(n["x"], n["w"]) for n in notes], [(300, 300), (700, 250)],
                         "count: the notes recovered with their places")
            expect_equal([read_text(notes_dir, i) for i in range(2)], ["first", "second"],
                         "count: the texts")
        expect("Could not read" in p.stderr() or case in ("nul", "count"),
               "%s: nothing said on stderr: %r" % (case, p.stderr()))


# ---------------------------------------------------------------------------
# Two instances, one folder

def journey_two_instances_one_folder(j):
    """A second instance with another runtime folder on the same notes folder
    steps aside at once; the first goes on and keeps every note."""
    notes_dir = j.folder("notes")
    one_note_store(notes_dir, "first's")
    p = j.program(notes_dir, j.folder("run-1"))
    expect_equal(p.wait_ready(), 1, "notes at the first start")
    # The first instance's start-up save (it adds the note's uid) may still
    # be under way at the ready line: compare with the folder it leaves.
    before = settled(lambda: saved_folder(notes_dir), 10, "the first instance's start-up save")
    q = j.program(notes_dir, j.folder("run-2"))
    expect_equal(q.wait_exit(5, "start"), 0, "the second instance's exit status")
    expect("ready" not in q.stderr(), "the second instance started up: %r" % q.stderr())
    expect_equal(files_of(notes_dir), before, "the folder after the second start")
    expect(p.alive(), "the first instance ended")
    note = p.settled_notes(1, "the first instance's note")[0]
    append_text(j, note, " kept")
    expect_equal(p.terminate(), 0, "the first instance's exit status")
    expect_equal(read_text(notes_dir, 0), "first's kept", "Tag0.txt")


# ---------------------------------------------------------------------------
# Hostile stores

def hostile_cases(notes_dir, case):
    """Writes the store of `case`; returns the notes the program must show."""
    settings = os.path.join(notes_dir, "settings.txt")
    one_note_store(notes_dir, "hostile")
    text = read_bytes(settings)
    if case == "empty key":
        write_bytes(settings, b"=5\r\n" + text)
    elif case == "group line":
        write_bytes(settings, b"[Group]\r\n" + text)
    elif case == "huge count":
        write_bytes(settings, text.replace(b"TagCount=1", b"TagCount=2147483647"))
    elif case == "huge note":
        write_bytes(settings, text.replace(b"Tag0.w=300", b"Tag0.w=2147483647")
                    .replace(b"Tag0.h=200", b"Tag0.h=2147483647"))
    elif case == "huge text":
        with open(os.path.join(notes_dir, "Tag0.txt"), "r+b") as f:
            f.truncate(2 * 1024 ** 3)
    elif case == "random bytes":
        rnd = random.Random(11)
        write_bytes(settings, text + bytes(rnd.randrange(256) for _ in range(4096)))
    return 1


def journey_hostile_stores(j):
    """Stores that used to stop or hang the start: each gives a palette and
    its notes within seconds and ends cleanly on SIGTERM; lines the program
    does not know stay in the file."""
    for case in ["empty key", "group line", "huge count", "huge note", "huge text",
                 "random bytes"]:
        notes_dir = j.folder("notes-" + case.replace(" ", "-"))
        expected = hostile_cases(notes_dir, case)
        before = read_bytes(os.path.join(notes_dir, "settings.txt"))
        p = j.program(notes_dir, j.folder("run-" + case.replace(" ", "-")))
        expect_equal(p.wait_ready(), expected, "%s: notes at the start" % case)
        notes = p.settled_notes(1, "%s: the note" % case)
        expect(notes[0].w <= 1600 and notes[0].h <= 1200,
               "%s: a note larger than the screen: %r" % (case, notes[0]))
        expect_equal(p.terminate(EXIT_TIMEOUT), 0, "%s: exit status" % case)
        after = read_bytes(os.path.join(notes_dir, "settings.txt"))
        for line in before.split(b"\n"):
            line = line.rstrip(b"\r")
            if line and not re.match(rb"^(Tag0\.\w+|TagCount|CtrlPanel\w+)=", line):
                expect(line in after, "%s: the line %r is gone from settings.txt" % (case, line))
        if case == "huge text":
            kept = os.stat(os.path.join(notes_dir, "Tag0.txt.bak"))
            expect_equal(kept.st_size, 2 * 1024 ** 3, "huge text: the whole file kept")
            expect(os.path.getsize(os.path.join(notes_dir, "Tag0.txt")) <= 1024 * 1024 + 4096,
                   "huge text: the note's text was not cut short")
        shutil.rmtree(notes_dir, ignore_errors=True)


def journey_signal_during_load(j):
    """SIGTERM while a large store is still being loaded: the process ends
    by itself with status 0 and the folder is exactly as it was."""
    notes_dir = j.folder("notes")
    count = 1000
    write_store(notes_dir, (40, 40),
                [free_note(20 + (i * 37) % 1300, 20 + (i * 53) % 900, 200, 120)
                 for i in range(count)], ["note %d" % i for i in range(count)])
    before = {name: (os.stat(os.path.join(notes_dir, name)).st_ino, data)
              for name, data in files_of(notes_dir).items()}
    p = j.program(notes_dir, j.folder("run"))
    # Once it has made its first windows, the load is under way (the window
    # manager maps them once the load is over).
    wait_for(lambda: any_window_of(p.pid) or not p.alive(), j.timeout, "the program's first window")
    expect("ready" not in p.stderr(), "the load was over before the signal could come")
    p.proc.send_signal(signal.SIGTERM)
    expect_equal(ended_within(p, EXIT_TIMEOUT * 3, "SIGTERM during the load"), 0,
                 "exit status after SIGTERM during the load")
    after = {name: (os.stat(os.path.join(notes_dir, name)).st_ino, data)
             for name, data in files_of(notes_dir).items()}
    expect(after == before, "the folder changed: %r" % sorted(set(after) ^ set(before)))


# ---------------------------------------------------------------------------
# Small but real

def journey_no_tray_hidden_palette(j):
    """Without a tray, a palette stored as hidden is shown: it is the only
    way back to the program."""
    notes_dir = j.folder("notes")
    write_store(notes_dir, (40, 40), [free_note(300, 200, 300, 200)], ["x"], show_palette=False)
    with private_display(j, tray=False):
        p = j.program(notes_dir, j.folder("run"))
        expect_equal(p.wait_ready(), 1, "notes at the start")
        wait_for(p.palette, j.timeout, "the palette on a desktop without a tray")
        expect_equal(p.terminate(EXIT_TIMEOUT), 0, "exit status")


def journey_deleted_note_leaves_no_text(j):
    """The text of a note deleted in this run is nowhere in the folder but in
    its trash once saved; a file that was stale before the start stays."""
    notes_dir = j.folder("notes")
    # The last of the three, so that no other note's text takes its file.
    write_store(notes_dir, (40, 40), [free_note(100, 200, 300, 200),
                                      free_note(500, 200, 300, 200),
                                      free_note(900, 200, 300, 200)],
                ["keep one", "keep two", "password 1234"])
    write_bytes(os.path.join(notes_dir, "Tag7.txt"), b"stale from before")
    p = j.program(notes_dir, j.folder("run"))
    expect_equal(p.wait_ready(), 3, "notes at the start")
    victim = [n for n in p.settled_notes(3, "the three notes") if n.x == 900][0]
    open_menu_item(j, p, strip_point(victim), 1, 2)
    box = delete_dialog(j, p)
    j.hands.click(yes_button(box))
    wait_for(lambda: read_settings(notes_dir).get("TagCount") == "2", j.timeout,
             "the deletion saved on its own")

    def secret_left():
        return [name for name, data in files_of(notes_dir).items()
                if data is not None and b"password" in data and name != "trash.txt"]
    wait_for(lambda: not secret_left(), j.timeout,
             "no file but the trash holding the deleted note's text")
    expect(b"password 1234" in read_bytes(os.path.join(notes_dir, "trash.txt")),
           "the deleted note's text in the trash")
    expect_equal(read_bytes(os.path.join(notes_dir, "Tag7.txt")), b"stale from before",
                 "the stale Tag7.txt")
    expect_equal(p.terminate(), 0, "exit status")
    expect_equal(secret_left(), [], "files holding the deleted note's text after the exit")
    expect_equal(sorted(read_text(notes_dir, i) for i in range(2)), ["keep one", "keep two"],
                 "the texts left")


FAULTS = [
    ("signal_with_question_open", journey_signal_with_question_open),
    ("signal_with_about_open", journey_signal_with_about_open),
    ("display_lost", journey_display_lost),
    ("unwritable_folder", journey_unwritable_folder),
    ("unreadable_files", journey_unreadable_files),
    ("two_instances_one_folder", journey_two_instances_one_folder),
    ("hostile_stores", journey_hostile_stores),
    ("signal_during_load", journey_signal_during_load),
    ("no_tray_hidden_palette", journey_no_tray_hidden_palette),
    ("deleted_note_leaves_no_text", journey_deleted_note_leaves_no_text),
]


if __name__ == "__main__":
    sys.exit(main(FAULTS, __doc__.split("\n\n")[0]))
