// Names that screen readers and other assistive technology read for the
// program's windows (over AT-SPI on Linux desktops).
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>
#include <vector>

class wxWindow;

void SetAccessibleName(wxWindow* win, const wxString& name);

// A button that a window draws itself: assistive technology finds it as a
// push button of its own inside the window, with its name, its place on
// the screen and a click.
struct DrawnButton
{
    wxString name;
    std::function<wxRect()> screenRect;
    std::function<void()> click;
};
// Gives `win` its drawn buttons, spoken for as children of its own
// accessible object. Nothing is made while no assistive technology can
// reach the program.
void SetDrawnButtons(wxWindow* win, std::vector<DrawnButton> buttons);
