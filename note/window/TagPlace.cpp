// Where a note lives, and its coordinates there: its window made when it is
// first needed, the moves between the desktop, a take-in area and the shelf,
// and a screen position in every place.
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <algorithm>
#include <utility>

#include "note/window/NoteShelf.h"
#include "note/window/Tag.h"
#include "note/window/TagClipPanel.h"
#include "note/window/TagHolder.h"
#include "note/window/TagTextCtrl.h"
#include "ui/Accessible.h"
#include "ui/Labels.h"

void Tag::_makeWindow(wxWindow* parent)
{
    // Made hidden when the note is hidden, at the size it kept.
    Create(parent, wxID_ANY, wxPoint(0, 0), _bareSize, wxNO_BORDER);
}

void Tag::_needWindow()
{
    if (HasWindow())
        return;
    _makeWindow(NoteShelf::Bin());
    _place = Place::Shelved;
    _windowMade();
}

void Tag::_windowMade()
{
    _bareSize = wxDefaultSize;
    // The toolkit decides whether a window can take the keyboard when it is
    // made (a hidden one cannot); the note always can.
    SetCanFocus(true);
    // Assistive technology finds the strip's buttons as buttons of their own
    // (given before anything else makes the note's accessible object).
    const auto button = [this](const wxString& name, Part part, void (Tag::*click)()) {
        wxWeakRef<Tag> self(this);
        return DrawnButton{
            name,
            [self, part] {
                const wxRect r = self ? self->GetPartRect(part) : wxRect();
                return self ? wxRect(WindowToScreen(self, r.GetPosition()), r.GetSize()) : wxRect();
            },
            [self, click] {
                if (self)
                    (self.get()->*click)();
            }};
    };
    // Its text is read as it is drawn, and while it is edited with the
    // caret where the editor has it.
    wxWeakRef<Tag> me(this);
    DrawnText text;
    text.text = [me] { return me ? me->GetText() : wxString(); };
    text.caret = [me] { return me && me->_editor ? me->_editor->GetInsertionPoint() : -1L; };
    text.charRect = [me](long offset) {
        if (!me)
            return wxRect();
        const wxRect r = me->_view.RectOf(me, me->GetPartRect(Part::Text), offset);
        return wxRect(WindowToScreen(me, r.GetPosition()), r.GetSize());
    };
    SetDrawnText(this, std::move(text));
    SetDrawnButtons(this, {button(Labels::FoldTooltip(), Part::Fold, &Tag::OnButtonFold),
                           button(Labels::HideTooltip(), Part::Hide, &Tag::OnButtonHide)});
    SetAccessibleName(this, _accessibleName);
}

void Tag::_attachToArea(TagClipPanel* area, const wxPoint& screenPos)
{
    _storedPlace.reset();
    TagHolder* oldHolder = _holder;
    const wxSize size = GetSize();
    if (HasWindow()) {
        Reparent(area);
    } else {
        _makeWindow(area);
        _windowMade();
    }
    _holder = nullptr;
    _place = Place::Nested;
    const wxPoint p = ScreenToWindow(area, screenPos);
    wxPanel::SetSize(p.x, p.y, size.x, size.y, wxSIZE_ALLOW_MINUS_ONE);
    if (oldHolder) {
        oldHolder->Release();
        oldHolder->Destroy();
    }
}

void Tag::_detachToDesktop(const wxPoint& screenPos)
{
    if (_place == Place::Free)
        return;
    const wxSize size = GetSize();
    auto* holder = new TagHolder(wxEmptyString, screenPos, size, _stayOnTop);
    holder->SetSizeHints(GetMinSize());
    if (!HasWindow()) {
        // A note from the store shown for the first time.
        _makeWindow(holder);
        _holder = holder;
        _place = Place::Free;
        _windowMade();
        holder->Adopt(this);
        SetAccessibleName(holder, _accessibleName);
    } else {
        Freeze();
        Reparent(holder);
        _holder = holder;
        _place = Place::Free;
        holder->Adopt(this);
        SetAccessibleName(holder, _accessibleName);
        _setClientPlace(size);
        Thaw();
    }
    if (IsShown())
        holder->ShowInPlace();
}

void Tag::_setClientPlace(const wxSize& size)
{
    if (GetSize() != size || wxPanel::GetPosition() != wxPoint(0, 0))
        wxPanel::SetSize(0, 0, size.x, size.y, wxSIZE_ALLOW_MINUS_ONE);
}

// ---------------------------------------------------------------------------
// Screen coordinates

