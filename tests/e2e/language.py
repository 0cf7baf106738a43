#!/usr/bin/env python3
"""The real program in the languages its users set: every window, menu, box,
tooltip and notice it shows, read over AT-SPI as a screen reader reads them
(atspi_client.py, Debian's python3-pyatspi) and through a StatusNotifierItem
panel (sni_panel.py) for the tray's item, opened with real input (xdotool).

In English (LANG=en_US.UTF-8, or LANGUAGE=fr:en where French has no
catalogue) no text holds a Japanese character; in Japanese (ja_JP.UTF-8,
C.UTF-8, or English when the catalogue folder is empty) the texts are the
program's own, and the toolkit's buttons are Japanese too.

    language.py --program PATH --logs DIR [--only NAME ...]"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from access import client  # noqa: E402
from journeys import (EXIT_TIMEOUT, StatusNotifierPanel, accessible_env,  # noqa: E402
                      accessible_program_env, expect, expect_equal, free_note, main)
from program import BORDER, write_store  # noqa: E402
from xdesk import (Failure, focused_window, move_pointer, run, settled,  # noqa: E402
                   tray_host_present, tray_icon_of, wait_for)

# Kana, CJK punctuation, ideographs and the full-width forms.
JAPANESE = re.compile("[\u3000-\u30ff\u3400-\u9fff\uff00-\uffef]")

# A box's message, what the About box says and a notice are labels of the
# window; these are the first words of each in the two interfaces.
TEXTS = {
    "en": {
        "palette": "Control Palette",
        "create_box": "New Note",
        "create": "Make a Note",
        "list": "Notes",
        "search": "Search",
        "trash": "Trash",
        "fold": "Open or close the take-in area",
        "hide": "Hide",
        "menu": ["Always on Top", "Delete"],
        "delete_caption": "Delete Window",
        "delete_question": "Delete this window?\n"
                           "Note: the windows inside this window are deleted as well.",
        "yes": ("Yes",),
        "no": ("No",),
        "ok": ("OK",),
        "bar_close_tip": "Hide this notification message.",
        "tray_title": "Mokurenp",
        "tray_menu": ["_Show the Palette", "_Exit", "", "_Help", "_About", "",
                      "Start at _Login"],
        "about_caption": "About Mokurenp",
        "about_text": "Mokurenp\nVersion: ",
        "trash_title": "Trash",
        "trash_list": "Deleted notes",
        "trash_empty": "The trash is empty.",
        # What the trash says of a deleted note that held one note, of one
        # that held two: the date in between.
        "trash_line": (r"holder one \(with 1 more note, deleted ", r"\)"),
        "trash_lines": (r"holder two \(with 2 more notes, deleted ", r"\)"),
        "restore": "Restore",
        "close": "Close",
        "store_notice": "The notes folder held files that could not be read or that were "
                        "mended.",
        "help_missing": "The help page is missing: ",
        "help_page": "/doc/help.en.htm",
        "cannot_open": "Could not open: http://example.invalid/page\n",
    },
    "ja": {
        "palette": "コントロールパレット",
        "create_box": "ぴと生成",
        "create": "ぴと出現",
        "list": "ぴとリスト",
        "search": "検索",
        "trash": "ゴミ箱",
        "fold": "取り込みエリアの開閉",
        "hide": "非表示",
        "menu": ["最前面表示(T)", "削除(D)"],
        "delete_caption": "ウィンドウの削除",
        "delete_question": "このウィンドウを削除しますか\n"
                           "注意）このウィンドウの中に含まれるウィンドウも削除されます",
        # The toolkit's buttons as GTK's catalogue gives them, or wx's.
        "yes": ("はい(Y)", "はい (Y)"),
        "no": ("いいえ(N)", "いいえ (N)"),
        "ok": ("OK(O)", "OK (O)"),
        "bar_close_tip": "この通知メッセージを隠します。",
        "tray_title": "もくれんぷ",
        "tray_menu": ["パレットウィンドウ表示(_S)", "終了(_E)", "", "ヘルプ(_H)",
                      "本ソフトについて(_A)", "", "ログイン時に起動(_L)"],
        "about_caption": "本ソフトについて",
        "about_text": "もくれんぷ\nバージョン: ",
        "trash_title": "ゴミ箱",
        "trash_list": "削除したぴと",
        "trash_empty": "ゴミ箱は空です。",
        "trash_line": (r"holder one（ほか 1 枚を含む、", r" に削除）"),
        "trash_lines": (r"holder two（ほか 2 枚を含む、", r" に削除）"),
        "restore": "元に戻す",
        "close": "閉じる",
        "store_notice": "ぴとのフォルダに読めないファイルや直したファイルがありました。",
        "help_missing": "ヘルプのページが見つかりません: ",
        "help_page": "/doc/help.htm",
        "cannot_open": "開けませんでした: http://example.invalid/page\n",
    },
}

# The note that the store notice is about: its text holds a NUL, which no
# note's text may, and the program says it mended it.
BROKEN = b"mended\0note"
LINK = "http://example.invalid/page"
MENU_ITEMS = ("menu item", "check menu item")


def has_japanese(value):
    return bool(value) and bool(JAPANESE.search(value))


def japanese_of(objects):
    """Every name, description (a tooltip) and text among `objects` that
    holds a Japanese character, with where it was."""
    found = []
    for o in objects:
        for field in ("name", "description", "text"):
            if has_japanese(o.get(field)):
                found.append("%s %r in %r: %s %r" % (o["role"], o["name"], o["window"], field,
                                                     o[field]))
    return found


def showing(o):
    return "showing" in o["states"]


def windows(objects):
    """The top-level windows among `objects`."""
    return [o for o in objects if o["depth"] == 1]


def inside(objects, window):
    return [o for o in objects if o["window"] == window["name"]]


def named(objects, role, name):
    return [o for o in objects if o["role"] == role and o["name"] == name]


def unwrapped(text):
    """`text` without its white space: a notice wraps its lines where it
    likes."""
    return "".join((text or "").split())


def labels_text(objects):
    """What the labels among `objects` say, one line each, in order."""
    return "\n".join(o["text"] or "" for o in objects if o["role"] == "label" and o["text"])


class Screen:
    """The program's objects as an AT-SPI client reads them, and what was
    found wrong with their texts: every text is checked before the journey
    fails, so that one run tells all that is amiss."""

    def __init__(self, j, p, env, lang):
        self.j, self.p, self.env, self.lang = j, p, env, lang
        self.texts = TEXTS[lang]
        self.faults = []

    def objects(self):
        return client(self.p, self.env, "texts") or []

    def wait(self, condition, what):
        """Polls the objects until `condition(objects)` answers something
        true, and answers that."""
        return wait_for(lambda: condition(self.objects()), self.j.timeout, what)

    def opened(self, before, what):
        """The window that appears besides `before` (the windows' names), and
        the objects with it."""
        def new(objects):
            found = [w for w in windows(objects) if w["name"] not in before]
            return found and (found[0], objects)
        window, objects = self.wait(new, what)
        self.j.shot(what.replace(" ", "-"))
        return window, inside(objects, window), objects

    def closed(self, window, what):
        self.wait(lambda objects: objects and window["name"] not in
                  [w["name"] for w in windows(objects)], what)

    def check(self, condition, message):
        if not condition:
            self.faults.append(message)

    def check_equal(self, actual, wanted, what):
        self.check(actual == wanted, "%s: got %r, wanted %r" % (what, actual, wanted))

    def check_one_of(self, actual, wanted, what):
        self.check(actual in wanted, "%s: got %r, wanted one of %r" % (what, actual, wanted))

    def check_named(self, objects, role, key, what):
        self.check(named(objects, role, self.texts[key]),
                   "%s: no %s named %r; the %ss are named %s" % (
                       what, role, self.texts[key], role,
                       sorted({o["name"] for o in objects if o["role"] == role})))

    def own_language(self, objects, what):
        """In English: nothing Japanese among `objects`."""
        if self.lang == "en":
            found = japanese_of(objects)
            self.check(not found, "Japanese in %s: %s" % (what, "; ".join(found)))

    def end(self):
        expect(not self.faults, "under %s:\n  %s" % (self.lang, "\n  ".join(self.faults)))

    def click(self, obj, button=1):
        x, y, w, h = obj["extents"]
        self.j.hands.click((x + w // 2, y + h // 2), button)


def program_with_language(j, notes_dir, env, env_vars, catalogue_folder, no_locales, run_=1):
    """The program's `run_`-th start with the language variables
    `env_vars`, the others unset; with `catalogue_folder`, its catalogues
    looked for in an empty folder; with `no_locales`, the C library's
    locales looked for in an empty folder, as where none was generated."""
    program_env = dict(accessible_program_env(env), XDG_CONFIG_HOME=j.folder("config%d" % run_),
                       XDG_DATA_HOME=j.folder("data%d" % run_))
    program_env.update(env_vars)
    if catalogue_folder:
        program_env["MOKURENP_LOCALEDIR"] = j.folder("no-catalogues%d" % run_)
    if no_locales:
        program_env["LOCPATH"] = j.folder("no-locales%d" % run_)
    unset = [v for v in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG") if v not in env_vars]
    return j.program(notes_dir, j.folder("run%d" % run_), program_env,
                     wrapper=["env"] + [a for v in unset for a in ("-u", v)])


def language_journey(env_vars, lang, catalogue_folder=False, no_locales=False):
    """A journey under the language variables `env_vars` (the others unset)
    whose interface is in `lang`: the palette, the notes with their
    tooltips, the menus of a note and of a tree item, the delete question,
    the tray's item on a StatusNotifierItem panel and its About box, three
    notices (a mended file, a help page missing, a link that nothing opens),
    the trash box empty and with two deletions, and the XEmbed tray icon's
    menu at a second start without the panel."""

    def journey(j):
        notes_dir = j.folder("notes")
        # Besides: two notes that hold one and two notes, deleted with Yes.
        write_store(notes_dir, (40, 40), [
            free_note(600, 200, 300, 200), free_note(1000, 200, 300, 200),
            free_note(1000, 500, 300, 200),
            free_note(600, 500, 300, 300, open_=1, clip=150),
            dict(free_note(610, 720, 200, 60), parent=3),
            free_note(1000, 800, 500, 300, open_=1, clip=150),
            dict(free_note(1010, 1020, 200, 60), parent=5),
            dict(free_note(1250, 1020, 200, 60), parent=5),
        ], ["first note", "", "see " + LINK, "holder one", "held a", "holder two", "held b",
            "held c"])
        with open(os.path.join(notes_dir, "Tag1.txt"), "wb") as f:
            f.write(BROKEN)
        env = accessible_env(j)
        panel = StatusNotifierPanel(j, env["DBUS_SESSION_BUS_ADDRESS"])
        p = program_with_language(j, notes_dir, env, env_vars, catalogue_folder, no_locales)
        expect_equal(p.wait_ready(), 8, "notes at the start")
        s = Screen(j, p, env, lang)
        t = s.texts

        # A check that stops the journey ends it with the texts found wrong
        # before it.
        try:
            # The tray's item as a panel shows it.
            item = panel.wait("item")
            labels = [label for _, label, _, _ in item["menu"]]
            expect_equal(len(labels), len(t["tray_menu"]), "entries in the tray's menu")
            s.check_equal({"title": item["title"], "tooltip": item["tooltip"], "menu": labels},
                          {"title": t["tray_title"], "tooltip": t["tray_title"],
                           "menu": t["tray_menu"]}, "the tray's item")
            if lang == "en":
                found = [v for v in [item["title"], item["tooltip"]] + labels if has_japanese(v)]
                s.check(not found, "Japanese in the tray's item: %r" % found)

            # The palette with its notice about the mended file, and the notes.
            def palette_and_notes(objects):
                notice = [o for o in objects if o["role"] == "label" and showing(o)
                          and "Tag1.txt" in (o["text"] or "")]
                return len(windows(objects)) == 6 and notice and objects
            objects = s.wait(palette_and_notes, "the palette with its notice and the five free "
                             "notes")
            palette = [w for w in windows(objects)
                       if any(o["role"] == "tree" for o in inside(objects, w))]
            expect(len(palette) == 1, "no one palette among %r" % windows(objects))
            palette = palette[0]
            in_palette = inside(objects, palette)
            s.own_language(objects, "the palette and the notes")
            s.check_equal(palette["name"], t["palette"], "the palette's title")
            for role, key in (("push button", "create"), ("push button", "trash"),
                              ("text", "search"), ("tree", "list"), ("label", "create_box"),
                              ("label", "list"), ("push button", "close")):
                s.check_named(in_palette, role, key, "the palette")
            # The notice's close button tells what it does in the toolkit's words.
            closers = [o for o in in_palette if o["role"] == "push button" and showing(o)
                       and o["name"] == t["close"]]
            s.check([o["description"] for o in closers] == [t["bar_close_tip"]],
                    "the notice's close button's tooltip: %r" % closers)
            notice = [o["text"] for o in in_palette if o["role"] == "label" and showing(o)
                      and "Tag1.txt" in (o["text"] or "")][0]
            s.check(unwrapped(notice).startswith(unwrapped(t["store_notice"])),
                    "the store notice: %r" % notice)
            # Every note's two strip buttons, the held ones' too.
            strips = [o["name"] for o in objects if o["role"] == "push button"
                      and o["window"] != palette["name"]]
            for key in ("fold", "hide"):
                s.check_equal(strips.count(t[key]), 8, "the notes' buttons named %r" % t[key])

            # The strip buttons' tooltips, shown under the pointer: the note
            # tells the one under the pointer as its description.
            note = [w for w in windows(objects) if w["name"] == "first note"][0]
            x, y = note["extents"][:2]
            shown = None
            for key, at in (("fold", (x + BORDER + 9, y + BORDER + 9)),
                            ("hide", (x + BORDER + 9, y + BORDER + 28))):
                # In from outside, then a motion over the button itself.
                j.hands.bring_pointer((at[0] + 1, at[1] + 1))
                move_pointer(at)
                tip = s.wait(lambda objects: [o for o in inside(objects, note)
                                              if "has tooltip" in o["states"] and o["description"]
                                              and o["description"] != shown], "the %s button's "
                             "tooltip under the pointer" % key)[0]
                shown = tip["description"]
                s.check_equal(shown, t[key], "the %s button's tooltip" % key)
                s.own_language([tip], "the %s button's tooltip" % key)
            move_pointer(j.hands.rest)

            # The note's menu, and the delete question from it, answered No.
            j.hands.click((x + BORDER + 18, y + BORDER + 100), button=3)

            def menu(objects):
                return [o for o in objects if o["role"] in MENU_ITEMS and showing(o)]
            items = s.wait(menu, "the note's menu")
            j.shot("note-menu")
            s.own_language(items, "the note's menu")
            s.check_equal([o["name"] for o in items], t["menu"], "the note's menu")
            before = [w["name"] for w in windows(objects)]
            s.click(items[-1])
            box, question, _ = s.opened(before, "the delete question")
            s.own_language(question, "the delete question")
            s.check_equal(box["name"], t["delete_caption"], "the delete question's caption")
            s.check_equal(labels_text(question), t["delete_question"], "the delete question")
            buttons = [o for o in question if o["role"] == "push button"]
            # No, the default answer, whatever its name; Yes the other.
            no = [b for b in buttons if "is default" in b["states"]]
            expect(len(buttons) == 2 and len(no) == 1, "not two buttons, one of them the default, "
                   "in the delete question: %r" % buttons)
            yes = [b for b in buttons if b is not no[0]]
            s.check_one_of(no[0]["name"], t["no"], "the delete question's default button")
            s.check_one_of(yes[0]["name"], t["yes"], "the delete question's other button")
            s.click(no[0])
            s.closed(box, "the delete question to close after No")

            # The tree item's menu.
            item = named(in_palette, "tree item", "first note")
            expect(item, "no tree item for the first note")
            s.click(item[0], button=3)
            items = s.wait(menu, "the tree item's menu")
            s.own_language(items, "the tree item's menu")
            s.check_equal([o["name"] for o in items], t["menu"], "the tree item's menu")
            j.hands.key("Escape")
            s.wait(lambda objects: objects and not menu(objects), "the tree item's menu to close")

            # The About box from the tray's item.
            panel.command("click " + labels[4])
            panel.wait("clicked")
            box, about, _ = s.opened(before, "the About box")
            s.own_language(about, "the About box")
            s.check_equal(box["name"], t["about_caption"], "the About box's caption")
            s.check(labels_text(about).startswith(t["about_text"]),
                    "the About box's text: %r" % labels_text(about))
            ok = [o for o in about if o["role"] == "push button"]
            expect(len(ok) == 1, "no one button in the About box: %r" % ok)
            s.check_one_of(ok[0]["name"], t["ok"], "the About box's button")
            s.click(ok[0])
            s.closed(box, "the About box to close after OK")

            # The help page is not there: a notice says so.
            panel.command("click " + labels[3])
            panel.wait("clicked")

            def notice_with(words):
                return lambda objects: objects if [
                    o for o in objects if o["role"] == "label" and showing(o)
                    and unwrapped(words) in unwrapped(o["text"])] else None
            objects = s.wait(notice_with("/doc/help."), "the notice about the missing help page")
            s.own_language(objects, "the palette with the help page's notice")
            s.check(notice_with(t["help_missing"] + notes_dir + t["help_page"])(objects),
                    "the help page's notice: %r" % labels_text(inside(objects, palette)))

            # A link in a note that nothing opens: a notice says so.
            # A right click edits the note; the link then takes a double click.
            link = [w for w in windows(objects) if w["name"].startswith("see ")][0]
            x, y, w, h = link["extents"]
            wid = [n.wid for n in p.notes() if n.rect == (x, y, w, h)]
            expect(wid, "no window of the link's note at %r among %r"
                   % (link["extents"], p.notes()))
            j.hands.click((x + w // 2, y + h - 20), button=3)
            wait_for(lambda: focused_window() == wid[0], j.timeout,
                     "the keyboard on the link's note after a right click")
            j.hands.bring_pointer((x + 70, y + 13))
            run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"])
            objects = s.wait(notice_with(LINK), "the notice about the link that nothing opens")
            j.shot("link-notice")
            s.own_language(objects, "the palette with the link's notice")
            s.check(notice_with(t["cannot_open"])(objects), "the link's notice: %r"
                    % labels_text(inside(objects, palette)))
            # The reason GIO gives, in the interface's language: GLib's English
            # is always there, its Japanese only with its catalogue; an English
            # reason is left out of the Japanese notice.
            told = [o["text"] for o in inside(objects, palette) if o["role"] == "label"
                    and unwrapped(LINK) in unwrapped(o["text"])][0]
            reason = re.search(re.escape(unwrapped(LINK)) + r"\(([^()]+)\)", unwrapped(told))
            if lang == "en":
                s.check(reason, "the link's notice gives no reason: %r" % told)
            else:
                s.check(not reason or has_japanese(reason.group(1)),
                        "the link's notice gives a reason not in Japanese: %r" % told)
            j.hands.key("Escape")

            # The trash, empty.
            trash = [o for o in inside(objects, palette) if o["role"] == "push button"
                     and o["name"] == t["trash"]]
            expect(trash, "no trash button named %r" % t["trash"])
            s.click(trash[0])
            box, trash_box, _ = s.opened(before, "the empty trash box")
            s.own_language(trash_box, "the trash box")
            s.check_equal(box["name"], t["trash_title"], "the trash box's title")
            buttons = [o for o in trash_box if o["role"] == "push button"]
            s.check_equal(sorted(b["name"] for b in buttons), sorted([t["restore"], t["close"]]),
                          "the trash box's buttons")
            s.check([o for o in trash_box if t["trash_empty"] in (o["name"], o["text"])],
                    "the trash box does not say %r" % t["trash_empty"])
            s.check([o for o in trash_box if o["name"] == t["trash_list"]],
                    "the trash box's list is not named %r" % t["trash_list"])
            j.hands.key("Escape")
            s.closed(box, "the trash box to close after Escape")

            # The two holders deleted with Yes, each with the notes it holds.
            for name in ("holder one", "holder two"):
                holder = [w for w in windows(objects) if w["name"] == name][0]
                x, y = holder["extents"][:2]
                j.hands.click((x + BORDER + 18, y + BORDER + 100), button=3)
                s.click(s.wait(menu, "%s's menu" % name)[-1])
                box, question, _ = s.opened(before, "the question to delete %s" % name)
                s.own_language(question, "the question to delete %s" % name)
                s.check_equal(box["name"], t["delete_caption"], "the delete question's caption")
                yes = [o for o in question if o["role"] == "push button"
                       and "is default" not in o["states"]]
                expect(len(yes) == 1, "no one other button than the default: %r" % question)
                s.click(yes[0])
                s.closed(box, "the question to close after Yes")
                s.wait(lambda objects: objects and name not in
                       [w["name"] for w in windows(objects)],
                       "%s to go" % name)
            s.click(trash[0])
            box, trash_box, _ = s.opened(before, "the trash box")
            s.own_language(trash_box, "the trash box with two deletions")
            lines = [o["name"] for o in trash_box if o["role"] == "table cell"]
            when = r"\d{4}-\d\d-\d\d \d\d:\d\d"
            for key in ("trash_line", "trash_lines"):
                wanted = re.compile(t[key][0] + when + t[key][1])
                s.check([line for line in lines if wanted.fullmatch(line)],
                        "no line of the trash box is %r: %r" % (wanted.pattern, lines))
            j.hands.key("Escape")
            s.closed(box, "the trash box to close after Escape")

            panel.command("click " + labels[1])
            panel.wait("clicked")
            expect_equal(p.wait_exit(EXIT_TIMEOUT, "Exit in the tray's menu"), 0, "exit status")

            # Without a StatusNotifierItem panel the icon is in the X server's
            # tray, and its menu is the program's own.
            panel.proc.terminate()
            panel.proc.wait(10)
            if not tray_host_present():
                # The tray that the run began with has gone meanwhile.
                j.own(subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right",
                                        "--widthtype", "pixel", "--width", "120"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
                wait_for(tray_host_present, j.timeout, "trayer to take the system tray")
            p = program_with_language(j, notes_dir, env, env_vars, catalogue_folder, no_locales,
                                      2)
            expect_equal(p.wait_ready(), 3, "notes at the second start")
            s.p = p
            icon = settled(lambda: tray_icon_of("mokurenp"), j.timeout, "the tray icon in the tray")
            j.hands.click(icon, button=3)
            items = s.wait(menu, "the tray icon's menu")
            j.shot("tray-menu")
            s.own_language(items, "the tray icon's menu")
            s.check_equal([o["name"] for o in items],
                          [label.replace("_", "") for label in t["tray_menu"] if label],
                          "the tray icon's menu")
            j.hands.key("Escape")
            s.wait(lambda objects: objects and not menu(objects), "the tray icon's menu to close")
            expect_equal(p.terminate(), 0, "exit status of the second start")
        except Failure as e:
            s.faults.append(str(e))
        s.end()

    return journey


JOURNEYS = [
    ("en_US", language_journey({"LANG": "en_US.UTF-8"}, "en")),
    ("ja_JP", language_journey({"LANG": "ja_JP.UTF-8"}, "ja")),
    ("C", language_journey({"LANG": "C.UTF-8"}, "ja")),
    ("fr_then_en", language_journey({"LANGUAGE": "fr:en", "LANG": "fr_FR.UTF-8"}, "en")),
    ("fr_then_en_C", language_journey({"LANGUAGE": "fr:en", "LANG": "C.UTF-8"}, "en")),
    ("no_catalogue", language_journey({"LANG": "en_US.UTF-8"}, "ja", catalogue_folder=True)),
    # Where the locale was never generated the C library falls back to C.
    ("en_US_not_generated", language_journey({"LANG": "en_US.UTF-8"}, "en", no_locales=True)),
    ("ja_JP_not_generated", language_journey({"LANG": "ja_JP.UTF-8"}, "ja", no_locales=True)),
]


if __name__ == "__main__":
    sys.exit(main(JOURNEYS, __doc__.split("\n\n")[0]))
