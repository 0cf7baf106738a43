#!/usr/bin/env python3
"""Two machines sharing one notes folder through real Syncthing: two
programs, each on an X server of its own with its own runtime folder and its
own notes folder, and two Syncthing instances on loopback joining the two
folders. Everything a user does is real input; what is judged is what each
program shows and what each folder holds once both sides are quiet.

    sync.py --program PATH --logs DIR [--timeout S]
"""

import collections
import contextlib
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from faults import files_of, private_display  # noqa: E402
from journeys import (EXIT_TIMEOUT, FOLD_BUTTON, create_note, delete_dialog,  # noqa: E402
                      expect, expect_equal, free_note, main, move_note, open_area,
                      open_menu_item, strip_point, text_point, type_into, yes_button)
from program import read_settings, write_store  # noqa: E402
from syncthing_pair import Pair  # noqa: E402
from xdesk import Failure, wait_for  # noqa: E402

# The palette's trash button, from the palette window's lower right corner.
TRASH_BUTTON_FROM_CORNER = (50, 26)
TRASH_TITLE = "ゴミ箱"

Note = collections.namedtuple("Note", "text holder x y open")


@contextlib.contextmanager
def on(display):
    """Input and window queries go to `display` meanwhile."""
    previous = os.environ.get("DISPLAY")
    os.environ["DISPLAY"] = display
    try:
        yield
    finally:
        os.environ["DISPLAY"] = previous


def folder_notes(folder):
    """The notes a folder holds, by identity: {uid: Note}; None while the
    folder is between two saves (a text missing, an entry without one)."""
    try:
        settings = read_settings(folder)
        count = int(settings["TagCount"])
        uids = [settings.get("Tag%d.uid" % i) for i in range(count)]
        if not all(uids):
            return None
        notes = {}
        for i, uid in enumerate(uids):
            with open(os.path.join(folder, "Tag%d.txt" % i), "rb") as f:
                text = f.read().decode("utf-8").replace("\r\n", "\n")
            parent = int(settings["Tag%d.parent" % i])
            notes[uid] = Note(text, uids[parent] if 0 <= parent < count else None,
                              int(settings["Tag%d.x" % i]), int(settings["Tag%d.y" % i]),
                              int(settings["Tag%d.open" % i]))
        return notes
    except (OSError, KeyError, ValueError, UnicodeDecodeError):
        return None


def texts(notes):
    return sorted(n.text for n in notes.values())


def one(notes, text):
    """The note of `notes` whose text is `text`, or None."""
    found = [n for n in notes.values() if n.text == text]
    return found[0] if len(found) == 1 else None


def leftovers(folder):
    """What a sync must not leave: copies kept aside, conflict copies."""
    return sorted(n for n in files_of(folder)
                  if n.endswith(".bak") or ".sync-conflict-" in n or "conflicted copy" in n)


class Side:
    """One machine: its display, its folder and its program."""

    def __init__(self, j, name, display, folder):
        self.j = j
        self.name = name
        self.display = display
        self.folder = folder
        with on(display):
            self.p = j.program(folder, j.folder("run-" + name))
        self.ready = None

    def notes(self):
        with on(self.display):
            return self.p.notes()

    def note_with(self, text):
        """The window of the free note whose text starts with `text`, found by
        its place in the folder."""
        settings = read_settings(self.folder)
        for i in range(int(settings["TagCount"])):
            with open(os.path.join(self.folder, "Tag%d.txt" % i), "rb") as f:
                if f.read().decode("utf-8").startswith(text):
                    x, y = int(settings["Tag%d.x" % i]), int(settings["Tag%d.y" % i])
                    for n in self.notes():
                        if (n.x, n.y) == (x, y):
                            return n
        raise Failure("%s shows no note with the text %r at its stored place" % (self.name, text))

    def type_at_end(self, text, words):
        """Types `words` at the end of the note that starts with `text`, and
        ends the editing with a click on the empty desktop."""
        note = self.note_with(text)
        with on(self.display):
            type_into(self.j, note, text_point(note), [])
            self.j.hands.key("ctrl+End")
            self.j.hands.type(words)
            self.j.hands.click((5, 1190))


