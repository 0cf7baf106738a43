#!/usr/bin/env python3
"""The program's layers, as its includes show them: every include runs down.

    layers_test.py SOURCE_DIR

From the bottom: the window-free store and model code; the images; the
notes; the palette; the application shell. app/ids.h, app/Labels.h and
app/Version.h are leaves that any layer may include and that include
nothing of the program. The build's libraries follow the same layers, so
that a call that runs up does not link; this test also catches an include
that runs up without a call. Prints every include that breaks the order and
exits non-zero when there is one."""

import os
import re
import sys

LEAVES = {"app/ids.h", "app/Labels.h", "app/Version.h"}
# The window-free code of note/: it links the toolkit's base only.
STORE = {"note/NoteGeometry", "note/TagRegistry", "note/NoteStore", "note/SettingsFile",
         "note/StoreFile", "note/StoreModel", "note/StoreText", "note/StoreSnapshot",
         "note/TextLinks"}
# Layer of a file, by its folder (and, in note/, whether it is store code).
ORDER = ["store", "res", "notes", "palette", "app"]


def layer(path):
    stem = os.path.splitext(path)[0]
    if stem in STORE:
        return "store"
    folder = path.split("/", 1)[0]
    return {"res": "res", "note": "notes", "palette": "palette", "app": "app"}.get(folder)


def main():
    root = sys.argv[1]
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    faults = []
    for folder in ("app", "note", "palette", "res"):
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if not name.endswith((".h", ".cpp")):
                continue
            path = folder + "/" + name
            with open(os.path.join(root, path), encoding="utf-8") as f:
                text = f.read()
            for target in include.findall(text):
                if "/" not in target:
                    # A file beside this one (an image of res/).
                    continue
                if path in LEAVES:
                    faults.append("%s: a leaf includes %s" % (path, target))
                    continue
                if target in LEAVES:
                    continue
                own, theirs = layer(path), layer(target)
                if theirs is None:
                    faults.append("%s: includes %s, which belongs to no layer" % (path, target))
                elif ORDER.index(theirs) > ORDER.index(own):
                    faults.append("%s (%s) includes %s (%s), a layer above" %
                                  (path, own, target, theirs))
    for fault in faults:
        print(fault)
    print("%d include(s) against the layers" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
