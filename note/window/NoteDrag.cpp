#include "note/window/NoteDrag.h"

#include <wx/time.h>
#include <wx/utils.h>

#include <algorithm>

#include "note/model/NoteGeometry.h"
#include "note/model/NoteLayout.h"
#include "note/window/Tag.h"
#include "ui/Desktop.h"

namespace {
// How long a move waits for a new window to be mapped.
constexpr long kMapWaitMs = 3000;
constexpr int kMapPollMs = 10;
// How soon after a step of a move the note looks where the pointer is: well
// within a frame, and seldom enough to cost nothing beside the steps.
constexpr int kFollowMs = 8;
} // namespace

NoteDrag::NoteDrag(Tag* note) : _note(note), _capturePoll(this), _follow(this)
{
    Bind(wxEVT_TIMER, [this](wxTimerEvent& e) {
        if (&e.GetTimer() == &_follow)
            FollowPointer();
        else
            CaptureForMove();
    });
}

void NoteDrag::Press(const wxPoint& pos)
{
    if (_note->HasCapture())
        return;
    const wxSize size = _note->GetSize();
    const int edges = NoteGeometry::HitBorder(size.x, size.y, pos.x, pos.y, NoteLayout::kBorder,
                                              NoteLayout::kCornerReach);
    if (edges != NoteGeometry::kNone) {
        _state = State::Resizing;
        _edges = edges;
        // Where the press happened: the pointer itself may have moved on by
        // the time the press is handled.
        _startPointer = Tag::WindowToScreen(_note, pos);
        _startRect = _note->GetNoteScreenRect();
        _note->CaptureMouse();
        return;
    }
    // A press on the strip or the text: every move moves a free note.
    if (Tag* holder = _note->GetParent())
        holder->Discharge(_note);
    _state = State::Moving;
    _offset = pos;
    _captureSince = wxGetUTCTimeMillis();
    CaptureForMove();
}

void NoteDrag::CaptureForMove()
{
    if (_state != State::Moving || _note->HasCapture())
        return;
    if (!wxGetMouseState().LeftIsDown()) {
        EndMove();
        _state = State::MovedWithoutRelease;
        return;
    }
    // The note's new window takes the mouse once the window manager has
    // mapped it; until then the note follows the pointer without it.
    if (Desktop::IsViewable(_note)) {
        _note->CaptureMouse();
        // The button may have come up while the mouse was being captured:
        // its release then went to another window, and none will come here.
        if (!wxGetMouseState().LeftIsDown()) {
            EndMove();
            _state = State::MovedWithoutRelease;
        }
    } else if (wxGetUTCTimeMillis() - _captureSince < kMapWaitMs)
        _capturePoll.StartOnce(kMapPollMs);
}

void NoteDrag::Release()
{
    switch (_state) {
    case State::Resizing:
        // The window manager may have answered an earlier step last; the
        // release settles the note where the pointer ended.
        ResizeToPointer();
        EndResize();
        return;
    case State::MovedWithoutRelease:
        _state = State::Idle;
        return;
    case State::Moving:
    case State::Idle:
        EndMove();
        return;
    }
}

bool NoteDrag::Motion(bool leftDown)
{
    if (_state == State::Moving) {
        if (leftDown)
            MoveToPointer();
        return true;
    }
    if (_state == State::Resizing && _note->HasCapture()) {
        if (leftDown)
            ResizeToPointer();
        return true;
    }
    return false;
}

void NoteDrag::CaptureLost()
{
    if (_state == State::Moving || _state == State::Resizing)
        _state = State::Idle;
    _edges = 0;
}

void NoteDrag::EndMove()
{
    if (_state == State::Moving)
        MoveToPointer();
    _state = State::Idle;
    _follow.Stop();
    if (_note->HasCapture())
        _note->ReleaseMouse();
    _note->_dropOnCandidates();
    // The press gave the note the keyboard; a note that went to the desktop
    // or into a holder on the way has a new window, which lost it.
    if (!_note->IsEditing() && _note->IsShown() && wxWindow::FindFocus() != _note)
        _note->_takeKeyboard();
}

void NoteDrag::MoveToPointer()
{
    _pointerAtStep = wxGetMousePosition();
    _note->MoveTo(_pointerAtStep - _offset);
    if (_state == State::Moving)
        _follow.StartOnce(kFollowMs);
}

void NoteDrag::FollowPointer()
{
    if (_state != State::Moving || !wxGetMouseState().LeftIsDown())
        return;
    if (wxGetMousePosition() != _pointerAtStep)
        MoveToPointer();
}

void NoteDrag::ResizeToPointer()
{
    const wxPoint delta = wxGetMousePosition() - _startPointer;
    const wxRect& s = _startRect;
    const wxSize minSize = _note->GetMinSize();
    const NoteGeometry::Rect r =
        NoteGeometry::ResizeRect({s.x, s.y, s.width, s.height}, _edges, delta.x, delta.y,
                                 std::max(minSize.x, NoteGeometry::kMinWidth),
                                 std::max(minSize.y, NoteGeometry::kMinHeight));
    _note->SetScreenRect(wxRect(r.x, r.y, r.w, r.h));
}

void NoteDrag::EndResize()
{
    _state = State::Idle;
    _edges = 0;
    if (_note->HasCapture())
        _note->ReleaseMouse();
    _note->SetCursor(wxNullCursor);
}

void NoteDrag::ShowCursorAt(const wxPoint& pos)
{
    using namespace NoteGeometry;
    const wxSize size = _note->GetSize();
    const int edges =
        HitBorder(size.x, size.y, pos.x, pos.y, NoteLayout::kBorder, NoteLayout::kCornerReach);
    wxStockCursor cursor = wxCURSOR_NONE;
    if (edges == (kLeft | kTop) || edges == (kRight | kBottom))
        cursor = wxCURSOR_SIZENWSE;
    else if (edges == (kRight | kTop) || edges == (kLeft | kBottom))
        cursor = wxCURSOR_SIZENESW;
    else if (edges & (kLeft | kRight))
        cursor = wxCURSOR_SIZEWE;
    else if (edges & (kTop | kBottom))
        cursor = wxCURSOR_SIZENS;
    _note->SetCursor(cursor == wxCURSOR_NONE ? wxNullCursor : wxCursor(cursor));
}
