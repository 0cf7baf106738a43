// The end of a session when the X server goes away: Xlib's handler of a
// lost connection saves every note before the process ends.
#include <cstdio>
#include <string>

#include "app/SessionEnd.h"
#include "app/StoreSaver.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {
void Report(const std::string& line)
{
    std::fprintf(stderr, "mokurenp: %s\n", line.c_str());
    std::fflush(stderr);
}

// Xlib calls this when the connection to the X server is gone, and the
// process must end when it returns. GDK's own handler ends it at once.
int OnDisplayLost(Display*)
{
    static bool once = false;
    if (once)
        SessionEnd::ExitNow(1);
    once = true;
    Report("the connection to the X server is lost; saving the notes");
    std::string failure;
    if (!StoreSaver::SaveInEmergency(&failure))
        Report(failure);
    SessionEnd::ExitNow(1);
}
} // namespace

void SessionEnd::InstallDisplayLossHandler()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display))
        XSetIOErrorHandler(OnDisplayLost);
}
