#include "app/MyTaskBarIcon.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/utils.h>

#include <csignal>

#include <glib-unix.h>

#include "app/Labels.h"
#include "app/DismissibleMenu.h"
#include "app/Version.h"
#include "app/ids.h"
#include "palette/MyFrame.h"
#include "res/Images.h"

// clang-format off
wxBEGIN_EVENT_TABLE(MyTaskBarIcon, wxTaskBarIcon)
    EVT_MENU(CMD_RESTORE, MyTaskBarIcon::OnMenuRestore)
    EVT_MENU(CMD_EXIT, MyTaskBarIcon::OnMenuExit)
    EVT_MENU(CMD_ABOUT, MyTaskBarIcon::OnMenuAbout)
    EVT_MENU(CMD_HELP, MyTaskBarIcon::OnMenuHelp)
    // GTK reports a left click on the icon as a press (its "activate"),
    // other desktops as a release; either brings the palette back.
    EVT_TASKBAR_LEFT_DOWN(MyTaskBarIcon::OnLeftClick)
    EVT_TASKBAR_LEFT_UP(MyTaskBarIcon::OnLeftClick)
wxEND_EVENT_TABLE()
// clang-format on

namespace {
MyFrame* Palette()
{
    return wxTheApp ? dynamic_cast<MyFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

// Closes every message box that waits for an answer, so that the end of the
// session is not held up by one (the box at start-up when no tray exists).
void DismissModalBoxes()
{
    for (wxWindow* win : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(win); dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
}

gboolean EndSessionOnceMenusAreGone(gpointer)
{
    DismissModalBoxes();
    // A popup menu holds the program in a loop of its own, with the window
    // that opened it waiting below; the session ends once that loop is left.
    // A menu that will not go does not hold the end for more than 2 s.
    static int waits = 0;
    if (DismissibleMenu::DismissAll() && waits < 100) {
        ++waits;
        g_timeout_add(20, EndSessionOnceMenusAreGone, nullptr);
        return G_SOURCE_REMOVE;
    }
    waits = 0;
    if (MyFrame* palette = Palette())
        palette->EndSession();
    // The windows closed above are deleted when the toolkit next runs its
    // idle time, which it only does after an event of its own; this source
    // is not one, so ask for it.
    wxWakeUpIdle();
    return G_SOURCE_REMOVE;
}

gboolean OnEndSignal(gpointer)
{
    // GLib runs this from the event loop, whichever loop is running (a
    // message box's, a menu's), never inside the signal handler.
    EndSessionOnceMenusAreGone(nullptr);
    return G_SOURCE_CONTINUE;
}
} // namespace

MyTaskBarIcon::MyTaskBarIcon() = default;

bool MyTaskBarIcon::Install()
{
    const bool installed =
        IsAvailable() && SetIcon(LoadImageIcon("app_icon"), Labels::kTrayTooltip);
    if (!installed) {
        // The toolkit's own dialog rather than GTK's, so that a signal that
        // ends the session can close it (see DismissModalBoxes).
        wxGenericMessageDialog box(nullptr, Labels::kNoTrayIcon, wxMessageBoxCaptionStr,
                                   wxOK | wxCENTRE);
        box.ShowModal();
        if (MyFrame* palette = Palette()) {
            palette->SetCloseBoxEnds(true);
            palette->Show(true);
            palette->Raise();
        }
    }
    return installed;
}

wxString MyTaskBarIcon::AboutText()
{
    return wxString(Labels::kProductName) + "\n" +
           wxString::Format(Labels::kAboutVersion, Version::kMajor, Version::kMinor, Version::kBuild) +
           Labels::kAboutCopyright;
}

wxString MyTaskBarIcon::HelpPageUrl()
{
    wxFileName page(wxGetCwd(), "help.htm");
    page.AppendDir("doc");
    return wxFileName::FileNameToURL(page);
}

wxMenu* MyTaskBarIcon::CreatePopupMenu()
{
    auto* menu = new DismissibleMenu;
    menu->Append(CMD_RESTORE, Labels::kTrayRestore);
    menu->Append(CMD_EXIT, Labels::kTrayExit);
    menu->AppendSeparator();
    menu->Append(CMD_HELP, Labels::kTrayHelp);
    menu->Append(CMD_ABOUT, Labels::kTrayAbout);
    return menu;
}

void MyTaskBarIcon::_showPanel()
{
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    auto* palette = dynamic_cast<wxTopLevelWindow*>(top);
    if (!palette)
        return;
    palette->Show(true);
    palette->Raise();
    palette->Iconize(false);
}

void MyTaskBarIcon::OnLeftClick(wxTaskBarIconEvent&)
{
    _showPanel();
}

void MyTaskBarIcon::OnMenuRestore(wxCommandEvent&)
{
    _showPanel();
}

void MyTaskBarIcon::OnMenuExit(wxCommandEvent&)
{
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr)
        top->Close(true);
}

void MyTaskBarIcon::OnMenuAbout(wxCommandEvent&)
{
    wxMessageBox(AboutText(), Labels::kAboutCaption, wxOK | wxICON_INFORMATION);
}

void MyTaskBarIcon::OnMenuHelp(wxCommandEvent&)
{
    // A missing page or browser is not reported.
    wxLogNull quiet;
    wxLaunchDefaultBrowser(HelpPageUrl());
}

void InstallEndSignals()
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        g_unix_signal_add(signal, OnEndSignal, nullptr);
}
