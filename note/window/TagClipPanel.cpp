#include "note/window/TagClipPanel.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

#include "note/window/Tag.h"

namespace {
// The area's drawn scroll bars: their thickness and least thumb length.
constexpr int kAreaBar = 6;
constexpr int kAreaThumbMin = 16;
} // namespace

wxColour TagClipPanel::AreaColour()
{
    // A step away from the note's paper: the light grey of old on a light
    // theme's white, a grey a little lighter than a dark theme's paper.
    if (wxSystemSettings::GetAppearance().IsDark())
        return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW).ChangeLightness(125);
    return wxColour(208, 208, 208);
}

TagClipPanel::TagClipPanel(wxWindow* parent, Tag* tag)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE), _tag(tag)
{
    // A shade apart from the border of the notes it holds, painted by the
    // area itself (see the note's colour).
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxWindowBase::SetBackgroundColour(AreaColour());
    // Its own arrow: not the resize cursor the note may have shown last.
    SetCursor(wxCursor(wxCURSOR_ARROW));
    Bind(wxEVT_PAINT, &TagClipPanel::OnPaint, this);
    Bind(wxEVT_SIZE, &TagClipPanel::OnSize, this);
    Bind(wxEVT_MOUSEWHEEL, &TagClipPanel::OnMouseWheel, this);
    Bind(wxEVT_LEFT_DOWN, &TagClipPanel::OnLeftDown, this);
    Bind(wxEVT_MOTION, &TagClipPanel::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &TagClipPanel::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &TagClipPanel::OnCaptureLost, this);
}

void TagClipPanel::GetViewStart(int* x, int* y) const
{
    if (x)
        *x = _view.x;
    if (y)
        *y = _view.y;
}

// Never smaller than the client area, so the upper clamp limit in Scroll cannot fall below 0. A
// client of 200x100 with a reach of 150x400 gives 200x400.
wxSize TagClipPanel::_extent() const
{
    const wxSize client = GetClientSize();
    return wxSize(std::max(client.x, _reach.x), std::max(client.y, _reach.y));
}

void TagClipPanel::SetReach(const wxSize& reach)
{
    if (reach == _reach)
        return;
    _reach = reach;
    SetVirtualSize(_extent());
    // A view beyond what is left to scroll over comes back.
    Scroll(_view.x, _view.y);
    Refresh();
}

void TagClipPanel::Scroll(int x, int y)
{
    const wxSize extent = _extent(), client = GetClientSize();
    const wxPoint view(x < 0 ? _view.x : std::clamp(x, 0, extent.x - client.x),
                       y < 0 ? _view.y : std::clamp(y, 0, extent.y - client.y));
    if (view == _view)
        return;
    // The held notes move; their places on the screen follow.
    const wxPoint by = _view - view;
    _view = view;
    for (wxWindow* child : GetChildren())
        child->Move(child->GetPosition() + by);
    Refresh();
}

void TagClipPanel::OnSize(wxSizeEvent& event)
{
    event.Skip();
    SetVirtualSize(_extent());
    // A larger area has less to scroll: with an extent of 250, growing from 100 to 200 pulls a
    // view of 150 back to 50.
    Scroll(_view.x, _view.y);
    Refresh();
}

wxRect TagClipPanel::_thumb(int axis) const
{
    const wxSize client = GetClientSize(), extent = _extent();
    const int seen = axis == 0 ? client.x : client.y;
    const int whole = axis == 0 ? extent.x : extent.y;
    if (whole <= seen || seen <= 0)
        return wxRect();
    // With 100 of 400 pixels seen, the thumb is 25 long and has 75 to travel for 300 of view, so a
    // view of 150 puts it at 37.
    const int length = std::max(kAreaThumbMin, seen * seen / whole);
    const int at = (seen - length) * (axis == 0 ? _view.x : _view.y) / (whole - seen);
    return axis == 0 ? wxRect(at, client.y - kAreaBar, length, kAreaBar)
                     : wxRect(client.x - kAreaBar, at, kAreaBar, length);
}

void TagClipPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(128, 128, 128)));
    for (int axis : {0, 1})
        if (const wxRect thumb = _thumb(axis); !thumb.IsEmpty())
            dc.DrawRectangle(thumb);
}

void TagClipPanel::OnMouseWheel(wxMouseEvent& event)
{
    if (event.GetWheelDelta() <= 0)
        return;
    int axis = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL ? 0 : 1;
    double notches = double(event.GetWheelRotation()) / event.GetWheelDelta();
    // Turning the wheel down (a negative rotation) shows what lies below;
    // horizontally a positive rotation shows what lies to the right. With
    // Shift, the wheel goes sideways.
    if (axis == 1 && event.ShiftDown()) {
        axis = 0;
        notches = -notches;
    }
    const double line = _tag->GetLineHeight();
    // The fraction waits here for the next event. At a line height of 18, a quarter notch down
    // adds 4.5: the first scrolls 4, the second 5.
    _wheelRest[axis] += (axis == 1 ? -notches : notches) * line;
    const int step = static_cast<int>(_wheelRest[axis]);
    _wheelRest[axis] -= step;
    if (step == 0)
        return;
    // Raised to 0 first, since Scroll takes a negative value as "keep this axis" and would not
    // reach the edge.
    if (axis == 0)
        Scroll(std::max(0, _view.x + step), -1);
    else
        Scroll(-1, std::max(0, _view.y + step));
}

void TagClipPanel::OnLeftDown(wxMouseEvent& event)
{
    for (int axis : {0, 1}) {
        const wxRect thumb = _thumb(axis);
        if (!thumb.IsEmpty() && wxRect(thumb).Inflate(2).Contains(event.GetPosition())) {
            _dragAxis = axis;
            // Keeps the thumb from jumping to the pointer: a press at 45 on a thumb at 37 stores
            // 8.
            _dragGrab = axis == 0 ? event.GetX() - thumb.x : event.GetY() - thumb.y;
            CaptureMouse();
            return;
        }
    }
}

void TagClipPanel::OnMotion(wxMouseEvent& event)
{
    if (_dragAxis < 0 || !event.LeftIsDown())
        return;
    const wxSize client = GetClientSize(), extent = _extent();
    const wxRect thumb = _thumb(_dragAxis);
    const int seen = _dragAxis == 0 ? client.x : client.y;
    const int whole = _dragAxis == 0 ? extent.x : extent.y;
    const int length = _dragAxis == 0 ? thumb.width : thumb.height;
    if (seen <= length)
        return;
    const int at = (_dragAxis == 0 ? event.GetX() : event.GetY()) - _dragGrab;
    // The reverse of _thumb: with 100 of 400 seen, a thumb dragged to 10 gives 10 * 300 / 75 = 40.
    const int view = at * (whole - seen) / (seen - length);
    if (_dragAxis == 0)
        Scroll(std::max(0, view), -1);
    else
        Scroll(-1, std::max(0, view));
}

void TagClipPanel::OnLeftUp(wxMouseEvent&)
{
    _dragAxis = -1;
    // A press that missed both thumbs took no capture, and wx asserts on releasing one not held.
    if (HasCapture())
        ReleaseMouse();
}

void TagClipPanel::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone, so there is nothing to release; only the drag ends.
    _dragAxis = -1;
}
