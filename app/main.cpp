#include <cstdlib>

#include "app/MyApp.h"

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
    SelectX11Backend();
    const int status = wxEntry(argc, argv);
    return MyApp::SteppedAside() ? 0 : status;
}
