#include "app/MyTaskBarIcon.h"

#include <glib.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <vector>

#include "app/Autostart.h"
#include "app/StatusNotifier.h"
#include "app/Version.h"
#include "note/model/Translation.h"
#include "palette/MyFrame.h"
#include "res/Images.h"
#include "ui/Desktop.h"
#include "ui/DismissibleMenu.h"
#include "ui/Labels.h"
#include "ui/MessageBox.h"
#include "ui/ModalLoops.h"
#include "ui/ids.h"

wxBEGIN_EVENT_TABLE(MyTaskBarIcon, wxTaskBarIcon)
    EVT_MENU(CMD_RESTORE, MyTaskBarIcon::OnMenuRestore)
    EVT_MENU(CMD_EXIT, MyTaskBarIcon::OnMenuExit)
    EVT_MENU(CMD_ABOUT, MyTaskBarIcon::OnMenuAbout)
    EVT_MENU(CMD_HELP, MyTaskBarIcon::OnMenuHelp)
    EVT_MENU(CMD_AUTOSTART, MyTaskBarIcon::OnMenuAutostart)
    // GTK reports a left click on the icon as a press (its "activate"),
    // other desktops as a release; either brings the palette back.
    EVT_TASKBAR_LEFT_DOWN(MyTaskBarIcon::OnLeftClick)
    EVT_TASKBAR_LEFT_UP(MyTaskBarIcon::OnLeftClick)
wxEND_EVENT_TABLE()

namespace {
MyFrame* Palette()
{
    return wxTheApp ? dynamic_cast<MyFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

// The help pages for the interface's language, the best first: the page of
// the language as it stands ("help.en_US.htm"), of its shorter forms down to
// the language alone ("help.en.htm", GLib's variants of a locale name), then
// the program's own page, in Japanese ("help.htm").
std::vector<wxString> HelpPageNames()
{
    std::vector<wxString> names;
    if (!Translation::IsOwnLanguage()) {
        gchar** variants = g_get_locale_variants(Translation::Language().c_str());
        for (gchar** variant = variants; *variant; ++variant)
            names.push_back("help." + wxString::FromUTF8(*variant) + ".htm");
        g_strfreev(variants);
    }
    names.push_back("help.htm");
    return names;
}
} // namespace

MyTaskBarIcon::MyTaskBarIcon() = default;

MyTaskBarIcon::~MyTaskBarIcon()
{
    // The icon goes before the menu it shows.
    _notifier.reset();
    _notifierMenu.reset();
}

bool MyTaskBarIcon::Install()
{
    if (StatusNotifierIcon::WatcherPresent()) {
        _notifierMenu.reset(CreatePopupMenu());
        // The panel's choice arrives at the menu itself; the commands are
        // the icon's, as from the toolkit's own popup.
        _notifierMenu->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { ProcessEvent(e); });
        _notifier =
            std::make_unique<StatusNotifierIcon>(Labels::ProductName(), Labels::TrayTooltip(),
                                                 LoadImageBitmap("app_icon").ConvertToImage(),
                                                 _notifierMenu.get(), [this] { _showPalette(); });
        return true;
    }
    const bool installed =
        IsAvailable() && SetIcon(LoadImageIcon("app_icon"), Labels::TrayTooltip());
    if (!installed) {
        // Whatever the settings say, the palette is then the only way to the
        // program: it is shown, also if the box below is never answered.
        if (MyFrame* palette = Palette()) {
            palette->SetCloseBoxEnds(true);
            palette->Show(true);
            palette->Raise();
        }
        SayNoTrayIcon();
    }
    return installed;
}

void MyTaskBarIcon::SayNoTrayIcon()
{
    MessageBox box(Labels::NoTrayIcon(), Labels::ProductName(), wxOK | wxCENTRE);
    ModalLoops::ShowModal(box);
}

wxString MyTaskBarIcon::AboutText()
{
    return Labels::ProductName() + "\n" +
           wxString::Format(Labels::AboutVersion(), Version::kMajor, Version::kMinor,
                            Version::kBuild) +
           Labels::AboutCopyright();
}

