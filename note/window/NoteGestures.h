// The two gestures of a note's left button besides the moves and resizes
// of NoteDrag: a press of a strip button, and a drag of the sash above an
// open take-in area. The note hands them its mouse events while they last.
// And the double clicks of the left button, which the note tells itself.
#pragma once

#include <wx/gdicmn.h>
#include <wx/longlong.h>

#include "note/model/NoteLayout.h"
#include "note/window/TitleStrip.h"

class Tag;

// The fold and hide buttons as a GTK button takes a press: a button lights
// up under the pointer, looks pressed while it is held down and the pointer
// is on it, and clicks on the release over it.
class StripButtons
{
public:
    using Part = NoteLayout::Part;

    explicit StripButtons(Tag* note) : _note(note) {}

    TitleStrip::Look LookOf(Part button) const;
    // The pointer is over `part`, no button held: the button there (if any)
    // lights up and gives the note its tooltip.
    void Hover(Part part);
    // A press on `button`, held until its release.
    void Press(Part button);
    bool IsPressed() const { return _pressed != Part::Nothing; }
    // The pointer moved over `part` while a button is held.
    void Motion(Part part);
    // The release over `part`: the button clicked, or Part::Nothing.
    Part Release(Part part);
    void CaptureLost();

private:
    void RefreshButton(Part button);

    Tag* _note;
    Part _hovered = Part::Nothing;
    Part _pressed = Part::Nothing;
};

// The sash dragged up or down: the upper pane follows the pointer within
// what leaves both panes their least; the take-in area's new height is
// kept when the button comes up.
class SashDrag
{
public:
    explicit SashDrag(Tag* note) : _note(note) {}

    bool IsDragging() const { return _dragging; }
    // A press at height `y` of the note's client area, on the sash.
    void Press(int y);
    void Motion(int y, bool leftDown);
    void Release();
    void CaptureLost();

private:
    Tag* _note;
    bool _dragging = false;
    // Where the sash was grabbed, from its top.
    int _grab = 0;
};

// Tells the second press of a double click of the left button on a note
// as the desktop's settings have it: within the double click's time of the
// press before and near it on the screen. GDK tells a double click only
// when both presses reach the same window, and the first press on a held
// note gives it another (the note goes to the desktop and back into its
// holder on the release); the note's presses are told here wherever they
// came.
class DoubleClicks
{
public:
    // A press at `screen` at X server time `timeMs` (0 for a press that
    // the X server did not time); true when it is the second of a double
    // click, after which the next press starts anew.
    bool IsSecondPress(const wxPoint& screen, long timeMs);
    // A double click that the toolkit told: its next press starts anew.
    void Told() { _lastTime = 0; }

private:
    wxPoint _lastAt;
    long _lastTime = 0;
};
