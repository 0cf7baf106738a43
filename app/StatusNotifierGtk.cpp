/*
 * Shows the program's icon and menu in a panel over the session bus, through the Ayatana indicator
 * library. MyTaskBarIcon::Install first asks whether a watcher owns its name on the bus, and
 * constructs the icon only if one does. The constructor finds the icon by name in the theme, or
 * else writes the image to disk and points the indicator at that folder; it hands over the menu
 * before making the indicator active.
 */
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "app/StatusNotifier.h"

namespace {
const char kIconName[] = "mokurenp";

// A folder of icons with the program's own, for a program that is not
// installed: the panel looks the icon's name up there.
std::string WriteOwnIcon(const wxImage& icon)
{
    wxString base;
    // A runtime folder that is unset, empty or missing gives way to the user's cache folder.
    if (!wxGetEnv("XDG_RUNTIME_DIR", &base) || base.empty() || !wxDirExists(base))
        base = wxString::FromUTF8(g_get_user_cache_dir());
    const wxString folder = base + "/mokurenp-icons";
    const wxString themed = folder + "/hicolor/32x32/apps";
    // The full flag also makes missing parents, and a folder left by an earlier run counts as
    // success.
    if (!wxFileName::Mkdir(themed, 0700, wxPATH_MKDIR_FULL))
        return std::string();
    // SaveFile fails for a type without a registered handler; wxImage owns the one added here.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const wxImage image = icon.Scale(32, 32, wxIMAGE_QUALITY_HIGH);
    // An empty result makes the constructor leave the theme path unset.
    if (!image.SaveFile(folder + "/" + kIconName + ".png", wxBITMAP_TYPE_PNG) ||
        !image.SaveFile(themed + "/" + kIconName + ".png", wxBITMAP_TYPE_PNG))
        return std::string();
    return std::string(folder.utf8_str());
}
} // namespace

struct StatusNotifierIcon::Impl
{
    AppIndicator* indicator = nullptr;
};

bool StatusNotifierIcon::WatcherPresent()
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    // Blocks for at most 1000 ms; on a timeout, an error or a reply not of type (b), reply is null
    // and present stays FALSE.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    gboolean present = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &present);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return present;
}

StatusNotifierIcon::StatusNotifierIcon(const wxString& title, const wxImage& icon, wxMenu* menu)
    : _impl(std::make_unique<Impl>())
{
    const bool installed = gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), kIconName);
    _impl->indicator =
        app_indicator_new("mokurenp", kIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!installed) {
        const std::string folder = WriteOwnIcon(icon);
        if (!folder.empty())
            app_indicator_set_icon_theme_path(_impl->indicator, folder.c_str());
    }
    app_indicator_set_title(_impl->indicator, title.utf8_str());
    GtkWidget* gtkMenu = menu->m_menu;
    gtk_widget_show_all(gtkMenu);
    app_indicator_set_menu(_impl->indicator, GTK_MENU(gtkMenu));
    // A panel's middle click chooses the first entry, the way back.
    if (const wxMenuItem* first = menu->FindItemByPosition(0))
        app_indicator_set_secondary_activate_target(_impl->indicator,
                                                    GTK_WIDGET(first->GetMenuItem()));
    app_indicator_set_status(_impl->indicator, APP_INDICATOR_STATUS_ACTIVE);
}

StatusNotifierIcon::~StatusNotifierIcon()
{
    if (_impl->indicator) {
        // Passive status hides the icon before the reference from app_indicator_new is dropped.
        app_indicator_set_status(_impl->indicator, APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(_impl->indicator);
    }
}
