/*
 * Exports a wxMenu and a tray item over D-Bus and feeds the panel's clicks back into the toolkit.
 * The constructor picks an icon source, connects to the session bus, mirrors the menu into
 * dbusmenu entries, exports the item object, then asks for a bus name and watches for the panel's
 * watcher. Each time the watcher appears, Register announces the item to it; the panel then reads
 * the properties and the menu by itself. Left and middle clicks run the activate callback
 * directly, while menu choices are queued as wxEVT_MENU events on the wxMenu. The callbacks share
 * one Impl through their user data pointer, so it must stay at its address until the destructor
 * has undone the registrations.
 */
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <libdbusmenu-glib/dbusmenu-glib.h>
#include <map>
#include <string>
#include <unistd.h>

#include "app/StatusNotifier.h"

namespace {
// One name for three uses that must agree: the lookup in the installed icon theme, the file names
// that WriteOwnIcon saves, and the IconName property the panel reads.
const char kIconName[] = "mokurenp";
const char kItemPath[] = "/StatusNotifierItem";
const char kMenuPath[] = "/StatusNotifierItem/Menu";
const char kWatcher[] = "org.kde.StatusNotifierWatcher";

// The item as panels know it (KDE's StatusNotifierItem, which LXQt, XFCE
// and GNOME's AppIndicator extension speak too).
const char kItemXml[] = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// A folder of icons with the program's own, for a program that is not
// installed: the panel looks the icon's name up there.
std::string WriteOwnIcon(const wxImage& icon)
{
    // The user's cache folder stands in when XDG_RUNTIME_DIR is unset, empty or names no existing
    // folder.
    wxString base;
    if (!wxGetEnv("XDG_RUNTIME_DIR", &base) || base.empty() || !wxDirExists(base))
        base = wxString::FromUTF8(g_get_user_cache_dir());
    const wxString folder = base + "/mokurenp-icons";
    // The icon is saved twice: flat in the folder, and under the hicolor theme layout, for panels
    // that search a theme path in either way. The size in this path must match the scaling below.
    const wxString themed = folder + "/hicolor/32x32/apps";
    if (!wxFileName::Mkdir(themed, 0700, wxPATH_MKDIR_FULL))
        return std::string();
    // SaveFile can write a PNG only while a handler for that type is registered. wxImage owns the
    // added handler, so it is not deleted here.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const wxImage image = icon.Scale(32, 32, wxIMAGE_QUALITY_HIGH);
    if (!image.SaveFile(folder + "/" + kIconName + ".png", wxBITMAP_TYPE_PNG) ||
        !image.SaveFile(themed + "/" + kIconName + ".png", wxBITMAP_TYPE_PNG))
        return std::string();
    // The top folder is returned, not the themed one, since it becomes IconThemePath. Every
    // failure above returns an empty string instead, and the item is then exported with an empty
    // path.
    return std::string(folder.utf8_str());
}

// A menu label with the toolkit's mnemonic "&" as dbusmenu's "_".
std::string MenuLabel(const wxString& label)
{
    // For example, "&Save && e_xit" becomes "_Save & e__xit": a single "&" marks the mnemonic, a
    // doubled one is a literal "&" and uses up both characters, and a literal "_" is doubled so
    // that dbusmenu does not take it for a mnemonic.
    wxString out;
    for (size_t i = 0; i < label.length(); ++i) {
        if (label[i] == '&' && i + 1 < label.length() && label[i + 1] == '&') {
            out += '&';
            ++i;
        } else if (label[i] == '&') {
            out += '_';
        } else if (label[i] == '_') {
            out += "__";
        } else {
            out += label[i];
        }
    }
    return std::string(out.utf8_str());
}
} // namespace

// Zero or null in a handle means that it was not obtained; the destructor relies on that to undo
// only what was set up.
struct StatusNotifierIcon::Impl
{
    GDBusConnection* bus = nullptr;
    guint object = 0;
    guint name = 0;
    guint watch = 0;
    // For process 4321 this is "org.kde.StatusNotifierItem-4321-1". The last number is fixed, so a
    // second icon alive in the same process would ask for the same name.
    std::string busName;
    std::string title;
    std::string tooltip;
    std::string themePath;
    // Not owned: menu choices, check states and queued events all go through this pointer for as
    // long as the icon lives.
    wxMenu* menu = nullptr;
    std::function<void()> activate;
    DbusmenuServer* server = nullptr;
    DbusmenuMenuitem* root = nullptr;
    // The menu's check items by command, to show their state.
    std::map<int, DbusmenuMenuitem*> checks;