wxString MyTaskBarIcon::HelpPageUrl()
{
    const std::vector<wxString> names = HelpPageNames();
    auto inDoc = [](const wxString& name) {
        wxFileName page(wxGetCwd(), name);
        page.AppendDir("doc");
        return page;
    };
    for (const wxString& name : names)
        if (inDoc(name).FileExists())
            return wxFileName::FileNameToURL(inDoc(name));
    // None is there: the page of the language alone is the one missing (the
    // notice names it), or the program's own for its own language.
    return wxFileName::FileNameToURL(inDoc(names.size() > 1 ? names[names.size() - 2] : names[0]));
}

wxMenu* MyTaskBarIcon::CreatePopupMenu()
{
    auto* menu = new DismissibleMenu;
    menu->Append(CMD_RESTORE, Labels::TrayRestore());
    menu->Append(CMD_EXIT, Labels::TrayExit());
    menu->AppendSeparator();
    menu->Append(CMD_HELP, Labels::TrayHelp());
    menu->Append(CMD_ABOUT, Labels::TrayAbout());
    menu->AppendSeparator();
    menu->AppendCheckItem(CMD_AUTOSTART, Labels::TrayAutostart());
    menu->Check(CMD_AUTOSTART, Autostart::IsOn());
    return menu;
}

void MyTaskBarIcon::_showPalette()
{
    if (MyFrame* palette = Palette())
        palette->ShowAndRaise();
}

void MyTaskBarIcon::OnLeftClick(wxTaskBarIconEvent&)
{
    _showPalette();
}

void MyTaskBarIcon::OnMenuRestore(wxCommandEvent&)
{
    _showPalette();
}

void MyTaskBarIcon::OnMenuExit(wxCommandEvent&)
{
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr)
        top->Close(true);
}

void MyTaskBarIcon::OnMenuAbout(wxCommandEvent&)
{
    MessageBox box(AboutText(), Labels::AboutCaption(), wxOK | wxICON_INFORMATION);
    ModalLoops::ShowModal(box);
}

void MyTaskBarIcon::OnMenuHelp(wxCommandEvent&)
{
    // A missing page or browser is said so (the program started in another
    // folder than its notes folder, or on a desktop without a browser).
    const wxString url = HelpPageUrl();
    const wxFileName page = wxFileName::URLToFileName(url);
    wxString reason;
    if (!page.FileExists())
        _tell(wxString::Format(Labels::HelpMissing(), page.GetFullPath()), &_helpNotice);
    else if (!Desktop::OpenUri(url, &reason))
        _tell(Labels::CannotOpen(page.GetFullPath(), reason), &_helpNotice);
    else
        _tell(wxString(), &_helpNotice);
}

void MyTaskBarIcon::_tell(const wxString& text, wxString* told)
{
    // What was told before and has come right since goes from the palette.
    if (MyFrame* palette = Palette(); palette && !told->empty() && text != *told)
        palette->WithdrawNotice(*told);
    *told = text;
    if (!text.empty())
        PostNotice(text);
}

void MyTaskBarIcon::OnMenuAutostart(wxCommandEvent&)
{
    std::string error;
    bool done;
    if (Autostart::IsOn()) {
        done = Autostart::TurnOff(&error);
    } else {
        // The launcher that started the program sets up the notes folder
        // as at any start; without one, the program starts in this folder.
        wxString launcher;
        const bool viaLauncher = wxGetEnv("MOKURENP_LAUNCHER", &launcher) && !launcher.empty();
        const std::string command(
            (viaLauncher ? launcher : wxStandardPaths::Get().GetExecutablePath()).fn_str());
        done = Autostart::TurnOn(
            command, viaLauncher ? std::string() : std::string(wxGetCwd().fn_str()), &error);
    }
    // The log is dropped without the log window: the palette tells it.
    if (!done)
        wxLogError("Could not change \"%s\": %s", Autostart::EntryPath(), error);
    _tell(done ? wxString()
               : Labels::AutostartFailed(wxString::FromUTF8(Autostart::EntryPath()),
                                         wxString::FromUTF8(error)),
          &_autostartNotice);
    if (_notifierMenu) {
        _notifierMenu->Check(CMD_AUTOSTART, Autostart::IsOn());
        _notifier->UpdateChecks();
    }
}
