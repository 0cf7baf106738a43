#include "note/window/TagHolder.h"

#include "note/window/Tag.h"
#include "res/Images.h"
#include "ui/Desktop.h"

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

void TagHolder::ShowInPlace()
{
    if (IsShown())
        return;
    Desktop::PinPosition(this, _place);
    ShowWithoutActivating();
}

void TagHolder::RaiseWithoutActivating()
{
    Desktop::RaiseWithoutActivating(this);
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
    return Desktop::IsMapped(this);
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
        Desktop::PinPosition(this, _place);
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