def journey_two_machines(j):
    root = j.folder("machines")
    folder_a, folder_b = os.path.join(root, "a"), os.path.join(root, "b")
    os.makedirs(folder_a)
    os.makedirs(folder_b)
    write_store(folder_a, (1300, 40), [free_note(100, 200, 300, 200),
                                       free_note(500, 200, 300, 200),
                                       free_note(900, 200, 300, 200)],
                ["first", "second", "third"])
    pair = Pair(j, root, folder_a, folder_b)
    pair.start()
    pair.wait_synced(j.timeout * 2, "the store to reach the second folder")
    expect_equal(sorted(files_of(folder_b)), sorted(files_of(folder_a)), "the second folder")

    def quiet(what, check=None):
        """Both folders the same notes, every program's save synced, and
        `check` true of them; answers the notes."""
        seen = {}

        def settled():
            pair.wait_synced(j.timeout * 2, "Syncthing to settle (%s)" % what)
            a, b = folder_notes(folder_a), folder_notes(folder_b)
            if a is None or a != b or (check and not check(a)):
                seen["last"] = (a, b)
                return None
            return a
        try:
            # The programs save a second after a change and take in what
            # arrives half a second after it: a few rounds.
            return wait_for(settled, j.timeout * 3, "both folders to agree (%s)" % what)
        except Failure as e:
            raise Failure("%s; last seen: %r" % (e, seen.get("last")))

    with private_display(j):
        display_a = os.environ["DISPLAY"]
        with private_display(j):
            display_b = os.environ["DISPLAY"]
            # Both take up the store, which has no identities yet, at once.
            a = Side(j, "a", display_a, folder_a)
            b = Side(j, "b", display_b, folder_b)
            expect_equal(a.p.wait_ready(), 3, "notes at the start on a")
            expect_equal(b.p.wait_ready(), 3, "notes at the start on b")
            with on(display_a):
                a.p.settled_notes(3, "the notes on a")
            with on(display_b):
                b.p.settled_notes(3, "the notes on b")
            # Both programs have given every note its identity.
            quiet("the first saves", lambda n: len(n) == 3)

            # Edits of different notes on both sides.
            a.type_at_end("first", " from a")
            b.type_at_end("second", " from b")
            quiet("edits of two notes",
                  lambda n: one(n, "first from a") and one(n, "second from b"))

            # The same note edited on both sides at once: both texts stay.
            a.type_at_end("third", " here")
            b.type_at_end("third", " there")
            notes = quiet("one note edited on both sides",
                          lambda n: one(n, "third here") and one(n, "third there"))
            expect_equal(len(notes), 4, "notes after the simultaneous edit")

            # On a: a note made, nested into another new note, which is
            # moved, folded and deleted with it, and both brought back from
            # the trash.
            with on(display_a):
                a.p.settled_notes(4, "the four notes on a")
                holder = create_note(j, a.p, (300, 600))
                type_into(j, holder, text_point(holder), ["holder on a"])
                made = create_note(j, a.p, (900, 650))
                type_into(j, made, text_point(made), ["made on a"])
                j.hands.click((5, 1190))
                holder, area = open_area(j, a.p, a.p.note(holder.wid))
                made = a.p.note(made.wid)
                target = (area[0] + area[2] // 2 - made.w // 2, area[1] + area[3] // 2 - made.h // 2)
                j.hands.drag(text_point(made), (target[0] + text_point(made)[0] - made.x,
                                                target[1] + text_point(made)[1] - made.y))
                a.p.settled_notes(5, "the made note inside the holder on a")

            def nested(n):
                h, m = one(n, "holder on a"), one(n, "made on a")
                return h and m and m.holder == [u for u, x in n.items() if x == h][0]
            quiet("a note nested into a new one", nested)
            with on(display_a):
                holder = move_note(j, a.p, a.p.note(holder.wid), (400, 560))
                j.hands.click((holder.x + FOLD_BUTTON[0], holder.y + FOLD_BUTTON[1]))
            quiet("the holder moved and folded",
                  lambda n: nested(n) and one(n, "holder on a").x == 400
                  and one(n, "holder on a").open == 0)
            with on(display_a):
                holder = a.p.settled_note(holder.wid, "the folded holder on a")
                open_menu_item(j, a.p, strip_point(holder, below=holder.h // 2), 1, 2)
                box = delete_dialog(j, a.p)
                j.hands.click(yes_button(box))
            quiet("the deletion", lambda n: not one(n, "holder on a") and not one(n, "made on a"))
            with on(display_a):
                palette = wait_for(a.p.palette, j.timeout, "the palette on a")
                j.hands.click((palette.x + palette.w - TRASH_BUTTON_FROM_CORNER[0],
                               palette.y + palette.h - TRASH_BUTTON_FROM_CORNER[1]))
                wait_for(lambda: [d for d in a.p.dialogs() if d.name == TRASH_TITLE],
                         j.timeout, "the trash's box on a")
                j.hands.key("Return")
                j.hands.key("Escape")
            notes = quiet("the notes brought back",
                          lambda n: nested(n) and one(n, "holder on a").x == 400)
            expect_equal(texts(notes), sorted(["first from a", "second from b", "third here",
                                               "third there", "holder on a", "made on a"]),
                         "the notes of both folders")

            # Both programs show them all.
            for side in (a, b):
                with on(side.display):
                    side.p.settled_notes(5, "the five notes on %s" % side.name)
            # Both end at once: both save their palettes, and Syncthing may
            # keep one settings file as a conflict copy that no program is
            # there to take in.
            for side in (a, b):
                with on(side.display):
                    expect_equal(side.p.terminate(EXIT_TIMEOUT), 0, "exit status on " + side.name)
            pair.wait_synced(j.timeout * 2, "Syncthing after the end")
            expect_equal(folder_notes(folder_a), folder_notes(folder_b), "the folders at the end")
            # The next start on each machine, one after the other, takes in
            # what is left and loses nothing.
            for side in (a, b):
                with on(side.display):
                    side.p = j.program(side.folder, j.folder("run-%s-again" % side.name))
                    expect_equal(side.p.wait_ready(), 6, "notes at the next start on " + side.name)
                    side.p.settled_notes(5, "the five notes on %s again" % side.name)
                    pair.wait_synced(j.timeout * 2, "Syncthing after the start on " + side.name)
                    expect_equal(side.p.terminate(EXIT_TIMEOUT), 0,
                                 "exit status on %s again" % side.name)
                pair.wait_synced(j.timeout * 2, "Syncthing after the end on " + side.name)
    expect_equal(folder_notes(folder_a), folder_notes(folder_b), "the folders at the end")
    expect_equal(len(folder_notes(folder_a)), 6, "notes at the end")
    for folder in (folder_a, folder_b):
        expect_equal(leftovers(folder), [], "copies left in " + folder)
    pair.stop()


SYNC = [
    ("two_machines", journey_two_machines),
]


if __name__ == "__main__":
    sys.exit(main(SYNC, __doc__.split("\n\n")[0]))
