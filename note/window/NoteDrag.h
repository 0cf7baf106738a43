// What a press of the left button on a note starts, until its release: a
// move of the note by its strip or its text, or a resize by its border.
//
// A move begins by giving a nested note back to the desktop; its new window
// is mapped by the window manager a little later, so the mouse is captured
// once the window is there. Moving a window to a new holder can end the
// pointer grab of the press: the release then reaches another window, the
// button's state tells that the move is over, and the release that still
// comes to the note later is not taken for a new one.
//
// GTK hands on the last motion of a quick series only at its next frame,
// which nothing may ask for (a window's motions come one at a time, each
// after the last has been handled, and the last waits for a frame): the
// note would stop short of the pointer until the pointer moved again. So
// after each step of a move the note looks once more, a moment later,
// where the pointer is, for as long as it finds it moved.
#pragma once

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/longlong.h>
#include <wx/timer.h>

class Tag;

class NoteDrag : public wxEvtHandler
{
    enum class State
    {
        Idle,
        Moving,
        Resizing,
        // The move ended before its release came; that release is swallowed.
        MovedWithoutRelease,
    };

public:
    explicit NoteDrag(Tag* note);

    // The note's own mouse events, at `pos` in the note's client area.
    void Press(const wxPoint& pos);
    void Release();
    // A motion; false when no move or resize is under way.
    bool Motion(bool leftDown);
    void CaptureLost();
    // Shows the cursor of what a press at `pos` would start: a resize by
    // the border's edges there, or nothing of its own.
    void ShowCursorAt(const wxPoint& pos);

private:
    void CaptureForMove();
    void EndMove();
    void MoveToPointer();
    // The look after a step: the note follows the pointer if it has moved
    // since the last step.
    void FollowPointer();
    void ResizeToPointer();
    void EndResize();

    Tag* _note;
    State _state = State::Idle;
    // Where the note was pressed, from its corner.
    wxPoint _offset;
    // A resize: the grabbed edges, where the pointer was pressed and the
    // note's rectangle then, all on the screen.
    int _edges = 0;
    wxPoint _startPointer;
    wxRect _startRect;
    // A move waiting for the note's window to be mapped.
    wxLongLong _captureSince;
    wxTimer _capturePoll;
    // Where the last step of a move took the note to, as the pointer stood.
    wxPoint _pointerAtStep;
    wxTimer _follow;
};
