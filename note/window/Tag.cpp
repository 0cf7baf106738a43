#include "note/window/Tag.h"

#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/time.h>
#include <wx/weakref.h>

#include "note/store/SettingsFormat.h"
#include "note/window/FlashScheduler.h"
#include "note/window/NoteBoard.h"
#include "note/window/NoteShelf.h"
#include "note/window/TagContextMenu.h"
#include "note/window/TagHolder.h"
#include "ui/ModalLoops.h"
#include "ui/ids.h"

namespace {
constexpr int kBorder = NoteLayout::kBorder;
} // namespace

wxBEGIN_EVENT_TABLE(Tag, wxPanel)
    EVT_PAINT(Tag::OnPaint)
    EVT_LEFT_DCLICK(Tag::OnDoubleClick)
    EVT_LEFT_DOWN(Tag::OnLeftDown)
    EVT_LEFT_UP(Tag::OnLeftUp)
    EVT_RIGHT_UP(Tag::OnRightUp)
    EVT_MOUSEWHEEL(Tag::OnWheel)
    EVT_MOTION(Tag::OnMouseMove)
    EVT_LEAVE_WINDOW(Tag::OnLeave)
    EVT_MOUSE_CAPTURE_LOST(Tag::OnCaptureLost)
    EVT_KEY_DOWN(Tag::OnKeyDown)
    EVT_DROP_FILES(Tag::OnDropFiles)
    EVT_CLOSE(Tag::OnClose)
    EVT_SIZE(Tag::OnSize)
    EVT_MENU(CMD_STAY_ON_TOP, Tag::OnCmdStayOnTop)
    EVT_MENU(CMD_DELETE_TAG, Tag::OnCmdDeleteTag)
    EVT_COMMAND(wxID_ANY, wxEVT_MY_FLASH, Tag::OnFlash)
wxEND_EVENT_TABLE()

Tag::Tag(wxWindow* parent, const wxString& title, const wxPoint& pos, MakeWindow make)
    : _id(NoteBoard::Join(this)), _place(Place::Bare),
      _layout(TitleStrip::ButtonSize(),
              make == MakeWindow::Now
                  ? NoteLayout::kNewHeight - 2 * kBorder - NoteLayout::kNewUpperPane
                  : 0),
      _drag(this), _buttons(this), _sash(this)
{
    NoteBoard::Keep(this);
    // A note of the store takes the identity the store holds.
    if (!NoteBoard::MakingStore())
        _uid = SettingsFormat::NewUid();
    if (make == MakeWindow::WhenNeeded) {
        // Without a window until first needed: hidden, at its own place.
        _ownPlace = pos == wxDefaultPosition ? wxPoint(0, 0) : pos;
        _bareSize = wxSize(NoteGeometry::kMinWidth, NoteGeometry::kMinHeight);
        wxWindowBase::Show(false);
        NoteShelf::Open();
    } else {
        // The holder carries the note on the desktop; a parent window given
        // by the creator owns the holder, as it would own a frame. A size of
        // its own spares asking the X server for the work area.
        _holder =
            new TagHolder(title, pos, wxSize(NoteLayout::kNewWidth, NoteLayout::kNewHeight), false);
        if (parent)
            _holder->Reparent(parent);
        wxWindowBase::Show(false);
        _makeWindow(_holder);
        _place = Place::Free;
        _holder->Adopt(this);
    }
    // What the windows of a note tell their parents ends at the note: a
    // nested note's events do not climb through every note that holds it
    // (the toolkit sends one from every window it makes visible, and asks
    // at each step whether every window above is being deleted).
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    // The note paints every pixel of itself. Its colour is only recorded:
    // the toolkit would give a coloured window a style sheet of its own,
    // which GTK hangs on one cascade shared by every window.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxWindowBase::SetBackgroundColour(TitleStrip::OwnColour());
    SetSizeHints(NoteGeometry::kMinWidth, NoteGeometry::kMinHeight);

    // A new note is closed, its upper pane 100 px high.
    if (make == MakeWindow::Now)
        SetNoteSize(wxSize(NoteLayout::kNewWidth, NoteLayout::kNewUpperPane + 2 * kBorder));

    if (!NoteBoard::MakingStore())
        PostNoteEventToTop(wxEVT_MY_TAG_ADDED, this);
    // The window first: giving assistive technology its text and buttons
    // makes its accessible object of the kind that answers for them, which
    // its name would otherwise make plain.
    if (HasWindow())
        _windowMade();
    _updateAccessibleName();
    _changed();
}

Tag::~Tag()
{
    PostNoteEventToTop(wxEVT_MY_TAG_DELETED, this);
    NoteBoard::Leave(this);
    _changed();

    if (HasCapture())
        ReleaseMouse();
    // The holder goes with a free note; a nested note's holder is long gone.
    if (_holder) {
        _holder->Release();
        _holder->Destroy();
        _holder = nullptr;
    }
}

void Tag::_changed()
{
    NoteBoard::Changed();
}

