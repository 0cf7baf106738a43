#include "app/MyApp.h"

#include <wx/cmdline.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "app/AppLog.h"
#include "app/Labels.h"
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
    const PaletteRecord stored = StoreModel::ReadPalette(*config);
    palette->Move(stored.x, stored.y, wxSIZE_USE_EXISTING);
    palette->SetSize(wxDefaultCoord, wxDefaultCoord, stored.w, stored.h, wxSIZE_USE_EXISTING);
    palette->Show(stored.show);
    palette->SendSizeEvent();
    Tag::LoadTags(*config);
    StoreSaver::Start(palette);
    // A signal to end ends the session as a log-off does; then the tray.
    InstallEndSignals();
    taskBarIcon.Install();
    return true;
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