    void BuildMenu();
    void ShowChecks();
    void Register();
};

void StatusNotifierIcon::Impl::BuildMenu()
{
    server = dbusmenu_server_new(kMenuPath);
    root = dbusmenu_menuitem_new();
    // Only the top level is walked, once: items added to the wxMenu later do not reach the panel.
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        DbusmenuMenuitem* entry = dbusmenu_menuitem_new();
        if (item->IsSeparator()) {
            dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_TYPE, "separator");
        } else {
            dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_LABEL,
                                           MenuLabel(item->GetItemLabel()).c_str());
            if (item->IsCheckable()) {
                dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                               DBUSMENU_MENUITEM_TOGGLE_CHECK);
                checks[item->GetId()] = entry;
            }
            // One handler serves all the entries, and its data pointer is taken by the Impl, so
            // the command id travels on the entry itself.
            g_object_set_data(G_OBJECT(entry), "mokurenp-command", GINT_TO_POINTER(item->GetId()));
            g_signal_connect(entry, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                             G_CALLBACK(+[](DbusmenuMenuitem* chosen, guint, gpointer data) {
                                 auto* self = static_cast<Impl*>(data);
                                 const int id = GPOINTER_TO_INT(
                                     g_object_get_data(G_OBJECT(chosen), "mokurenp-command"));
                                 // As a choice in the toolkit's own popup, once
                                 // the panel has its answer (the choice may end
                                 // the program, and this icon with it).
                                 auto* event = new wxCommandEvent(wxEVT_MENU, id);
                                 event->SetEventObject(self->menu);
                                 // QueueEvent takes ownership of the event and returns at once;
                                 // the handlers run later from the event loop.
                                 self->menu->QueueEvent(event);
                             }),
                             this);
        }
        dbusmenu_menuitem_child_append(root, entry);
        // The root took a reference of its own when the entry was appended. The bare pointers in
        // checks therefore stay valid as long as root does.
        g_object_unref(entry);
    }
    ShowChecks();
    // A panel asks before it shows the menu.
    g_signal_connect(root, DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW,
                     G_CALLBACK(+[](DbusmenuMenuitem*, gpointer data) -> gboolean {
                         static_cast<Impl*>(data)->ShowChecks();
                         return FALSE;
                     }),
                     this);
    dbusmenu_server_set_root(server, root);
}

void StatusNotifierIcon::Impl::ShowChecks()
{
    // The ids were collected from this same menu in BuildMenu, which is what lets IsChecked find
    // them.
    for (const auto& [id, entry] : checks)
        dbusmenu_menuitem_property_set_int(entry, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                           menu->IsChecked(id)
                                               ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                               : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
}

void StatusNotifierIcon::Impl::Register()
{
    // Sent without waiting and without a callback, so a missing or failed answer goes unnoticed;
    // the next try comes when the watcher appears again.
    g_dbus_connection_call(bus, kWatcher, "/StatusNotifierWatcher", kWatcher,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", busName.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

// Asks the bus daemon whether the watcher's name has an owner. The call blocks for at most a
// second (1000 ms), and no bus, an error or a timeout all count as no panel.
bool StatusNotifierIcon::WatcherPresent()
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kWatcher), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    gboolean present = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &present);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return present;
}