// ---------------------------------------------------------------------------
// Showing, raising, closing

bool Tag::Show(bool show)
{
    if (!show && !HasWindow())
        return false;
    if (show) {
        if (_place == Place::Bare || _place == Place::Shelved)
            _detachToDesktop(_ownPlace);
        if (!_filesAccepted) {
            DragAcceptFiles(true);
            _filesAccepted = true;
        }
        if (_layout.GetArea() == NoteLayout::Area::OpensWhenShown)
            _openAsStored();
    } else if (_editor) {
        _endEditing();
    }
    const bool changed = wxPanel::Show(show);
    if (_holder) {
        if (show) {
            // A holder that maps now comes on top by itself; one already on
            // the screen is raised. Neither is activated: showing a note
            // does not take the keyboard from where the user types.
            if (_holder->IsShown())
                _holder->RaiseWithoutActivating();
            else
                _holder->ShowInPlace();
        } else {
            _holder->Hide();
        }
    } else if (show) {
        wxPanel::Raise();
    }
    SendSizeEvent();
    if (changed)
        _changed();
    return changed;
}

void Tag::SetCanFocus(bool)
{
    // The note takes the keyboard for its menu keys, also when it has a
    // window inside it (its take-in area), which would make the toolkit
    // pass the keyboard on to that.
    wxPanel::SetCanFocus(true);
}

void Tag::Refresh(bool eraseBackground, const wxRect* rect)
{
    if (HasWindow())
        wxPanel::Refresh(eraseBackground, rect);
}

void Tag::Raise()
{
    if (!HasWindow())
        return;
    if (_holder)
        _holder->Raise();
    else
        wxPanel::Raise();
}

bool Tag::Destroy()
{
    _closing = true;
    // The store no longer keeps it, nor the notes it holds.
    NoteBoard::GiveUp(this);
    if (_holder)
        return _holder->Destroy();
    // A nested or shelved note is a child window, which the toolkit would
    // delete at once; the board defers it like a top-level window's.
    if (HasCapture())
        ReleaseMouse();
    wxPanel::Show(false);
    // What its holder's area scrolls over and shows on its fold button no
    // longer counts it.
    if (_parent)
        _parent->_heldChanged();
    NoteBoard::DeleteLater(this);
    return true;
}

void Tag::OnClose(wxCloseEvent& event)
{
    if (!event.CanVeto()) {
        Destroy();
        return;
    }
    // The box runs a loop of its own; the note may be gone by its end (the
    // session ended meanwhile and closed every note), and then nothing of it
    // may be touched.
    wxWeakRef<Tag> self(this);
    const bool yes = AskToDelete();
    if (!self)
        return;
    if (yes) {
        // Into the trash, with the notes it holds, before they go.
        NoteBoard::Discard(this);
        Destroy();
    } else {
        event.Veto();
    }
}

void Tag::OnCmdDeleteTag(wxCommandEvent&)
{
    // A command chosen just before the session began to end asks nothing.
    if (!ModalLoops::Ending())
        Close(false);
}

void Tag::StayOnTop(bool on)
{
    if (on == _stayOnTop)
        return;
    _stayOnTop = on;
    _changed();
    if (_holder) {
        const long style = _holder->GetWindowStyleFlag();
        _holder->SetWindowStyleFlag(on ? (style | wxSTAY_ON_TOP) : (style & ~wxSTAY_ON_TOP));
    }
}

void Tag::OnCmdStayOnTop(wxCommandEvent&)
{
    StayOnTop(!IsStayOnTop());
}

void Tag::OnButtonFold()
{
    SetOpen(!_layout.IsOpen());
}

void Tag::OnButtonHide()
{
    Show(false);
    PostNoteEventToTop(wxEVT_MY_TAG_HIDE, this);
}

// ---------------------------------------------------------------------------
// Parts and painting

wxRect Tag::GetPartRect(Part part) const
{
    const wxSize size = GetSize();
    const NoteLayout::Rect r = _layout.PartRect(part, size.x, size.y);
    return wxRect(r.x, r.y, r.w, r.h);
}

Tag::Part Tag::HitPart(const wxPoint& pos) const
{
    const wxSize size = GetSize();
    return _layout.HitPart(pos.x, pos.y, size.x, size.y);
}

void Tag::OnSize(wxSizeEvent& event)
{
    event.Skip();
    _applyLayout();
    if (_clipPanel)
        _calcClipAreaSize();
    // A held note that grows, shrinks or folds changes what its holder's
    // area has to scroll over.
    if (_parent)
        _parent->_calcClipAreaSize();
}

