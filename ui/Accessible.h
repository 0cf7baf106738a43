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

// A text that a window draws itself: assistive technology reads it as the
// text of the window's own accessible object (ATK's text), at every offset,
// and hears of its changes. Given before anything makes the window's
// accessible object; nothing is made while no assistive technology can
// reach the program.
struct DrawnText
{
    std::function<wxString()> text;
    // Where the caret is, or -1 while there is none.
    std::function<long()> caret;
    // The place of a character on the screen (may be empty).
    std::function<wxRect(long offset)> charRect;
};
void SetDrawnText(wxWindow* win, DrawnText text);
// Tells assistive technology that the text of `win` may have changed.
void DrawnTextChanged(wxWindow* win);

// A tree that a window draws itself (the toolkit's generic tree): its rows
// as assistive technology finds them, as tree items of the window's
// accessible object, and what they can do.
class DrawnTree
{
public:
    struct Row
    {
        // Stays the same for the same item while it lives.
        const void* key = nullptr;
        wxString name;
        // 1 for the items of the first level.
        int level = 1;
        bool expandable = false;
        bool expanded = false;
        bool selected = false;
        // The thing the item stands for is shown (a checked item).
        bool shown = false;
        wxRect screenRect;
    };
    enum class Act
    {
        // As a click on the item's text.
        Activate,
        ToggleShown,
        ToggleExpanded,
        Select
    };
    virtual ~DrawnTree() = default;
    // The rows that show (every item whose holders are expanded), in order.
    virtual std::vector<Row> DrawnRows() const = 0;
    virtual void DrawnAct(const void* key, Act act) = 0;
};
// Gives the tree window `win` its rows from `tree`, which outlives it or
// is forgotten first (ForgetDrawnTree), and its accessible name.
void SetDrawnTree(wxWindow* win, DrawnTree* tree, const wxString& name);
// Tells assistive technology, once the program is idle, what changed.
void DrawnTreeChanged(wxWindow* win);
void ForgetDrawnTree(wxWindow* win);
