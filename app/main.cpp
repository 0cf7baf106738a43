#include <cstdlib>

#include "app/MyApp.h"
#include "app/SessionEnd.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

namespace {
// Notes need absolute window positions, which GTK has on X11 only: under a
// Wayland session the program runs through XWayland, unless the user chose
// a backend himself.
void SelectX11Backend()
{
    if (std::getenv("GDK_BACKEND"))
        return;
    setenv("GDK_BACKEND", "x11", 1);
    setenv("MOKURENP_SET_GDK_BACKEND", "1", 1);
}
} // namespace

int main(int argc, char** argv)
{
    // Before anything else: a signal to end must never kill the process
    // by its default action while notes are in memory.
    SessionEnd::InstallSignalHandlers();
    SelectX11Backend();
    const int status = wxEntry(argc, argv);
    if (MyApp::SteppedAside())
        return 0;
    return SessionEnd::ExitStatus() != 0 ? SessionEnd::ExitStatus() : status;
}