StatusNotifierIcon::StatusNotifierIcon(const wxString& title, const wxString& tooltip,
                                       const wxImage& icon, wxMenu* menu,
                                       std::function<void()> activate)
    : _impl(std::make_unique<Impl>())
{
    Impl& d = *_impl;
    d.title = title.utf8_str();
    d.tooltip = tooltip.utf8_str();
    d.menu = menu;
    d.activate = std::move(activate);
    // With the icon in the installed theme, themePath stays empty and the panel finds the name in
    // its own theme.
    if (!gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), kIconName))
        d.themePath = WriteOwnIcon(icon);
    d.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // Without a session bus the object exists but shows nothing; server stays null, which
    // UpdateChecks and the destructor test for.
    if (!d.bus)
        return;
    d.BuildMenu();

    static const GDBusInterfaceVTable vtable = {
        // Methods.
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
            GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
            auto* self = static_cast<Impl*>(data);
            // A left click (Activate) or a middle click (SecondaryActivate)
            // is the way back to the palette, as a click on the XEmbed icon.
            if (g_strcmp0(method, "Activate") == 0 || g_strcmp0(method, "SecondaryActivate") == 0)
                if (self->activate)
                    self->activate();
            // ContextMenu and Scroll end here too, answered with nothing done. The activate
            // callback has already run to its end by now, so a slow one keeps the panel waiting
            // for its answer.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        // Properties.
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
            GError**, gpointer data) -> GVariant* {
            auto* self = static_cast<Impl*>(data);
            const std::string p = property;
            if (p == "Category")
                return g_variant_new_string("ApplicationStatus");
            if (p == "Id")
                return g_variant_new_string("mokurenp");
            if (p == "Title")
                return g_variant_new_string(self->title.c_str());
            if (p == "Status")
                return g_variant_new_string("Active");
            if (p == "WindowId")
                return g_variant_new_int32(0);
            if (p == "IconName")
                return g_variant_new_string(kIconName);
            if (p == "IconThemePath")
                return g_variant_new_string(self->themePath.c_str());
            // An empty list of the declared type: the picture comes by IconName and IconThemePath
            // alone.
            if (p == "IconPixmap")
                return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
            // The fields are icon name, pixmaps, title and text; the tooltip goes into the title
            // and the text stays empty. The "@" lets the ready-made empty array be passed as a
            // value.
            if (p == "ToolTip")
                return g_variant_new("(s@a(iiay)ss)", kIconName,
                                     g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                                     self->tooltip.c_str(), "");
            // FALSE tells the panel that the item is more than a menu, so a left click is to call
            // Activate.
            if (p == "ItemIsMenu")
                return g_variant_new_boolean(FALSE);
            if (p == "Menu")
                return g_variant_new_object_path(kMenuPath);
            // Every property declared in kItemXml has a branch above; one added there needs its
            // branch here as well.
            return nullptr;
        },
        nullptr,
        {nullptr}};
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    d.object = g_dbus_connection_register_object(d.bus, kItemPath, info->interfaces[0], &vtable, &d,
                                                 nullptr, nullptr);
    // The registration holds its own reference to the interface description, so the parsed node
    // can go.
    g_dbus_node_info_unref(info);

    // The name that the StatusNotifierItem protocol asks an item to own; the watcher is told
    // it whenever one appears (a panel that starts, or starts again).
    d.busName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    d.name = g_bus_own_name_on_connection(d.bus, d.busName.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                          nullptr, nullptr, nullptr, nullptr);
    // The callback also fires for a watcher that is already running, so the first announcement
    // takes this path too. busName must be set before this, because Register sends it.
    d.watch = g_bus_watch_name_on_connection(
        d.bus, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
            static_cast<Impl*>(data)->Register();
        },
        nullptr, &d, nullptr);
}

void StatusNotifierIcon::UpdateChecks()
{
    if (_impl->server)
        _impl->ShowChecks();
}

// The watch goes first, so that no Register call can arrive while the rest is taken down. The bus
// goes last, since the steps before it still need the connection.
StatusNotifierIcon::~StatusNotifierIcon()
{
    Impl& d = *_impl;
    if (d.watch)
        g_bus_unwatch_name(d.watch);
    if (d.name)
        g_bus_unown_name(d.name);
    if (d.object)
        g_dbus_connection_unregister_object(d.bus, d.object);
    if (d.server)
        g_object_unref(d.server);
    if (d.root)
        g_object_unref(d.root);
    if (d.bus) {
        // Waits until the messages still queued are written out; a process that ends right after
        // this, as through SessionEnd::ExitNow, would otherwise lose them.
        g_dbus_connection_flush_sync(d.bus, nullptr, nullptr);
        g_object_unref(d.bus);
    }
}
