#include "app/MyApp.h"

#include <glib.h>
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sysopt.h>
#include <wx/utils.h>

#include <cstdio>

#include "app/AppLog.h"
#include "app/FirstPaint.h"
#include "app/SessionEnd.h"
#include "app/StoreSaver.h"
#include "note/model/Translation.h"
#include "note/store/NoteStore.h"
#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TagHolder.h"
#include "palette/MyFrame.h"
#include "ui/Desktop.h"
#include "ui/InterfaceLanguage.h"
#include "ui/Labels.h"

bool MyApp::_steppedAside = false;

wxString MyApp::InstanceName() const
{
    return GetAppName() + " - " + wxGetUserId();
}

bool MyApp::OnInit()
{
    // The X11 backend was chosen for the toolkit at start; programs that the
    // notes open (a browser) choose their own.
    wxString chosen;
    if (wxGetEnv("MOKURENP_SET_GDK_BACKEND", &chosen)) {
        wxUnsetEnv("GDK_BACKEND");
        wxUnsetEnv("MOKURENP_SET_GDK_BACKEND");
    }
    // No window of the program updates itself from update-UI events. Sent
    // to every window at idle time, each would climb through every window
    // above it, and notes nested inside notes are many windows deep.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    // Nor does any window but the palette's tree want idle events: sent to
    // each, every window of every note would look for a handler through its
    // event tables at every idle time. The toolkit's own idle work for each
    // window goes on.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    // The toolkit looks for a default window variant in the environment
    // each time it makes a window object (every note, a hidden one too:
    // thousands at a start, some 2.5 microseconds each); asked once, the
    // answer is kept.
    if (!wxSystemOptions::HasOption(wxWINDOW_DEFAULT_VARIANT))
        wxSystemOptions::SetOption(wxWINDOW_DEFAULT_VARIANT, wxWINDOW_VARIANT_NORMAL);

    const wxString instanceName = InstanceName();
    _instanceLock = new InstanceLock;
    if (!_instanceLock->Acquire(instanceName)) {
        // A start from the desktop's menu while the palette is hidden must
        // not look as if nothing happened: the running instance shows it.
        _instanceLock->AskToShow(kAskToShowMs);
        _steppedAside = true;
        return false;
    }
    _instanceLock->Listen([] {
        if (auto* palette = wxTheApp ? dynamic_cast<MyFrame*>(wxTheApp->GetTopWindow()) : nullptr)
            palette->ShowAndRaise();
    });

    if (!wxApp::OnInit())
        return false;
    // From here on an end signal ends the session from whatever loop runs.
    SessionEnd::AttachToLoop();

    // The language chosen at start, now for the toolkit as well (whose start
    // set the locale again).
    InterfaceLanguage::SetUp(Translation::CatalogueFolder());
    LogStartupLines(instanceName, wxDateTime::Today());

    // The store in the working folder. Another process on the same folder
    // (started with another runtime folder, say) would drop this one's
    // notes at its exit, or this one the other's.
    const wxString folder = wxGetCwd();
    auto store = std::make_unique<NoteStore>(std::string(folder.fn_str()));
    if (store->Lock() == NoteStore::LockResult::Busy) {
        std::fprintf(stderr, "mokurenp: another instance uses the notes folder %s\n",
                     store->Folder().c_str());
        _steppedAside = true;
        return false;
    }
    std::vector<StoreProblem> problems = store->Recover();
    LoadedStore loaded = store->Load();
    problems.insert(problems.end(), loaded.problems.begin(), loaded.problems.end());
    wxString notice;
    for (const StoreProblem& problem : problems) {
        const wxString line = wxString::FromUTF8(problem.Told());
        std::fprintf(stderr, "mokurenp: %s\n", problem.Describe().c_str());
        wxLogWarning("%s", wxString::FromUTF8(problem.Describe()));
        if (problem.kind != StoreProblem::Kind::Interrupted)
            notice += (notice.empty() ? "" : "\n") + line;
    }

    auto* palette = new MyFrame(Labels::PaletteTitle(), wxPoint(50, 50), wxDefaultSize);
    SetTopWindow(palette);
    ReportReadyWhenIdle();
    const PaletteRecord& stored = loaded.palette;
    palette->Move(stored.x, stored.y, wxSIZE_USE_EXISTING);
    palette->SetSize(wxDefaultCoord, wxDefaultCoord, stored.w, stored.h, wxSIZE_USE_EXISTING);
    palette->Show(stored.show);
    palette->SendSizeEvent();
    if (!notice.empty())
        palette->ShowNotice(Labels::StoreNotice() + "\n" + notice);

    // A signal during the load ends the program without a save: the folder
    // stays as it was, and no note is lost by a store only half built.
    TagHolder::WaitForSlices();
    if (!NoteBoard::LoadTags(loaded, [] { return SessionEnd::Requested(); })) {
        std::fprintf(stderr, "mokurenp: asked to end while loading the notes; the notes "
                             "folder is left as it was\n");
        _steppedAside = true;
        return false;
    }
    TagHolder::MapWaiting();
    StoreSaver::Start(palette, std::move(store), &MyApp::OnSaveStatus);
    // A session whose last save failed left its notes in a rescue folder:
    // they come back first.
    const std::vector<std::string> rescued =
        StoreSaver::Get()->TakeInRescues(StoreSaver::RescuePlaces());
    if (!rescued.empty()) {
        wxString folders;
        for (const std::string& folder : rescued) {
            folders += "\n" + wxString::FromUTF8(folder);
            std::fprintf(stderr, "mokurenp: took back the notes of %s\n", folder.c_str());
        }
        palette->ShowNotice(Labels::RescuedNotice() + folders);
    }
    // Conflict copies that a sync tool left while the program was not
    // running become notes.
    StoreSaver::Get()->TakeInConflictCopies();
    // The first save of a session compares every file with the notes and
    // brings those not in the program's form to it (another program's, an
    // older version's). Done at once, off the GUI thread while the notes
    // come onto the screen, it leaves the end of the session only what
    // changed since, and a folder that cannot be written is told at once.
    StoreSaver::Get()->SaveNow();
    palette->SetEndSession([] { SessionEnd::Begin(SessionEnd::How::Exit); });
    SessionEnd::InstallDisplayLossHandler();
    _taskBarIcon = new MyTaskBarIcon;
    _taskBarIcon->Install();
    SessionEnd::SetQuickEnd([this] {
        // The tray lets go of its icon, the clipboard keeps what a note's
        // text gave it, and a second start finds no socket to ask.
        EndTrayIcon();
        EndLogWindow();
        StoreClipboard();
        delete _instanceLock;
        _instanceLock = nullptr;
    });
    return true;
}

