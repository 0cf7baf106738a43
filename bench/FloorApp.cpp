// What the toolkit alone costs for a given number of notes: N borderless
// frames, each with a multi-line rich text control holding a short text, and
// one ordinary frame with a tree of N items. Start-up, memory and exit of the
// program are measured against this, run by run (see bench/startup_bench.py).
//
//   mokurenp_floor N
//
// Once the loop first runs dry with every frame on the screen, and the X
// server has taken every request, one line "floor: ready, N frames" goes to
// stderr: the same moment at which the program reports "mokurenp: ready, N
// notes".
// SIGTERM, SIGINT or SIGHUP destroys every frame and leaves the loop, so that
// the time from the signal to the end of the process is the toolkit's
// teardown of N frames.
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// Written by the signal handler, read by the event loop.
int signalPipe[2] = {-1, -1};

extern "C" void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // The pipe is non-blocking: when it is full a wake-up is pending anyway.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

bool InstallSignalPipe()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        if (sigaction(sig, &action, nullptr) != 0)
            return false;
    return true;
}

// The note text: a few lines of Japanese and ASCII, as the generated stores
// hold.
wxString NoteText(int i)
{
    return wxString::Format("%d ", i) +
           wxString::FromUTF8(u8"メモ: 買い物\n牛乳とパン、卵を忘れずに\n") +
           "call back at 15:00 (ext. 1234)";
}

class FloorApp;

// Wakes the loop when the signal handler has written to the pipe.
class SignalSource : public wxEventLoopSourceHandler
{
public:
    explicit SignalSource(FloorApp* app) : _app(app) {}
    void OnReadWaiting() override;
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    FloorApp* _app;
};

class FloorApp : public wxApp
{
public:
    bool OnInit() override
    {
        if (argc != 2) {
            std::fprintf(stderr, "usage: mokurenp_floor N\n");
            return false;
        }
        const std::string arg = argv[1].ToStdString();
        char* end = nullptr;
        const long count = std::strtol(arg.c_str(), &end, 10);
        if (end == arg.c_str() || *end != '\0' || count < 0 || count > 100000) {
            std::fprintf(stderr, "mokurenp_floor: bad count \"%s\"\n", arg.c_str());
            return false;
        }
        _count = static_cast<int>(count);
        if (!InstallSignalPipe()) {
            std::perror("mokurenp_floor: signal pipe");
            return false;
        }

        // The tree first, as the program makes its palette before the notes.
        _treeFrame = new wxFrame(nullptr, wxID_ANY, "floor", wxPoint(50, 50), wxSize(260, 400));
        auto* tree = new wxTreeCtrl(_treeFrame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT);
        const wxTreeItemId root = tree->AddRoot("Root");
        SetTopWindow(_treeFrame);

        // Spread over the screen as the generated stores spread their notes.
        const wxRect screen = wxDisplay(0u).GetGeometry();
        const wxSize size(200, 150);
        const int columns = std::max(1, (screen.width - size.x) / 37);
        const int rows = std::max(1, (screen.height - size.y) / 23);
        _frames.reserve(static_cast<size_t>(_count));
        for (int i = 0; i < _count; ++i) {
            const wxPoint place(screen.x + (i % columns) * 37,
                                screen.y + ((i / columns) % rows) * 23);
            auto* frame = new wxFrame(nullptr, wxID_ANY, wxEmptyString, place, size,
                                      wxBORDER_NONE | wxFRAME_NO_TASKBAR);
            auto* text = new wxTextCtrl(frame, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                        wxDefaultSize, wxTE_MULTILINE | wxTE_RICH2);
            text->ChangeValue(NoteText(i));
            frame->Show(true);
            _frames.push_back(frame);
            tree->AppendItem(root, NoteText(i).BeforeFirst('\n'));
        }
        _treeFrame->Show(true);

        // Watched in every event loop, as the toolkit watches its own wake-up
        // pipe.
        _signalSource = std::make_unique<SignalSource>(this);
        _source.reset(wxEventLoopBase::AddSourceForFD(signalPipe[0], _signalSource.get(),
                                                      wxEVENT_SOURCE_INPUT));
        if (!_source) {
            std::fprintf(stderr, "mokurenp_floor: cannot watch the signal pipe\n");
            return false;
        }

        Bind(wxEVT_IDLE, &FloorApp::OnFirstIdle, this);
        return true;
    }

    int OnExit() override
    {
        _source.reset();
        return wxApp::OnExit();
    }

    // Every frame destroyed, then out of the loop.
    void TearDown()
    {
        char buffer[64];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (_tearingDown)
            return;
        _tearingDown = true;
        for (wxFrame* frame : _frames)
            frame->Destroy();
        _frames.clear();
        if (_treeFrame)
            _treeFrame->Destroy();
        _treeFrame = nullptr;
        ExitMainLoop();
    }

private:
    void OnFirstIdle(wxIdleEvent& event)
    {
        event.Skip();
        if (_readyReported)
            return;
        // As the program does: not before every shown frame is on the
        // screen (the window manager maps a new window a little later).
        for (const wxWindow* win : wxTopLevelWindows) {
            GdkWindow* window = win->IsShown() ? gtk_widget_get_window(win->GetHandle()) : nullptr;
            if (win->IsShown() && !(window && gdk_window_is_viewable(window)))
                return;
        }
        _readyReported = true;
        gdk_display_sync(gdk_display_get_default());
        std::fprintf(stderr, "floor: ready, %d frames\n", _count);
        std::fflush(stderr);
    }

    int _count = 0;
    bool _readyReported = false;
    bool _tearingDown = false;
    wxFrame* _treeFrame = nullptr;
    std::vector<wxFrame*> _frames;
    std::unique_ptr<SignalSource> _signalSource;
    std::unique_ptr<wxEventLoopSource> _source;
};

void SignalSource::OnReadWaiting()
{
    _app->TearDown();
}
} // namespace

wxIMPLEMENT_APP(FloorApp);
