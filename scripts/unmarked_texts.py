#!/usr/bin/env python3
"""Texts the user would see that are not marked for translation.

    unmarked_texts.py FILE...

A string literal that holds Japanese (any character beyond ASCII) is a text
of the interface and must be the message of Tr, TrN or Mark (Labels::Tr,
Translation::Tr), which scripts/update-po collects; so must a literal with
letters handed straight to what shows a text (a tooltip, a label, a title, a
menu item, a notice, a box). A line that says "not translated" in a comment
keeps its literals as they are (a log line, a file's own keys, the texts that
stay English in every language). Prints each literal that breaks the rule and
exits non-zero when there is one."""

import re
import sys

MARKS = {"Tr", "TrN", "Mark"}
# What shows its text argument to the user.
SHOWS = {"SetToolTip", "SetLabel", "SetLabelText", "SetTitle", "SetHint", "SetHelpText",
         "ShowNotice", "PostNotice", "MessageBox", "wxMessageBox", "wxButton", "wxStaticText",
         "wxStaticBoxSizer", "wxStaticBox", "Append", "AppendCheckItem", "SetName",
         "SetDescription", "atk_object_set_name", "atk_object_set_description",
         "gtk_widget_set_tooltip_text", "gtk_entry_set_placeholder_text", "SetStatusText",
         "SetAccessibleName", "SetDescriptiveText", "SetDrawnText", "wxLogWindow", "wxDialog"}
KEEP = "not translated"

LITERAL = re.compile(r'(?:u8|L|u|U)?"(?:[^"\\\n]|\\.)*"')
IDENT = re.compile(r"[A-Za-z_][A-Za-z_0-9]*$")


def blank_comments(text):
    """The text with comments and character literals blanked (same length),
    and the numbers of the lines whose comment says KEEP."""
    out = []
    keep = set()
    i = 0
    line = 1
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            if KEEP in text[i:end]:
                keep.add(line)
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            chunk = text[i:end]
            out.append(re.sub(r"[^\n]", " ", chunk))
            line += chunk.count("\n")
            i = end
        elif c == '"':
            m = LITERAL.match(text, i)
            end = m.end() if m else i + 1
            out.append(text[i:end])
            i = end
        elif c == "'":
            m = re.compile(r"'(?:[^'\\\n]|\\.)*'").match(text, i)
            end = m.end() if m else i + 1
            out.append(" " * (end - i))
            i = end
        else:
            if c == "\n":
                line += 1
            out.append(c)
            i += 1
    return "".join(out), keep


def enclosing_call(text, pos):
    """The name of the call whose parentheses hold position pos, or None."""
    depth = 0
    i = pos - 1
    while i >= 0:
        c = text[i]
        if c == '"':
            # Skip back over a literal.
            j = i - 1
            while j >= 0 and not (text[j] == '"' and text[j - 1] != "\\"):
                j -= 1
            i = j - 1
            continue
        if c in ")]}":
            depth += 1
        elif c in "([{":
            if depth == 0:
                if c != "(":
                    return None
                m = IDENT.search(text[:i].rstrip())
                return m.group(0) if m else None
            depth -= 1
        elif c == ";" and depth == 0:
            return None
        i -= 1
    return None


def main(paths):
    faults = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            original = f.read()
        text, keep = blank_comments(original)
        for m in LITERAL.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            if line in keep or line - 1 in keep:
                continue
            start_of_line = text.rfind("\n", 0, m.start()) + 1
            if text[start_of_line:m.start()].lstrip().startswith("#"):
                continue  # an include or another directive
            literal = m.group(0)
            call = enclosing_call(text, m.start())
            if call in MARKS:
                continue
            japanese = any(ord(ch) > 0x7F for ch in literal)
            if japanese:
                faults.append("%s:%d: a text not marked for translation: %s" % (path, line, literal))
            elif call in SHOWS and re.search(r"[A-Za-z]{2}", literal.strip('"')):
                faults.append("%s:%d: a text shown by %s not marked for translation: %s"
                              % (path, line, call, literal))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
