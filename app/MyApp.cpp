#include "app/MyApp.h"

#include <wx/cmdline.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#ifdef __WXGTK__
#include <gdk/gdk.h>
#endif
#include <cstdio>
#include <glib.h>

#include "app/AppLog.h"
#include "app/Labels.h"
#include "app/DismissibleMenu.h"
#include "app/StoreSaver.h"
#include "note/StoreModel.h"
#include "note/Tag.h"
#include "palette/MyFrame.h"

bool MyApp::_steppedAside = false;

namespace {
// The user's language for the toolkit's own texts. Set up when the toolkit
// starts, not during static initialisation, when nothing of it exists yet.
std::unique_ptr<wxLocale> locale;

void SetUpLocale()
{
    if (locale || !wxLocale::IsAvailable(wxLANGUAGE_DEFAULT))
        return;
    wxLogNull quiet;
    locale = std::make_unique<wxLocale>(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
}
} // namespace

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

    const wxString instanceName = InstanceName();
    instanceChecker = new InstanceLock;
    if (!instanceChecker->Acquire(instanceName)) {
        _steppedAside = true;
        return false;
    }

    if (!wxApp::OnInit())
        return false;

    SetUpLocale();
    LogStartupLines(instanceName, wxDateTime::Today());

    auto* palette = new MyFrame(Labels::kPaletteTitle, wxPoint(50, 50), wxDefaultSize);
    SetTopWindow(palette);

    // The store in the working folder: the palette's place, then the notes.
    const wxString settingsPath = wxFileName(wxGetCwd(), "settings.txt").GetFullPath();
    std::unique_ptr<wxFileConfig> config = StoreModel::OpenSettings(settingsPath);
    ReportReadyWhenIdle();
    const PaletteRecord stored = StoreModel::ReadPalette(*config);
    palette->Move(stored.x, stored.y, wxSIZE_USE_EXISTING);
    palette->SetSize(wxDefaultCoord, wxDefaultCoord, stored.w, stored.h, wxSIZE_USE_EXISTING);
    palette->Show(stored.show);
    palette->SendSizeEvent();
    Tag::LoadTags(*config);
    StoreSaver::Start(palette);
    // A signal to end ends the session as a log-off does; then the tray.
    InstallEndSignals();
    taskBarIcon = new MyTaskBarIcon;
    taskBarIcon->Install();
    return true;
}

void MyApp::EndTrayIcon()
{
    if (!taskBarIcon)
        return;
    taskBarIcon->RemoveIcon();
    // The icon's own menu may still be on its way down (its exit command
    // ends the session from inside it); the icon goes once it has gone.
    g_timeout_add(
        20,
        [](gpointer) -> gboolean {
            auto* app = dynamic_cast<MyApp*>(wxTheApp);
            if (!app || !app->taskBarIcon)
                return G_SOURCE_REMOVE;
            if (DismissibleMenu::AnyOpen())
                return G_SOURCE_CONTINUE;
            app->taskBarIcon->Destroy();
            app->taskBarIcon = nullptr;
            wxWakeUpIdle();
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

int MyApp::OnExit()
{
    delete taskBarIcon;
    taskBarIcon = nullptr;
    return wxApp::OnExit();
}

void MyApp::ReportReadyWhenIdle()
{
    // For measuring start-up from outside: with MOKURENP_REPORT_READY set,
    // one line on stderr once the loop first runs dry after start-up, i.e.
    // every note is created and shown, the palette's tree has heard of all of
    // them, and the X server has taken every request.
    if (!wxGetEnv("MOKURENP_REPORT_READY", nullptr))
        return;
    Bind(wxEVT_IDLE, &MyApp::OnFirstIdle, this);
}

void MyApp::OnFirstIdle(wxIdleEvent& event)
{
    event.Skip();
    Unbind(wxEVT_IDLE, &MyApp::OnFirstIdle, this);
#ifdef __WXGTK__
    gdk_display_sync(gdk_display_get_default());
#endif
    std::fprintf(stderr, "mokurenp: ready, %u notes\n",
                 static_cast<unsigned>(Tag::GetList()->GetCount()));
    std::fflush(stderr);
}

void MyApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    parser.AddSwitch("logwindow", wxEmptyString, wxEmptyString, 0);
}

bool MyApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if (parser.Found("logwindow")) {
        logTarget = OpenLogWindow();
    } else {
        wxLog::SetLogLevel(wxLOG_FatalError);
        logTarget = nullptr;
    }
    oldLogTarget = wxLog::SetActiveTarget(logTarget);
    return true;
}
