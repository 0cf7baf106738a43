// The icon in the notification area: the way back to a hidden palette, and
// the only menu that ends the program, opens the help page or tells what the
// program is.
#pragma once

#include <wx/string.h>
#include <wx/taskbar.h>

#include <memory>

class StatusNotifierIcon;
class wxMenu;

class MyTaskBarIcon : public wxTaskBarIcon
{
public:
    MyTaskBarIcon();
    ~MyTaskBarIcon() override;

    // The box that tells that the notification area took no icon.
    static void SayNoTrayIcon();
    // The text of the About box.
    static wxString AboutText();
    // The help page in the working folder, as a file URL: "doc/help.htm", or
    // "doc/help.<language>.htm" when the interface is in another language
    // than the program's own and that page is there.
    static wxString HelpPageUrl();

    // Puts the icon with its tooltip into the notification area: as a
    // StatusNotifierItem when a panel that shows those runs on the session
    // bus, else as the toolkit's XEmbed icon. Without a tray on the desktop,
    // or when the icon is refused, says so and makes the palette reachable
    // anyway: shown, and its close box ending the program. Answers whether
    // the icon is there.
    bool Install();

protected:
    // The toolkit pops this menu up on a right click and deletes it after.
    wxMenu* CreatePopupMenu() override;

private:
    void _showPalette();
    // Tells the user `text` in the palette's notice, or, when `text` is
    // empty, that what `told` says has come right: `told` keeps what was
    // told last about one thing (the help page, start at login).
    void _tell(const wxString& text, wxString* told);

    void OnLeftClick(wxTaskBarIconEvent& event);
    void OnMenuRestore(wxCommandEvent& event);
    void OnMenuExit(wxCommandEvent& event);
    void OnMenuAbout(wxCommandEvent& event);
    void OnMenuHelp(wxCommandEvent& event);
    void OnMenuAutostart(wxCommandEvent& event);

    // The StatusNotifierItem and the menu the panel shows for it, while
    // the icon is one.
    std::unique_ptr<wxMenu> _notifierMenu;
    std::unique_ptr<StatusNotifierIcon> _notifier;
    // The notices last told about the help page and about start at login.
    wxString _helpNotice;
    wxString _autostartNotice;

    wxDECLARE_EVENT_TABLE();
};
