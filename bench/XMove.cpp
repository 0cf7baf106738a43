// Moves the windows of one process as a window manager's move would: every
// viewable, undecorated top-level window whose _NET_WM_PID is PID is asked
// to move by (DX, DY) through the X server, where the window manager takes
// the request; then waits until the X server has every one of them at its
// new place. The start-up benchmark (bench/startup_bench.py) moves every
// shown note of the program, every frame of the floors and every window of
// the trivial client and of its peers this way before it ends them, and
// checks that the program saved the new places.
//
//   mokurenp_xmove PID DX DY [SECONDS]
//
// Prints one line "WINDOW X Y" per window moved, with the place it had, then
// "moved K windows" once they are all where they were sent. Ends with status
// 1 when some are not there after SECONDS (default 60).
//
//   mokurenp_xmove --count PID
//
// Prints how many such windows PID has (for a peer that prints no ready
// line: its windows are on the screen once they are all viewable).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {
struct Moved
{
    Window window;
    int x;
    int y;
};

// The first CARDINAL-sized item of a property, or `fallback`.
long PropertyItem(Display* dpy, Window w, Atom property, int item, long fallback)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long value = fallback;
    if (XGetWindowProperty(dpy, w, property, 0, 8, False, AnyPropertyType, &type, &format, &items,
                           &after, &data) == Success &&
        data && format == 32 && items > static_cast<unsigned long>(item))
        value = reinterpret_cast<long*>(data)[item];
    if (data)
        XFree(data);
    return value;
}

bool HasProperty(Display* dpy, Window w, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(dpy, w, property, 0, 0, False, AnyPropertyType, &type,
                                        &format, &items, &after, &data) == Success &&
                     type != None;
    if (data)
        XFree(data);
    return has;
}

// The client window within a window manager's frame: the first window
// below `w` that has WM_STATE (as xprop and xdotool find it), or None.
Window ClientOf(Display* dpy, Window w, Atom wmState, int depth)
{
    if (HasProperty(dpy, w, wmState))
        return w;
    if (depth > 3)
        return None;
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count))
        return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i)
        found = ClientOf(dpy, children[i], wmState, depth + 1);
    if (children)
        XFree(children);
    return found;
}

// A window that went away (its process ended) is no fault of the mover's:
// the request that named it fails, and the window counts as gone.
extern "C" int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

enum class Place
{
    There,
    NotYet,
    Gone
};

Place Where(Display* dpy, Window w, Window root, int x, int y)
{
    int rx = 0;
    int ry = 0;
    Window child = None;
    if (!XTranslateCoordinates(dpy, w, root, 0, 0, &rx, &ry, &child))
        return Place::Gone;
    return rx == x && ry == y ? Place::There : Place::NotYet;
}

// Every viewable, undecorated top-level window of `pid`, with its place.
bool FindWindows(Display* dpy, long pid, std::vector<Moved>* found)
{
    const Window root = DefaultRootWindow(dpy);
    const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    const Atom wmPid = XInternAtom(dpy, "_NET_WM_PID", False);
    const Atom motifHints = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
    // The Motif hints' flag that says their decorations field counts.
    const long decorationsFlag = 1L << 1;

    Window rootReturn = None;
    Window parent = None;
    Window* tops = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, root, &rootReturn, &parent, &tops, &count))
        return false;
    for (unsigned int i = 0; i < count; ++i) {
        const Window client = ClientOf(dpy, tops[i], wmState, 0);
        if (client == None || PropertyItem(dpy, client, wmPid, 0, -1) != pid)
            continue;
        const long flags = PropertyItem(dpy, client, motifHints, 0, 0);
        if (!(flags & decorationsFlag) || PropertyItem(dpy, client, motifHints, 2, 1) != 0)
            continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(dpy, client, &attributes) || attributes.map_state != IsViewable)
            continue;
        int x = 0;
        int y = 0;
        Window child = None;
        if (!XTranslateCoordinates(dpy, client, root, 0, 0, &x, &y, &child))
            continue;
        found->push_back({client, x, y});
    }
    if (tops)
        XFree(tops);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const bool counting = argc == 3 && std::strcmp(argv[1], "--count") == 0;
    if (!counting && argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: mokurenp_xmove PID DX DY [SECONDS]\n"
                             "       mokurenp_xmove --count PID\n");
        return 2;
    }
    const long pid = std::strtol(argv[counting ? 2 : 1], nullptr, 10);
    const int dx = counting ? 0 : std::atoi(argv[2]);
    const int dy = counting ? 0 : std::atoi(argv[3]);
    const double seconds = argc == 5 ? std::atof(argv[4]) : 60.0;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "mokurenp_xmove: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreError);
    const Window root = DefaultRootWindow(dpy);
    std::vector<Moved> moved;
    if (!FindWindows(dpy, pid, &moved)) {
        std::fprintf(stderr, "mokurenp_xmove: cannot list the windows\n");
        return 2;
    }
    if (counting) {
        std::printf("%zu\n", moved.size());
        return 0;
    }

    // All requests at once, as a burst of moves reaches the window manager.
    for (const Moved& m : moved)
        XMoveWindow(dpy, m.window, m.x + dx, m.y + dy);
    XSync(dpy, False);
    for (const Moved& m : moved)
        std::printf("%lu %d %d\n", static_cast<unsigned long>(m.window), m.x, m.y);
    std::fflush(stdout);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Each window asked again until it is there.
    std::vector<Moved> missing = moved;
    size_t gone = 0;
    for (;;) {
        std::vector<Moved> still;
        for (const Moved& m : missing) {
            const Place place = Where(dpy, m.window, root, m.x + dx, m.y + dy);
            if (place == Place::NotYet)
                still.push_back(m);
            gone += place == Place::Gone ? 1 : 0;
        }
        missing.swap(still);
        if (gone > 0) {
            std::fprintf(stderr, "mokurenp_xmove: %zu of %zu windows went away while moving\n",
                         gone, moved.size());
            return 1;
        }
        if (missing.empty() || std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!missing.empty()) {
        std::fprintf(stderr, "mokurenp_xmove: %zu of %zu windows not at their new places\n",
                     missing.size(), moved.size());
        return 1;
    }
    std::printf("moved %zu windows\n", moved.size());
    return 0;
}