void MyApp::OnSaveStatus(const wxString& folder, const wxString& failure)
{
    auto* palette = wxTheApp ? dynamic_cast<MyFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    if (!palette)
        return;
    if (failure.empty())
        palette->ClearSaveWarning();
    else
        palette->ShowSaveWarning(folder, failure);
}

void MyApp::StoreClipboard()
{
    // What GTK does when its last main loop ends: a clipboard manager, if
    // there is one, takes over what the program put on the clipboard.
    Desktop::StoreClipboard();
}

void MyApp::EndTrayIcon()
{
    delete _taskBarIcon;
    _taskBarIcon = nullptr;
}

void MyApp::EndLogWindow()
{
    wxLog::SetActiveTarget(_oldLogTarget);
    if (auto* logWindow = dynamic_cast<wxLogWindow*>(_logTarget)) {
        wxLogMessage("%s", "logwnd = dynamic_cast<wxLogWindow *>(wxGetApp().logTarget)");
        wxLogMessage("%s", "after logwnd = dynamic_cast<wxLogWindow *>(wxGetApp().logTarget)");
        if (wxFrame* frame = logWindow->GetFrame())
            frame->Destroy();
    }
    _logTarget = nullptr;
}

int MyApp::OnExit()
{
    StoreSaver::Stop();
    EndTrayIcon();
    return wxApp::OnExit();
}

void MyApp::ReportReadyWhenIdle()
{
    // For measuring start-up from outside: with MOKURENP_REPORT_READY set,
    // one line on stderr at the first idle time after start-up at which
    // every window that start-up shows is on the screen as the user sees
    // it: mapped by the window manager, and drawn wherever the X server
    // asked it to draw (FirstPaint). Watched from before the first window
    // is shown.
    if (!wxGetEnv("MOKURENP_REPORT_READY", nullptr))
        return;
    FirstPaint::Watch();
    Bind(wxEVT_IDLE, &MyApp::OnFirstIdle, this);
}

void MyApp::OnFirstIdle(wxIdleEvent& event)
{
    event.Skip();
    // The window manager maps the windows, the server asks them to draw and
    // they draw: each comes with events, after which the loop runs dry again.
    if (TagHolder::Waiting() > 0 || !FirstPaint::Done())
        return;
    Unbind(wxEVT_IDLE, &MyApp::OnFirstIdle, this);
    std::fprintf(stderr, "mokurenp: ready, %u notes\n",
                 static_cast<unsigned>(NoteBoard::Notes().GetCount()));
    std::fflush(stderr);
}

void MyApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    parser.AddSwitch("logwindow", wxEmptyString, wxEmptyString, 0);
}

bool MyApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if (parser.Found("logwindow")) {
        _logTarget = OpenLogWindow();
    } else {
        wxLog::SetLogLevel(wxLOG_FatalError);
        _logTarget = nullptr;
    }
    _oldLogTarget = wxLog::SetActiveTarget(_logTarget);
    return true;
}
