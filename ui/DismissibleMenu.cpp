/*
 * Menus enter one shared list on construction and leave it on destruction, so the static calls can
 * walk the live ones and ask the toolkit which are popped up.
 */
#include "ui/DismissibleMenu.h"

#include <algorithm>
#include <vector>

#include "ui/Desktop.h"

namespace {
std::vector<DismissibleMenu*>& Menus()
{
    // Built at the first call, so even a menu constructed during static initialisation finds the
    // list ready.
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
    bool any = false;
    for (DismissibleMenu* menu : Menus()) {
        if (!menu->IsOpen())
            continue;
        any = true;
        Desktop::PopDown(*menu);
    }
    return any;
}

bool DismissibleMenu::AnyOpen()
{
    const auto& menus = Menus();
    return std::any_of(menus.begin(), menus.end(),
                       [](const DismissibleMenu* m) { return m->IsOpen(); });
}

bool DismissibleMenu::IsOpen() const
{
    return Desktop::IsPoppedUp(*this);
}