void Tag::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize size = GetSize();
    // The border, and the sash in the border's colour with a groove.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(TitleStrip::OwnColour()));
    dc.DrawRectangle(wxRect(size));
    _strip.Paint(dc, this, HoldsNotes(), GetPartRect(Part::Fold), _buttons.LookOf(Part::Fold),
                 GetPartRect(Part::Hide), _buttons.LookOf(Part::Hide), GetPartRect(Part::Strip));
    if (_layout.IsOpen()) {
        const wxRect sash = GetPartRect(Part::Sash);
        dc.SetBrush(wxBrush(wxColour(168, 168, 168)));
        dc.DrawRectangle(sash);
        dc.SetPen(wxPen(wxColour(96, 96, 96)));
        dc.DrawLine(sash.GetLeft(), sash.GetBottom(), sash.GetRight() + 1, sash.GetBottom());
    }
    // Under the editor the text is its own.
    if (!_editor)
        _view.Paint(dc, this, GetPartRect(Part::Text));
}

// ---------------------------------------------------------------------------
// The mouse and the keyboard

// The toolkit gives the second press of a double click only as the double
// click. On a strip button it is a press all the same (a button clicks
// again); anywhere else a double click does nothing, and the press starts
// no move, no resize and no drag of the sash.
void Tag::OnDoubleClick(wxMouseEvent& event)
{
    _doubleClicks.Told();
    const Part part = HitPart(event.GetPosition());
    if (part == Part::Fold || part == Part::Hide)
        _buttons.Press(part);
}

void Tag::OnLeftDown(wxMouseEvent& event)
{
    const wxPoint pos = event.GetPosition();
    // A note pressed takes the keys (F2, Ctrl+N, its menu key), unless its
    // editor has them.
    if (!_editor && FindFocus() != this)
        _takeKeyboard();
    // A double click that the toolkit took for two single presses.
    if (_doubleClicks.IsSecondPress(WindowToScreen(this, pos), event.GetTimestamp())) {
        OnDoubleClick(event);
        return;
    }
    switch (const Part part = HitPart(pos)) {
    case Part::Fold:
    case Part::Hide:
        _buttons.Press(part);
        return;
    case Part::Sash:
        _sash.Press(pos.y);
        return;
    default:
        _drag.Press(pos);
        return;
    }
}

void Tag::OnLeftUp(wxMouseEvent& event)
{
    if (_buttons.IsPressed()) {
        const Part clicked = _buttons.Release(HitPart(event.GetPosition()));
        if (clicked == Part::Fold)
            OnButtonFold();
        else if (clicked == Part::Hide)
            OnButtonHide();
        return;
    }
    if (_sash.IsDragging()) {
        _sash.Release();
        return;
    }
    _drag.Release();
}

void Tag::OnMouseMove(wxMouseEvent& event)
{
    const wxPoint pos = event.GetPosition();
    if (_buttons.IsPressed()) {
        _buttons.Motion(HitPart(pos));
        return;
    }
    if (_sash.IsDragging()) {
        _sash.Motion(pos.y, event.LeftIsDown());
        return;
    }
    if (_drag.Motion(event.LeftIsDown()))
        return;
    const Part part = HitPart(pos);
    _buttons.Hover(part);
    if (part == Part::Sash)
        SetCursor(wxCursor(wxCURSOR_SIZENS));
    else
        _drag.ShowCursorAt(pos);
}

void Tag::OnLeave(wxMouseEvent& event)
{
    if (!HasCapture()) {
        SetCursor(wxNullCursor);
        _buttons.Hover(Part::Nothing);
    }
    event.Skip();
}

void Tag::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    _drag.CaptureLost();
    _buttons.CaptureLost();
    _sash.CaptureLost();
    SetCursor(wxNullCursor);
}

void Tag::OnRightUp(wxMouseEvent& event)
{
    switch (HitPart(event.GetPosition())) {
    case Part::Strip:
        PopupContextMenu(event.GetPosition());
        return;
    case Part::Text:
        StartEditing(event.GetPosition());
        return;
    default:
        return;
    }
}

bool IsNewNoteKey(const wxKeyEvent& event)
{
    return event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'N';
}

// Also the keys that the editor passes on while the note is edited.
void Tag::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (IsMenuKey(event)) {
        // The note's menu, at the top of its strip.
        PopupContextMenu(GetPartRect(Part::Strip).GetTopLeft());
    } else if (IsNewNoteKey(event)) {
        PostCreateNote();
    } else if (!_editor && event.GetModifiers() == wxMOD_NONE &&
               (key == WXK_F2 || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
        // As a release of the right button on the text would.
        StartEditingAtCaret();
    }
    // No other key does anything to the note.
}

// ---------------------------------------------------------------------------
// Flashing

void Tag::Flash()
{
    PostNoteEvent(this, wxEVT_MY_FLASH, this);
}

void Tag::OnFlash(wxCommandEvent&)
{
    // A hidden note has nothing to show.
    if (!IsShown())
        return;
    wxLogMessage("%s", "Tag::OnFlash - not flashing");
    _strip.SetFlashing(true);
    RefreshRect(GetPartRect(Part::Strip));
    FlashScheduler::Get().Add(this, wxGetUTCTimeMillis() + kFlashMs);
}

void Tag::EndFlash()
{
    _strip.SetFlashing(false);
    RefreshRect(GetPartRect(Part::Strip));
}
