#include "app/SessionEnd.h"

#include <glib-unix.h>
#include <glib.h>
#include <wx/app.h>
#include <wx/utils.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#ifdef __WXGTK__
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

#include "app/MyApp.h"
#include "app/StoreSaver.h"
#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "palette/MyFrame.h"
#include "ui/ModalLoops.h"

namespace {
volatile sig_atomic_t endSignal = 0;
// Written by the signal handler, watched by the event loop.
int wakeFds[2] = {-1, -1};
bool begun = false;
int exitStatus = 0;
int loopWaits = 0;
std::function<void()> quickEnd;

// A box or menu that is still open after this many looks is left to the
// end of the process.
constexpr int kLoopWaitMs = 20;
constexpr int kLoopWaits = 100;

void OnSignal(int signal)
{
    endSignal = signal;
    if (wakeFds[1] >= 0) {
        const int saved = errno;
        const char byte = 1;
        if (::write(wakeFds[1], &byte, 1) < 0) {
            // The pipe is full: a wake-up is waiting already.
        }
        errno = saved;
    }
}

MyFrame* Palette()
{
    return wxTheApp ? dynamic_cast<MyFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

void Report(const std::string& line)
{
    std::fprintf(stderr, "mokurenp: %s\n", line.c_str());
    std::fflush(stderr);
}

// Closes the windows, once nothing waits on any of them.
void TearDown()
{
    if (quickEnd) {
        quickEnd();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(exitStatus);
    }
    if (MyFrame* palette = Palette()) {
        palette->CloseForEnd();
    } else {
        for (Tag* tag : NoteBoard::Notes())
            tag->Close(true);
    }
    if (auto* app = dynamic_cast<MyApp*>(wxTheApp)) {
        app->EndTrayIcon();
        app->EndLogWindow();
    }
    // The windows closed above are deleted when the toolkit next runs its
    // idle time, which it only does after an event of its own.
    wxWakeUpIdle();
}

gboolean TearDownOnceLoopsAreGone(gpointer)
{
    if (ModalLoops::AnyOpen()) {
        if (++loopWaits <= kLoopWaits) {
            ModalLoops::DismissAll();
            return G_SOURCE_CONTINUE;
        }
        // Everything is saved; a loop that will not end must not keep the
        // process alive, and its windows must not be destroyed under it.
        Report("a box or menu did not close; ending without closing the windows");
        ::_exit(exitStatus);
    }
    TearDown();
    return G_SOURCE_REMOVE;
}

gboolean OnWake(gint fd, GIOCondition, gpointer)
{
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
    if (endSignal)
        SessionEnd::Begin(SessionEnd::How::LogOff);
    return G_SOURCE_CONTINUE;
}

#ifdef __WXGTK__
// Xlib calls this when the connection to the X server is gone, and the
// process must end when it returns. GDK's own handler ends it at once.
int OnDisplayLost(Display*)
{
    static bool once = false;
    if (once)
        ::_exit(1);
    once = true;
    Report("the connection to the X server is lost; saving the notes");
    std::string failure;
    if (!StoreSaver::SaveInEmergency(&failure))
        Report(failure);
    ::_exit(1);
}
#endif // __WXGTK__
} // namespace

void SessionEnd::InstallSignalHandlers()
{
    if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        wakeFds[0] = wakeFds[1] = -1;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

void SessionEnd::AttachToLoop()
{
    // A signal that came earlier has left its byte in the pipe.
    if (wakeFds[0] >= 0)
        g_unix_fd_add(wakeFds[0], G_IO_IN, OnWake, nullptr);
}

void SessionEnd::InstallDisplayLossHandler()
{
#ifdef __WXGTK__
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display))
        XSetIOErrorHandler(OnDisplayLost);
#endif // __WXGTK__
}

bool SessionEnd::Requested()
{
    return endSignal != 0;
}

void SessionEnd::Begin(How how)
{
    if (begun)
        return;
    begun = true;
    loopWaits = 0;
    ModalLoops::SetEnding();
    // As at a log-off, the palette is saved hidden, unless nothing but the
    // palette itself could bring it back.
    MyFrame* palette = Palette();
    if (how == How::LogOff && palette && !palette->CloseBoxEnds())
        palette->Show(false);
    // Everything is saved while every window is still whole.
    std::string failure;
    if (!StoreSaver::SaveFinal(&failure)) {
        exitStatus = 1;
        Report(failure);
    }
    ModalLoops::DismissAll();
    // From the loop, never from inside the handler that asked for the end:
    // at its next turn, before any idle-time work (painting, the palette's
    // tree taking notes), then every few milliseconds while a box or menu
    // is still on its way down.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer) -> gboolean {
            if (TearDownOnceLoopsAreGone(nullptr) == G_SOURCE_CONTINUE)
                g_timeout_add(kLoopWaitMs, TearDownOnceLoopsAreGone, nullptr);
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
    wxWakeUpIdle();
}

bool SessionEnd::Begun()
{
    return begun;
}

int SessionEnd::ExitStatus()
{
    return exitStatus;
}

void SessionEnd::SetQuickEnd(std::function<void()> beforeExit)
{
    quickEnd = std::move(beforeExit);
}

void SessionEnd::ResetForTesting()
{
    begun = false;
    exitStatus = 0;
    endSignal = 0;
    ModalLoops::SetEnding(false);
}