wxPoint Tag::WindowToScreen(const wxWindow* win, const wxPoint& client)
{
    if (const auto* note = dynamic_cast<const Tag*>(win); note && !note->HasWindow())
        return note->_ownPlace + client;
    const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(win));
    if (NoteShelf::Is(top)) {
        // On the shelf, a note keeps its own place; the windows inside it
        // lie relative to the note.
        wxPoint sum(0, 0);
        for (const wxWindow* w = win; w && w != top; w = w->wxWindow::GetParent()) {
            if (const auto* note = dynamic_cast<const Tag*>(w);
                note && note->_place == Place::Shelved)
                return note->_ownPlace + sum + client;
            sum += w->GetPosition() + w->GetClientAreaOrigin();
        }
    }
    // A free note's holder knows its own place even while it is hidden;
    // the windows inside it are placed relative to the holder.
    const auto* holder = dynamic_cast<const TagHolder*>(top);
    wxPoint offset;
    if (!holder || !holder->OffsetOf(win, &offset))
        return win->ClientToScreen(client);
    return holder->GetPlace() + offset + client;
}

wxPoint Tag::ScreenToWindow(const wxWindow* win, const wxPoint& screen)
{
    return screen - WindowToScreen(win, wxPoint(0, 0));
}

void Tag::MoveTo(const wxPoint& screenPos)
{
    SetScreenRect(wxRect(screenPos, GetSize()));
}

void Tag::ShowInsteadAt(const wxPoint& screenPos)
{
    const wxPoint stored = _storedPlace ? *_storedPlace : GetScreenPosition();
    MoveTo(screenPos);
    _storedPlace = stored;
}

void Tag::SetScreenRect(const wxRect& r)
{
    _storedPlace.reset();
    _changed();
    if (_holder) {
        _setClientPlace(r.GetSize());
        _holder->SetPlace(r);
    } else if (_place == Place::Nested) {
        const wxPoint p = ScreenToWindow(wxPanel::GetParent(), r.GetPosition());
        wxPanel::SetSize(p.x, p.y, r.width, r.height, wxSIZE_ALLOW_MINUS_ONE);
        if (_parent)
            _parent->_calcClipAreaSize();
    } else {
        _ownPlace = r.GetPosition();
        _setClientPlace(r.GetSize());
    }
}

void Tag::_movedFromOutside()
{
    // Where the user put it: no longer shown somewhere instead of its own
    // place.
    _storedPlace.reset();
    _changed();
}

void Tag::SetNoteSize(const wxSize& size)
{
    _changed();
    if (_holder) {
        _setClientPlace(size);
        _holder->SetWantedSize(size);
    } else {
        wxPanel::SetSize(size);
    }
}

// ---------------------------------------------------------------------------
// The toolkit's geometry of a note in every place

void Tag::DoGetScreenPosition(int* x, int* y) const
{
    wxPoint p;
    if (_holder)
        p = _holder->GetPlace();
    else if (_place == Place::Nested)
        p = WindowToScreen(wxPanel::GetParent(), wxPanel::GetPosition());
    else
        p = _ownPlace;
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
}

// While its window is being made, the toolkit's own answers count already.
void Tag::DoGetSize(int* width, int* height) const
{
    if (GetHandle()) {
        wxPanel::DoGetSize(width, height);
        return;
    }
    if (width)
        *width = _bareSize.x;
    if (height)
        *height = _bareSize.y;
}

void Tag::DoGetClientSize(int* width, int* height) const
{
    // The note has no border of the toolkit's.
    if (GetHandle())
        wxPanel::DoGetClientSize(width, height);
    else
        DoGetSize(width, height);
}

void Tag::DoGetPosition(int* x, int* y) const
{
    if (GetHandle()) {
        wxPanel::DoGetPosition(x, y);
        return;
    }
    if (x)
        *x = 0;
    if (y)
        *y = 0;
}

void Tag::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    if (GetHandle()) {
        wxPanel::DoSetSize(x, y, width, height, sizeFlags);
        return;
    }
    // A size of -1 keeps what the note has, unless it was asked for.
    const bool keepAll = !(sizeFlags & wxSIZE_ALLOW_MINUS_ONE);
    if (width >= 0 || !keepAll)
        _bareSize.x = std::max(width, 0);
    if (height >= 0 || !keepAll)
        _bareSize.y = std::max(height, 0);
    // Not yet laid out: that comes with the window.
}

void Tag::DoSetClientSize(int width, int height)
{
    if (GetHandle())
        wxPanel::DoSetClientSize(width, height);
    else
        DoSetSize(wxDefaultCoord, wxDefaultCoord, width, height, wxSIZE_USE_EXISTING);
}

void Tag::DoSetSizeHints(int minW, int minH, int maxW, int maxH, int incW, int incH)
{
    wxPanel::DoSetSizeHints(minW, minH, maxW, maxH, incW, incH);
    if (_holder)
        _holder->SetSizeHints(minW, minH, maxW, maxH, incW, incH);
}
