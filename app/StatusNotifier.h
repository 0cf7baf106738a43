// The tray icon for panels that speak StatusNotifierItem (KDE Plasma, XFCE's
// panel, GNOME with the AppIndicator extension), where the toolkit's own
// tray icon (an XEmbed icon) shows nothing. The panel draws the icon and the
// menu itself: the menu is a wxMenu of the program, handed over as the
// GtkMenu behind it, whose commands come back as the menu's own events.
#pragma once

#include <wx/string.h>

#include <memory>

class wxImage;
class wxMenu;

class StatusNotifierIcon
{
public:
    // Whether a panel that shows such icons runs on the session bus.
    static bool WatcherPresent();

    // Shows `icon` titled `title` with `menu`, which must outlive the icon.
    // The icon comes from the icon theme when the program is installed, and
    // otherwise from a folder of the user's runtime folder that it is
    // written to.
    StatusNotifierIcon(const wxString& title, const wxImage& icon, wxMenu* menu);
    ~StatusNotifierIcon();
    StatusNotifierIcon(const StatusNotifierIcon&) = delete;
    StatusNotifierIcon& operator=(const StatusNotifierIcon&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};
