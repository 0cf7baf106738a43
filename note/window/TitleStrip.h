// The note's title strip, drawn by the note: a column on its left with the
// fold and hide buttons at the top and the plain strip under them, the
// note's handle and what lights up when the note flashes.
//
// Not a window: the note lays the strip out, hands it its mouse state and
// asks it to paint itself into the note's own paint.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>

class wxDC;
class wxWindow;

class TitleStrip
{
public:
    enum class Look
    {
        Normal,
        Hovered,
        Pressed
    };

    // A button's side: its image and a little room around it.
    static int ButtonSize();

    // The strip's own colour (the note's), and the one it flashes in.
    static wxColour OwnColour();
    static wxColour FlashColour();

    bool IsFlashing() const { return _flashing; }
    void SetFlashing(bool on) { _flashing = on; }
    // Paints the strip column `strip` (the plain part) and the two buttons;
    // the fold button shows whether the take-in area is `holding` notes.
    void Paint(wxDC& dc, const wxWindow* win, bool holding, const wxRect& fold, Look foldLook,
               const wxRect& hide, Look hideLook, const wxRect& strip) const;

private:
    bool _flashing = false;
};
