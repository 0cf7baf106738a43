// What the toolkit alone costs for a given number of notes: N borderless
// frames, each with a multi-line rich text control holding a short text (or,
// with --painted, one window that draws the text itself, as the program's
// notes do), and one ordinary frame with a tree of N items. Start-up, memory
// and exit of the program are measured against this, run by run (see
// bench/startup_bench.py).
//
//   mokurenp_floor N [--painted]
//
// At the first idle time at which every frame is viewable on the X server
// and has drawn every expose that came for it, one line "floor: ready, N
// frames" goes to stderr: the same rule by which the program reports
// "mokurenp: ready, N notes" (app/FirstPaint.h).
// SIGTERM, SIGINT or SIGHUP ends the process at once, as the program ends
// after its save: the floor has nothing to save.
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dcclient.h>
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

#include "app/FirstPaint.h"
#include "bench/SignalPipe.h"

namespace {

// The note text: a few lines of Japanese and ASCII, as the generated stores
// hold.
wxString NoteText(int i)
{
    return wxString::Format("%d ", i) +
           wxString::FromUTF8(u8"メモ: 買い物\n牛乳とパン、卵を忘れずに\n") +
           "call back at 15:00 (ext. 1234)";
}

// A note that draws its text itself, as the program's notes do.
class PaintedNote : public wxWindow
{
public:
    PaintedNote(wxWindow* parent, const wxString& text) : wxWindow(parent, wxID_ANY), _text(text)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &PaintedNote::OnPaint, this);
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(wxColour(128, 128, 128), 4));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        const wxSize size = GetClientSize();
        dc.DrawRectangle(0, 0, size.x, size.y);
        dc.DrawText(_text, 6, 6);
    }

    wxString _text;
};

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
        const bool usage =
            argc == 2 || (argc == 3 && argv[2].ToStdString() == std::string("--painted"));
        if (!usage) {
            std::fprintf(stderr, "usage: mokurenp_floor N [--painted]\n");
            return false;
        }
        const bool painted = argc == 3;
        const std::string arg = argv[1].ToStdString();
        char* end = nullptr;
        const long count = std::strtol(arg.c_str(), &end, 10);
        if (end == arg.c_str() || *end != '\0' || count < 0 || count > 100000) {
            std::fprintf(stderr, "mokurenp_floor: bad count \"%s\"\n", arg.c_str());
            return false;
        }
        _count = static_cast<int>(count);
        if (!signalpipe::Install()) {
            std::perror("mokurenp_floor: signal pipe");
            return false;
        }

        // Followed from before the first frame maps, as in the program.
        FirstPaint::Watch();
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
            if (painted) {
                new PaintedNote(frame, NoteText(i));
            } else {
                auto* text = new wxTextCtrl(frame, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                            wxDefaultSize, wxTE_MULTILINE | wxTE_RICH2);
                text->ChangeValue(NoteText(i));
            }
            frame->Show(true);
            _frames.push_back(frame);
            tree->AppendItem(root, NoteText(i).BeforeFirst('\n'));
        }
        _treeFrame->Show(true);

        // Watched in every event loop, as the toolkit watches its own wake-up
        // pipe.
        _signalSource = std::make_unique<SignalSource>(this);
        _source.reset(wxEventLoopBase::AddSourceForFD(signalpipe::fds[0], _signalSource.get(),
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

    // The program ends with _exit once its notes are saved; the floor has
    // nothing to save and ends the same way.
    [[noreturn]] void End()
    {
        gdk_display_flush(gdk_display_get_default());
        std::fflush(stderr);
        ::_exit(0);
    }

private:
    void OnFirstIdle(wxIdleEvent& event)
    {
        event.Skip();
        if (_readyReported)
            return;
        if (!FirstPaint::Done())
            return;
        _readyReported = true;
        std::fprintf(stderr, "floor: ready, %d frames\n", _count);
        std::fflush(stderr);
    }

    int _count = 0;
    bool _readyReported = false;
    wxFrame* _treeFrame = nullptr;
    std::vector<wxFrame*> _frames;
    std::unique_ptr<SignalSource> _signalSource;
    std::unique_ptr<wxEventLoopSource> _source;
};

void SignalSource::OnReadWaiting()
{
    _app->End();
}
} // namespace

wxIMPLEMENT_APP(FloorApp);
