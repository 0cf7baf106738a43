/*
 * Keeps a list of the DismissibleMenu objects that exist, from constructor to destructor, so that
 * code without a pointer to a menu can close it.
 */
#include "app/DismissibleMenu.h"

#include <algorithm>
#include <vector>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace {
std::vector<DismissibleMenu*>& Menus()
{
    static std::vector<DismissibleMenu*> menus;
    return menus;
}
} // namespace

DismissibleMenu::DismissibleMenu(const wxString& title, long style) : wxMenu(title, style)
{
    Menus().push_back(this);
}

DismissibleMenu::~DismissibleMenu()
{
    auto& menus = Menus();
    menus.erase(std::remove(menus.begin(), menus.end(), this), menus.end());
}

bool DismissibleMenu::DismissAll()
{
    for (DismissibleMenu* menu : Menus()) {
#ifdef __WXGTK__
        if (menu->m_menu)
            gtk_menu_popdown(GTK_MENU(menu->m_menu));
#endif
    }
    // Tells whether menu objects still exist; popping one down does not itself take it off the
    // list.
    return !Menus().empty();
}

bool DismissibleMenu::AnyOpen()
{
    return !Menus().empty();
}
