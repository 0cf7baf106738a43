// The take-in area at the bottom of a note: a plain window whose children
// are the notes nested in it. It scrolls over them itself (the held notes
// move, the area stays), with thin scroll bars it draws when they reach
// beyond it: the wheel scrolls it by about a line of the note's text a
// notch (sideways with Shift), and its bars can be dragged. Its mouse input
// is not passed to the note.
#pragma once

#include <wx/panel.h>

class Tag;

class TagClipPanel : public wxPanel
{
public:
    TagClipPanel(wxWindow* parent, Tag* tag);
    Tag* GetTag() const { return _tag; }
    // The area's colour in the desktop's theme.
    static wxColour AreaColour();

    // Where the view starts in the area's scrollable extent, in pixels.
    void GetViewStart(int* x, int* y) const;
    wxPoint GetViewStart() const { return _view; }
    // Scrolls to show the extent from (x, y); -1 keeps that axis. Kept
    // within the extent.
    void Scroll(int x, int y);
    // How far the held notes reach, from the top left of the extent the
    // area scrolls over: that extent, and at least what the area shows.
    void SetReach(const wxSize& reach);
    wxSize GetReach() const { return _reach; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    // The bars' tracks and thumbs, in client coordinates; empty when the
    // extent fits on that axis.
    wxRect _thumb(int axis) const;
    wxSize _extent() const;

    Tag* _tag;
    wxPoint _view;
    wxSize _reach;
    // What smooth scrolling turned short of a whole pixel, per axis.
    double _wheelRest[2] = {0, 0};
    // A bar being dragged: its axis, and where its thumb was grabbed.
    int _dragAxis = -1;
    int _dragGrab = 0;
};
