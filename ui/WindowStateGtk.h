// What GDK knows of a top-level window's state on the X server, shared by
// the program's windows and the ready rule that the benchmarks' floors
// compile in as well (header only, so that they need none of the program's
// libraries).
#pragma once

#include <gtk/gtk.h>
#include <wx/window.h>

namespace WindowState {
// The window's GDK window; none before it is realised.
inline GdkWindow* GdkWindowOf(const wxWindow* win)
{
    GtkWidget* widget = win->GetHandle();
    return widget ? gtk_widget_get_window(widget) : nullptr;
}

// Whether the server has mapped it: GDK clears "withdrawn" when the
// server's MapNotify comes (the window manager may not have mapped its
// frame yet).
inline bool MappedOnServer(GdkWindow* window)
{
    return window && !(gdk_window_get_state(window) & GDK_WINDOW_STATE_WITHDRAWN);
}

// Whether the toolkit still has to draw some of the window: what the
// server's exposes asked for, less what it has drawn since. GDK hands the
// area over when asked, so it gets it back at once.
inline bool DrawingPending(GdkWindow* window)
{
    cairo_region_t* area = gdk_window_get_update_area(window);
    if (!area)
        return false;
    gdk_window_invalidate_region(window, area, TRUE);
    cairo_region_destroy(area);
    return true;
}
} // namespace WindowState
