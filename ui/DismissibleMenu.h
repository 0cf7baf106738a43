// A popup menu that the end of the session can close. While a popup menu is
// open the toolkit keeps the program in a loop of its own until the menu is
// dismissed; a signal to end must first dismiss it, or the program would
// wait on a menu nobody is going to answer.
#pragma once

#include <wx/menu.h>

class DismissibleMenu : public wxMenu
{
public:
    explicit DismissibleMenu(const wxString& title = wxEmptyString, long style = 0);
    ~DismissibleMenu() override;

    // Dismisses every popup menu that is open now. Answers whether there was
    // one; the loop that holds it ends only once the caller has returned.
    static bool DismissAll();
    // Whether a popup menu of the program is open.
    static bool AnyOpen();

private:
    bool IsOpen() const;
};
