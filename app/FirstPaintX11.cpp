#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <unordered_set>
#include <vector>

#include "app/FirstPaint.h"
#include "ui/WindowStateGtk.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {
bool watching = false;
// The top levels that the server has shown viewable (mapped with every
// window above them) and not unmapped since.
std::unordered_set<unsigned long> viewable;

// Every X event, before the toolkit turns it into its own.
GdkFilterReturn OnXEvent(GdkXEvent* native, GdkEvent*, gpointer)
{
    const XEvent* event = static_cast<const XEvent*>(native);
    // The toolkit may hide a window and show it again (when it learns the
    // size of the window manager's frame): it is viewable once more only
    // when the server says so.
    if (event->type == UnmapNotify)
        viewable.erase(event->xunmap.window);
    return GDK_FILTER_CONTINUE;
}

bool ViewableOnServer(GdkWindow* window)
{
    const unsigned long id = GDK_WINDOW_XID(window);
    if (viewable.count(id))
        return true;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(GDK_WINDOW_XDISPLAY(window), id, &attributes) ||
        attributes.map_state != IsViewable)
        return false;
    viewable.insert(id);
    return true;
}

// Asks again a little later: nothing may come from the server meanwhile,
// and the toolkit draws at its own pace.
void LookAgainSoon()
{
    static guint pending = 0;
    if (pending)
        return;
    pending = g_timeout_add(
        5,
        [](gpointer) -> gboolean {
            pending = 0;
            wxWakeUpIdle();
            return G_SOURCE_REMOVE;
        },
        nullptr);
}
} // namespace

void FirstPaint::Watch()
{
    if (watching)
        return;
    watching = true;
    gdk_window_add_filter(nullptr, OnXEvent, nullptr);
}

bool FirstPaint::Done()
{
    std::vector<GdkWindow*> shown;
    for (const wxWindow* win : wxTopLevelWindows) {
        if (!win->IsShown())
            continue;
        GdkWindow* window = WindowState::GdkWindowOf(win);
        // Its MapNotify is an event, after which the loop runs dry again;
        // the server sends no expose before the window manager has mapped
        // the window's frame too.
        if (!WindowState::MappedOnServer(window))
            return false;
        shown.push_back(window);
    }
    for (GdkWindow* window : shown) {
        if (!ViewableOnServer(window)) {
            LookAgainSoon();
            return false;
        }
    }
    // Every expose that the maps brought is in by now; those not yet taken
    // from the queue are taken first.
    GdkDisplay* display = gdk_display_get_default();
    gdk_display_sync(display);
    if (XEventsQueued(GDK_DISPLAY_XDISPLAY(display), QueuedAlready) > 0 || gdk_events_pending()) {
        wxWakeUpIdle();
        return false;
    }
    for (GdkWindow* window : shown) {
        if (WindowState::DrawingPending(window)) {
            LookAgainSoon();
            return false;
        }
    }
    return true;
}
