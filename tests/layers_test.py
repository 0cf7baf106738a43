#!/usr/bin/env python3
"""The program's layers, as its includes show them: every include runs down,
and the platform's own headers are included only where a file says so.

    layers_test.py SOURCE_DIR

The layers are the folders that the top CMakeLists.txt adds with
add_subdirectory, in that order, from the bottom up; a file belongs to the
layer of the folder it lies in (tests kept beside a layer belong to it too).
A file may include files of its own layer and of the layers below it. The
build's libraries follow the same layers, so that a call that runs up does
not link; this test also catches an include that runs up without a call.
The program is for GTK 3 on X11: its calls of GTK, GDK, ATK, Pango, Cairo,
Xlib and POSIX lie in files whose names end in Gtk, Pango, X11 or Posix
(DesktopGtk.cpp, StoreFilePosix.cpp, ...); no other file of the program
includes their headers (tests may). Prints every include that breaks
either rule and exits non-zero when there is one."""

import os
import re
import sys

# The headers of the platform's own interfaces.
PLATFORM = re.compile(r"^(gtk/|gdk/|gdk-pixbuf/|atk/|pango/|cairo|X11/|libdbusmenu-glib/|"
                      r"glib-unix\.h$|unistd\.h$|fcntl\.h$|dirent\.h$|poll\.h$|strings\.h$|sys/)")
PLATFORM_FILE = re.compile(r"(Gtk|Pango|X11|Posix)\.(cpp|h)$")


def layers(root):
    """The layer folders, bottom first, as the top CMakeLists.txt adds them."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    folders = re.findall(r"^add_subdirectory\(([^)\s]+)\)", text, re.M)
    return [d for d in folders if d not in ("bench", "tests", "po")]


def layer_of(path, order):
    """The layer a path belongs to: the longest layer folder it lies in."""
    found = None
    for folder in order:
        if path.startswith(folder + "/") and (found is None or len(folder) > len(found)):
            found = folder
    return found


def main():
    root = sys.argv[1]
    order = layers(root)
    if len(order) < 2:
        print("found no layers in %s/CMakeLists.txt" % root)
        return 1
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    system = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)
    faults = []
    seen = 0
    for folder in order:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
            rel_dir = os.path.relpath(dirpath, root)
            # A layer folder inside this one is a layer of its own.
            dirnames[:] = [d for d in dirnames
                           if os.path.join(rel_dir, d).replace(os.sep, "/") not in order]
            for name in sorted(filenames):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(rel_dir, name).replace(os.sep, "/")
                seen += 1
                own = layer_of(path, order)
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    text = f.read()
                is_test = "/tests/" in path
                if not is_test and not PLATFORM_FILE.search(name):
                    for header in system.findall(text):
                        if PLATFORM.match(header):
                            faults.append("%s: includes <%s>, a platform header, in a file not "
                                          "named for the platform" % (path, header))
                for target in include.findall(text):
                    if "/" not in target:
                        # A file beside this one (an image of res/).
                        continue
                    theirs = layer_of(target, order)
                    if theirs is None:
                        faults.append("%s: includes %s, which belongs to no layer" % (path, target))
                    elif order.index(theirs) > order.index(own):
                        faults.append("%s (%s) includes %s (%s), a layer above" %
                                      (path, own, target, theirs))
    for fault in faults:
        print(fault)
    print("%d files in %d layers (%s); %d include(s) against the layers or the platform rule" %
          (seen, len(order), ", ".join(order), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
