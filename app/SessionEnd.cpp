#include "app/SessionEnd.h"

#include <glib.h>
#include <wx/app.h>
#include <wx/utils.h>

#include <cstdio>
#include <string>

#include "app/MyApp.h"
#include "app/StoreSaver.h"
#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TagHolder.h"
#include "palette/MyFrame.h"
#include "ui/ModalLoops.h"

namespace {
bool begun = false;
int exitStatus = 0;
int loopWaits = 0;
std::function<void()> quickEnd;

// A box or menu that is still open after this many looks is left to the
// end of the process.
constexpr int kLoopWaitMs = 20;
constexpr int kLoopWaits = 100;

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
        SessionEnd::ExitNow(exitStatus);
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
        SessionEnd::ExitNow(exitStatus);
    }
    TearDown();
    return G_SOURCE_REMOVE;
}

} // namespace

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
    // Everything is saved while every window is still whole, with the
    // places that the window manager last gave the notes.
    TagHolder::TakeMovesNow();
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
    ForgetSignal();
    ModalLoops::SetEnding(false);
}
