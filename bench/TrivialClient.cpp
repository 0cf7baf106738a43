// The limit of the start-up benchmark: what N top-level windows cost when
// nothing but Xlib and the window manager stand between them and the
// screen. N undecorated windows, each placed and sized as the floor's frames
// and the generated stores' notes are, mapped through the window manager and
// drawn on every expose. Run by bench/startup_bench.py beside the program and
// the floors.
//
//   mokurenp_trivial N
//
// One line "trivial: ready, N windows" goes to stderr once every window has
// been mapped, every expose that came has been drawn, and after a round trip
// to the X server no event is left waiting. SIGTERM, SIGINT or SIGHUP ends
// the process after a flush of the connection: it has nothing to save and
// leaves its windows to the X server, as the floors leave their frames.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/SignalPipe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

namespace {

// What a window manager reads as "no decorations", as GTK sets it for a
// frame without a border (the Motif hints: flags, functions, decorations,
// input mode, status).
constexpr long kMwmHintsDecorations = 1L << 1;

struct Pad
{
    Window window = 0;
    int index = 0;
    bool mapped = false;
};

void Draw(Display* dpy, GC gc, const Pad& pad, unsigned long ink, unsigned long paper)
{
    XSetForeground(dpy, gc, paper);
    XFillRectangle(dpy, pad.window, gc, 0, 0, 200, 150);
    XSetForeground(dpy, gc, ink);
    XFillRectangle(dpy, pad.window, gc, 0, 0, 200, 12);
    const std::string label = std::to_string(pad.index);
    XDrawString(dpy, pad.window, gc, 6, 30, label.c_str(), static_cast<int>(label.size()));
}
} // namespace

int main(int argc, char** argv)
{
    char* end = nullptr;
    const long count = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
    if (argc != 2 || end == argv[1] || *end != '\0' || count < 0 || count > 100000) {
        std::fprintf(stderr, "usage: mokurenp_trivial N\n");
        return 2;
    }
    if (!signalpipe::Install()) {
        std::perror("mokurenp_trivial: signal pipe");
        return 1;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "mokurenp_trivial: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(dpy);
    const Window root = RootWindow(dpy, screen);
    const unsigned long ink = BlackPixel(dpy, screen);
    const unsigned long paper = WhitePixel(dpy, screen);
    const Atom motifHints = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
    const Atom wmPid = XInternAtom(dpy, "_NET_WM_PID", False);
    const Atom wmState = XInternAtom(dpy, "_NET_WM_STATE", False);
    const Atom skipTaskbar = XInternAtom(dpy, "_NET_WM_STATE_SKIP_TASKBAR", False);
    const long pid = static_cast<long>(getpid());
    const long motif[5] = {kMwmHintsDecorations, 0, 0, 0, 0};

    // The floor's layout: 200x150 on a grid of 37x23 steps over the screen.
    const int width = 200;
    const int height = 150;
    const int columns = std::max(1, (DisplayWidth(dpy, screen) - width) / 37);
    const int rows = std::max(1, (DisplayHeight(dpy, screen) - height) / 23);

    // Xlib's own table from a window to its pad.
    const XContext context = XUniqueContext();
    std::vector<Pad> pads(static_cast<size_t>(count));
    XSizeHints* hints = XAllocSizeHints();
    for (int i = 0; i < count; ++i) {
        Pad& pad = pads[static_cast<size_t>(i)];
        pad.index = i;
        const int x = (i % columns) * 37;
        const int y = ((i / columns) % rows) * 23;
        XSetWindowAttributes attributes;
        attributes.background_pixel = paper;
        attributes.event_mask = StructureNotifyMask | ExposureMask;
        pad.window = XCreateWindow(dpy, root, x, y, width, height, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWBackPixel | CWEventMask, &attributes);
        hints->flags = USPosition | PPosition | PSize;
        hints->x = x;
        hints->y = y;
        hints->width = width;
        hints->height = height;
        XSetWMNormalHints(dpy, pad.window, hints);
        XStoreName(dpy, pad.window, "trivial");
        XChangeProperty(dpy, pad.window, wmPid, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        XChangeProperty(dpy, pad.window, motifHints, motifHints, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(motif), 5);
        XChangeProperty(dpy, pad.window, wmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&skipTaskbar), 1);
        XSaveContext(dpy, pad.window, context, reinterpret_cast<XPointer>(&pad));
        XMapWindow(dpy, pad.window);
    }
    XFree(hints);
    GC gc = XCreateGC(dpy, root, 0, nullptr);
    XFlush(dpy);

    long mapped = 0;
    bool ready = false;
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {signalpipe::fds[0], POLLIN, 0}};
    for (;;) {
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            XPointer found = nullptr;
            if (XFindContext(dpy, event.xany.window, context, &found) != 0)
                continue;
            Pad& pad = *reinterpret_cast<Pad*>(found);
            if (event.type == MapNotify && !pad.mapped) {
                pad.mapped = true;
                ++mapped;
            } else if (event.type == Expose && event.xexpose.count == 0) {
                Draw(dpy, gc, pad, ink, paper);
            }
        }
        if (!ready && mapped == count) {
            // Every request taken by the server, and nothing that came back
            // with the round trip is left unhandled.
            XSync(dpy, False);
            if (XEventsQueued(dpy, QueuedAlready) == 0) {
                ready = true;
                std::fprintf(stderr, "trivial: ready, %ld windows\n", count);
                std::fflush(stderr);
            }
            continue;
        }
        XFlush(dpy);
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            std::perror("mokurenp_trivial: poll");
            return 1;
        }
        if (fds[1].revents & POLLIN) {
            XFlush(dpy);
            std::fflush(stderr);
            _exit(0);
        }
    }
}
