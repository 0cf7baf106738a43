#include "note/window/TagHolder.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "note/window/Tag.h"
#include "res/Images.h"

TagHolder::TagHolder(const wxString& title, const wxPoint& pos, const wxSize& size, bool stayOnTop)
    // No border hides the decorations; the resize flag keeps GTK from fixing
    // the window's size at the size it has when it is first shown.
    : wxFrame(nullptr, wxID_ANY, title, pos, size,
              wxBORDER_NONE | wxRESIZE_BORDER | wxFRAME_NO_TASKBAR |
                  (stayOnTop ? wxSTAY_ON_TOP : 0)),
      _place(pos == wxDefaultPosition ? wxPoint(0, 0) : pos), _wantedSize(GetClientSize())
{
    SetIcons(LoadAppIconBundle());
    Bind(wxEVT_SIZE, &TagHolder::OnSize, this);
    Bind(wxEVT_ACTIVATE, &TagHolder::OnActivate, this);
    Bind(wxEVT_CLOSE_WINDOW, &TagHolder::OnClose, this);
}

TagHolder::~TagHolder()
{
    if (_note)
        _note->_holderGone();
}

void TagHolder::Adopt(Tag* note)
{
    _note = note;
}

namespace {
#ifdef __WXGTK__
bool IsMappedWindow(const wxWindow* win)
{
    GtkWidget* widget = win->GetHandle();
    return widget && gtk_widget_get_mapped(widget) && gtk_widget_get_window(widget);
}

#else
bool IsMappedWindow(const wxWindow* win)
{
    return win->IsShownOnScreen();
}
#endif
} // namespace

#ifdef __WXGTK__
void PinPosition(wxTopLevelWindow* win, const wxPoint& pos)
{
    // GTK hands a position set before mapping to the window manager as the
    // user's choice; the toolkit skips the call when the position did not
    // change.
    gtk_window_move(GTK_WINDOW(win->GetHandle()), pos.x, pos.y);
}
#else
void PinPosition(wxTopLevelWindow* win, const wxPoint& pos)
{
    win->Move(pos);
}
#endif

void TagHolder::ShowInPlace()
{
    if (IsShown())
        return;
    PinPosition(this, _place);
    ShowWithoutActivating();
}

#ifdef __WXGTK__
void TagHolder::RaiseWithoutActivating()
{
    if (GdkWindow* window = gtk_widget_get_window(GetHandle()))
        gdk_window_raise(window);
}
#else
void TagHolder::RaiseWithoutActivating()
{
    Raise();
}
#endif

bool TagHolder::IsViewable(const wxWindow* win)
{
#ifdef __WXGTK__
    GtkWidget* widget = win->GetHandle();
    GdkWindow* gdkWin = widget ? gtk_widget_get_window(widget) : nullptr;
    return gdkWin && gdk_window_is_viewable(gdkWin);
#else
    return win->IsShownOnScreen();
#endif
}

bool TagHolder::OffsetOf(const wxWindow* win, wxPoint* offset) const
{
    // The toolkit's own record of where it put each child window: it is
    // current as soon as a window is moved, while GTK and the X server
    // catch up later. A child's position is relative to the visible client
    // area of its parent; the windows of a note have no borders.
    wxPoint sum(0, 0);
    for (const wxWindow* w = win; w != this; w = w->GetParent()) {
        if (!w || w->IsTopLevel())
            return false;
        sum += w->GetPosition() + w->GetClientAreaOrigin();
    }
    *offset = sum;
    return true;
}

bool TagHolder::IsMapped() const
{
    return IsMappedWindow(this);
}

wxPoint TagHolder::GetPlace() const
{
    return _place;
}

void TagHolder::SetPlace(const wxRect& rect)
{
    const bool moves = _place != rect.GetPosition();
    // The toolkit skips a move to the place it believes the window has,
    // and that belief may be stale.
    const bool skipped = moves && GetPosition() == rect.GetPosition();
    _place = rect.GetPosition();
    _wantedSize = rect.GetSize();
    _resizeRetries = 0;
    SetSize(rect.x, rect.y, rect.width, rect.height, wxSIZE_ALLOW_MINUS_ONE);
    if (skipped && IsMapped())
        PinPosition(this, _place);
}

void TagHolder::SetWantedSize(const wxSize& size)
{
    _wantedSize = size;
    _resizeRetries = 0;
    SetClientSize(size);
}

void TagHolder::OnSize(wxSizeEvent& event)
{
    event.Skip(false);
    if (GetClientSize() != _wantedSize && _resizeRetries < 3) {
        ++_resizeRetries;
        CallAfter([this] {
            if (GetClientSize() != _wantedSize)
                SetClientSize(_wantedSize);
        });
    }
    if (_note)
        _note->_setClientPlace(_wantedSize);
}

void TagHolder::OnActivate(wxActivateEvent&)
{
    // Activating a note must not move the keyboard focus into its text.
}

void TagHolder::OnClose(wxCloseEvent& event)
{
    if (_note && !_note->Close(!event.CanVeto()) && event.CanVeto()) {
        event.Veto();
        return;
    }
    Destroy();
}
