// The tray icon for panels that speak StatusNotifierItem (KDE Plasma, LXQt,
// XFCE's panel, GNOME with the AppIndicator extension), where the toolkit's
// own tray icon (an XEmbed icon) shows nothing: the program's own item on
// the session bus, with its title, icon and tooltip, a left click that
// brings the palette back, and the program's menu exported over dbusmenu,
// whose choices come back as the menu's own events.
#pragma once

#include <wx/string.h>

#include <functional>
#include <memory>

class wxImage;
class wxMenu;

class StatusNotifierIcon
{
public:
    // Whether a panel that shows such icons runs on the session bus.
    static bool WatcherPresent();

    // Shows `icon` titled `title` with `tooltip` and `menu`, which must
    // outlive the icon; a left or middle click on it calls `activate`. The
    // icon comes from the icon theme when the program is installed, and
    // otherwise from a folder of the user's runtime folder that it is
    // written to.
    StatusNotifierIcon(const wxString& title, const wxString& tooltip, const wxImage& icon,
                       wxMenu* menu, std::function<void()> activate);
    ~StatusNotifierIcon();
    StatusNotifierIcon(const StatusNotifierIcon&) = delete;
    StatusNotifierIcon& operator=(const StatusNotifierIcon&) = delete;

    // Shows the menu's check items as they are checked now.
    void UpdateChecks();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};
