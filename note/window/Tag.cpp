#include "note/window/Tag.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/time.h>
#include <wx/weakref.h>

#include <algorithm>

#include "note/model/NoteGeometry.h"
#include "note/window/FlashScheduler.h"
#include "note/window/TagContextMenu.h"
#include "note/window/TagHolder.h"
#include "note/window/TagTextCtrl.h"
#include "ui/Accessible.h"
#include "ui/Labels.h"
#include "ui/ModalLoops.h"
#include "ui/ids.h"

namespace {
constexpr int kCornerReach = NoteDrag::kCornerReach;
constexpr int kMinWidth = NoteGeometry::kMinWidth;
constexpr int kMinHeight = NoteGeometry::kMinHeight;
// The least height of either pane of an open note, and of the strip under
// the buttons (room enough to open the note's menu from).
constexpr int kMinPane = 30;
constexpr int kMinStrip = 12;

// Where the notes that were never shown but have to hold or be held keep
// their windows: one window that is never shown, so that a note without a
// holder of its own costs no top-level window (the toolkit's costs grow with
// the number of those). The notes lie in bins of a few dozen, as adding a
// child costs the toolkit a search of the parent's children. A shelved note
// keeps its place on the screen itself. The shelf also outlives every note
// that never got a window, and takes them with it at the program's end.
class NoteShelf : public wxFrame
{
public:
    NoteShelf() : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(1, 1), 0) {}
    ~NoteShelf() override;

    // The window a new note on the shelf goes into.
    wxWindow* Bin()
    {
        if (!_bin || _bin->GetChildren().size() >= kBinSize)
            _bin = new wxWindow(this, wxID_ANY);
        return _bin;
    }

    // Nothing on the shelf keeps the program running or needs idle time:
    // the notes there are hidden.
    bool ShouldPreventAppExit() const override { return false; }
    bool SendIdleEvents(wxIdleEvent&) override { return false; }

private:
    static constexpr size_t kBinSize = 64;
    wxWindow* _bin = nullptr;
};

NoteShelf* theShelf = nullptr;

// Closed with the program's last window, the shelf takes the notes on it,
// and those without a window.
NoteShelf::~NoteShelf()
{
    if (theShelf == this)
        theShelf = nullptr;
    std::vector<Tag*> bare;
    for (Tag* tag : *Tag::GetList())
        if (!tag->HasWindow())
            bare.push_back(tag);
    for (Tag* tag : bare)
        delete tag;
}

NoteShelf* Shelf()
{
    if (!theShelf)
        theShelf = new NoteShelf;
    return theShelf;
}

// The shelf goes once the last note has gone.
void ReleaseShelf()
{
    if (theShelf) {
        theShelf->Destroy();
        theShelf = nullptr;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// TagClipPanel

namespace {
// The area's drawn scroll bars: their thickness and least thumb length.
constexpr int kAreaBar = 6;
constexpr int kAreaThumbMin = 16;
} // namespace

TagClipPanel::TagClipPanel(wxWindow* parent, Tag* tag)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE), _tag(tag)
{
    // A shade apart from the border of the notes it holds, painted by the
    // area itself (see the note's colour).
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxWindowBase::SetBackgroundColour(wxColour(208, 208, 208));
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

wxSize TagClipPanel::_extent() const
{
    const wxSize client = GetClientSize();
    return wxSize(std::max(client.x, _reach.x), std::max(client.y, _reach.y));
}

void TagClipPanel::SetReach(const wxSize& reach)
{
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
    _wheelRest[axis] += (axis == 1 ? -notches : notches) * line;
    const int step = static_cast<int>(_wheelRest[axis]);
    _wheelRest[axis] -= step;
    if (step == 0)
        return;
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
    const int view = at * (whole - seen) / (seen - length);
    if (_dragAxis == 0)
        Scroll(std::max(0, view), -1);
    else
        Scroll(-1, std::max(0, view));
}

void TagClipPanel::OnLeftUp(wxMouseEvent&)
{
    _dragAxis = -1;
    if (HasCapture())
        ReleaseMouse();
}

void TagClipPanel::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    _dragAxis = -1;
}

// ---------------------------------------------------------------------------
// Tag

TagList Tag::_tagList;
int Tag::_idGen = 0;
bool Tag::_addedTogether = false;
std::function<void()> Tag::_changeListener;

void Tag::SetChangeListener(std::function<void()> listener)
{
    _changeListener = std::move(listener);
}

void Tag::_changed()
{
    if (_changeListener)
        _changeListener();
}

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
    EVT_COMMAND(wxID_ANY, wxEVT_MY_TAG_DELETED, Tag::OnChildDeleted)
wxEND_EVENT_TABLE()

Tag::Tag(wxWindow* parent, const wxString& title, const wxPoint& pos, Inside inside)
    : _level(0), _id(_idGen++), _parent(nullptr), _clipPanel(nullptr), _clipHeight(0),
      _holder(nullptr), _stayOnTop(false), _drag(this)
{
    _tagList.Append(this);

    if (inside == Inside::WhenNeeded) {
        // Without a window until first shown: hidden, at its own place.
        _shelved = true;
        _shelfPlace = pos == wxDefaultPosition ? wxPoint(0, 0) : pos;
        _bareSize = wxSize(kMinWidth, kMinHeight);
        wxWindowBase::Show(false);
        Shelf();
    } else {
        // The holder carries the note on the desktop; a parent window given
        // by the creator owns the holder, as it would own a frame.
        // A size of its own spares asking the X server for the work area.
        _holder = new TagHolder(title, pos, wxSize(400, 400), false);
        if (parent)
            _holder->Reparent(parent);
        wxWindowBase::Show(false);
        _makeWindow(_holder);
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
    SetSizeHints(kMinWidth, kMinHeight);

    if (inside == Inside::Now) {
        // A new note is closed, its upper pane 100 px high; its take-in
        // area opens 300 px high with its sash.
        _clipHeight = 400 - 2 * kBorder - kNewUpperPane;
        SetNoteSize(wxSize(400, kNewUpperPane + 2 * kBorder));
    }

    if (!_addedTogether)
        PostNoteEventToTop(wxEVT_MY_TAG_ADDED, this);
    UpdateAccessibleName();
    if (HasWindow())
        _windowMade();
    _changed();
}

void Tag::_makeWindow(wxWindow* parent)
{
    // Made hidden when the note is hidden, at the size it kept.
    Create(parent, wxID_ANY, wxPoint(0, 0), _bareSize, wxNO_BORDER);
}

void Tag::_needWindow()
{
    if (HasWindow())
        return;
    _makeWindow(Shelf()->Bin());
    _windowMade();
}

void Tag::_windowMade()
{
    _bareSize = wxDefaultSize;
    // The toolkit decides whether a window can take the keyboard when it is
    // made (a hidden one cannot); the note always can.
    SetCanFocus(true);
    // Assistive technology finds the strip's buttons as buttons of their own
    // (asked before anything makes the note's accessible object).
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
    SetDrawnButtons(this, {button(Labels::kFoldTooltip, Part::Fold, &Tag::OnButtonResize),
                           button(Labels::kHideTooltip, Part::Hide, &Tag::OnButtonHide)});
    SetAccessibleName(this, _accessibleName);
}

void Tag::UpdateAccessibleName()
{
    wxString name = GetFirstLine();
    if (name.empty())
        name = Labels::kUntitledNote;
    if (name == _accessibleName)
        return;
    _accessibleName = name;
    SetAccessibleName(this, name);
    if (_holder)
        SetAccessibleName(_holder, name);
}

Tag::~Tag()
{
    PostNoteEventToTop(wxEVT_MY_TAG_DELETED, this);
    _tagList.Remove(this);
    FlashScheduler::Forget(this);
    if (_tagList.IsEmpty()) {
        FlashScheduler::Release();
        ReleaseShelf();
    }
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

TagList* Tag::GetList()
{
    return &_tagList;
}

wxString Tag::GetFirstLine() const
{
    if (_editor)
        return _editor->GetLineText(0);
    return _view.GetText().BeforeFirst('\n');
}

wxString Tag::GetText() const
{
    return _editor ? _editor->GetValue() : _view.GetText();
}

void Tag::SetText(const wxString& text)
{
    if (_editor) {
        _editor->SetValue(text);
        return;
    }
    _view.SetText(text);
    RefreshRect(GetPartRect(Part::Text));
    _textChanged();
    PostNoteEventToTop(wxEVT_MY_TAG_UPDATETEXT, this);
}

void Tag::_textChanged()
{
    ++_textVersion;
    UpdateAccessibleName();
    _changed();
}

int Tag::GetLineHeight() const
{
    return TagTextView::LineHeight(this);
}

bool Tag::Show(bool show)
{
    if (!show && !HasWindow())
        return false;
    if (show) {
        if (_shelved)
            DetachToDesktop(_shelfPlace);
        if (!_filesAccepted) {
            DragAcceptFiles(true);
            _filesAccepted = true;
        }
        if (_openWhenShown)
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
    if (_holder)
        return _holder->Destroy();
    // A nested or shelved note is a child window, which the toolkit would
    // delete at once; defer it like a top-level window instead. Not through
    // the toolkit's own list of windows to delete, which it searches at
    // every addition: closing thousands of notes at the end of a session
    // would take seconds.
    if (HasCapture())
        ReleaseMouse();
    wxPanel::Show(false);
    static std::vector<wxWeakRef<Tag>> going;
    going.emplace_back(this);
    if (going.size() == 1) {
        wxTheApp->CallAfter([] {
            // A note may go with its holder meanwhile; its reference is then
            // cleared.
            std::vector<wxWeakRef<Tag>> now;
            now.swap(going);
            for (wxWeakRef<Tag>& tag : now)
                delete tag.get();
        });
    }
    return true;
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

// ---------------------------------------------------------------------------
// Geometry

wxPoint Tag::WindowToScreen(const wxWindow* win, const wxPoint& client)
{
    // A free note's holder knows its own place even while it is hidden;
    // the windows inside it are placed relative to the holder.
    const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(win));
    if (const auto* note = dynamic_cast<const Tag*>(win); note && !note->HasWindow())
        return note->_shelfPlace + client;
    if (top && top == theShelf) {
        // On the shelf, a note keeps its own place; the windows inside it
        // lie relative to the note.
        wxPoint sum(0, 0);
        for (const wxWindow* w = win; w && w != top; w = w->wxWindow::GetParent()) {
            if (const auto* note = dynamic_cast<const Tag*>(w); note && note->_shelved)
                return note->_shelfPlace + sum + client;
            sum += w->GetPosition() + w->GetClientAreaOrigin();
        }
    }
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

void Tag::DoGetScreenPosition(int* x, int* y) const
{
    wxPoint p;
    if (_holder)
        p = _holder->GetPlace();
    else if (_shelved)
        p = _shelfPlace;
    else
        p = WindowToScreen(wxPanel::GetParent(), wxPanel::GetPosition());
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
}

void Tag::DoGetSize(int* width, int* height) const
{
    if (HasWindow()) {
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
    if (HasWindow())
        wxPanel::DoGetClientSize(width, height);
    else
        DoGetSize(width, height);
}

void Tag::DoGetPosition(int* x, int* y) const
{
    if (HasWindow()) {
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
    if (HasWindow()) {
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
    if (HasWindow())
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

void Tag::MoveTo(const wxPoint& screenPos)
{
    SetScreenRect(wxRect(screenPos, GetSize()));
}

void Tag::SetScreenRect(const wxRect& r)
{
    _changed();
    if (_holder) {
        _setClientPlace(r.GetSize());
        _holder->SetPlace(r);
    } else if (_shelved) {
        _shelfPlace = r.GetPosition();
        _setClientPlace(r.GetSize());
    } else {
        const wxPoint p = ScreenToWindow(wxPanel::GetParent(), r.GetPosition());
        wxPanel::SetSize(p.x, p.y, r.width, r.height, wxSIZE_ALLOW_MINUS_ONE);
        if (_parent)
            _parent->_calcClipAreaSize();
    }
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

void Tag::_setClientPlace(const wxSize& size)
{
    if (GetSize() != size || wxPanel::GetPosition() != wxPoint(0, 0))
        wxPanel::SetSize(0, 0, size.x, size.y, wxSIZE_ALLOW_MINUS_ONE);
}

void Tag::AttachToArea(TagClipPanel* area, const wxPoint& screenPos)
{
    TagHolder* oldHolder = _holder;
    const wxSize size = GetSize();
    if (HasWindow()) {
        Reparent(area);
    } else {
        _makeWindow(area);
        _windowMade();
    }
    _holder = nullptr;
    _shelved = false;
    const wxPoint p = ScreenToWindow(area, screenPos);
    wxPanel::SetSize(p.x, p.y, size.x, size.y, wxSIZE_ALLOW_MINUS_ONE);
    if (oldHolder) {
        oldHolder->Release();
        oldHolder->Destroy();
    }
}

void Tag::DetachToDesktop(const wxPoint& screenPos)
{
    if (_holder)
        return;
    const wxSize size = GetSize();
    auto* holder = new TagHolder(wxEmptyString, screenPos, size, _stayOnTop);
    holder->SetSizeHints(GetMinSize());
    if (!HasWindow()) {
        // A note from the store shown for the first time.
        _makeWindow(holder);
        _holder = holder;
        _shelved = false;
        _windowMade();
        holder->Adopt(this);
        SetAccessibleName(holder, _accessibleName);
        if (IsShown())
            holder->ShowInPlace();
        return;
    }
    Freeze();
    Reparent(holder);
    _holder = holder;
    _shelved = false;
    holder->Adopt(this);
    SetAccessibleName(holder, _accessibleName);
    _setClientPlace(size);
    Thaw();
    if (IsShown())
        holder->ShowInPlace();
}

// ---------------------------------------------------------------------------
// Take-in area

bool Tag::IsOpen() const
{
    return _open || _openWhenShown;
}

int Tag::GetClipHeight() const
{
    if (_open)
        return GetSize().y - 2 * kBorder - _upper;
    return _clipHeight;
}

TagClipPanel* Tag::_createClipPanel()
{
    if (!_clipPanel) {
        _needWindow();
        _clipPanel = new TagClipPanel(this, this);
        _clipPanel->Hide();
        _layout();
    }
    return _clipPanel;
}

int Tag::_minPane() const
{
    // The sash never cuts the strip's buttons or the strip under them; the
    // take-in area below it is at least kMinPane high.
    return std::max(kMinPane, 2 * TitleStrip::ButtonSize() + kMinStrip);
}

wxRect Tag::GetPartRect(Part part) const
{
    const wxSize size = GetSize();
    const int inner = std::max(0, size.y - 2 * kBorder);
    const int width = std::max(0, size.x - 2 * kBorder);
    const int upper = _open ? std::min(_upper, inner) : inner;
    const int button = TitleStrip::ButtonSize();
    const int strip = std::min(button, width);
    switch (part) {
    case Part::Fold:
        return wxRect(kBorder, kBorder, strip, std::min(button, upper));
    case Part::Hide:
        return wxRect(kBorder, kBorder + button, strip,
                      std::max(0, std::min(button, upper - button)));
    case Part::Strip:
        return wxRect(kBorder, kBorder + 2 * button, strip, std::max(0, upper - 2 * button));
    case Part::Text:
        return wxRect(kBorder + strip, kBorder, width - strip, upper);
    case Part::Sash:
        return _open ? wxRect(kBorder, kBorder + upper, width, std::min(kSash, inner - upper))
                     : wxRect();
    case Part::Area:
        return _open ? wxRect(kBorder, kBorder + upper + kSash, width,
                              std::max(0, inner - upper - kSash))
                     : wxRect();
    case Part::Border:
        return wxRect(size);
    case Part::Nothing:
        break;
    }
    return wxRect();
}

Tag::Part Tag::HitPart(const wxPoint& pos) const
{
    const wxSize size = GetSize();
    if (NoteGeometry::HitBorder(size.x, size.y, pos.x, pos.y, kBorder, kCornerReach) !=
        NoteGeometry::kNone)
        return Part::Border;
    for (Part part : {Part::Fold, Part::Hide, Part::Strip, Part::Text, Part::Sash, Part::Area})
        if (GetPartRect(part).Contains(pos))
            return part;
    return wxRect(size).Contains(pos) ? Part::Border : Part::Nothing;
}

void Tag::_layout()
{
    // The upper pane keeps its height as the note is resized, within what
    // leaves both panes their least.
    if (_open) {
        const int inner = GetSize().y - 2 * kBorder;
        _upper = std::max(_minPane(), std::min(_upper, inner - kSash - kMinPane));
    }
    if (_clipPanel) {
        // Closed, the area waits where it will open, so that the notes it
        // holds keep their places on the screen.
        wxRect area = GetPartRect(Part::Area);
        if (!_open) {
            const wxSize size = GetSize();
            const int inner = size.y - 2 * kBorder;
            const int upper = _openWhenShown ? std::max(_minPane(), inner - _clipHeight) : inner;
            area = wxRect(kBorder, kBorder + upper + kSash, size.x - 2 * kBorder,
                          std::max(0, _clipHeight - kSash));
        }
        _clipPanel->SetSize(area);
        _clipPanel->Show(_open);
    }
    if (_editor)
        _editor->SetSize(GetPartRect(Part::Text));
    Refresh();
}

void Tag::_updateMinSize()
{
    // Open, a note is at least as high as both its panes at their least.
    int minHeight = kMinHeight;
    if (_open)
        minHeight = std::max(minHeight, 2 * kBorder + _minPane() + kSash + kMinPane);
    if (GetMinSize() != wxSize(kMinWidth, minHeight))
        SetSizeHints(kMinWidth, minHeight);
    if (GetSize().y < minHeight)
        SetNoteSize(wxSize(GetSize().x, minHeight));
}

void Tag::_split(bool open)
{
    _openWhenShown = false;
    if (!open && _open) {
        const wxSize size = GetSize();
        _clipHeight = size.y - 2 * kBorder - _upper;
        _open = false;
        SetNoteSize(wxSize(size.x, size.y - _clipHeight));
        _layout();
    } else if (open && !_open) {
        _createClipPanel();
        const wxSize size = GetSize();
        _upper = size.y - 2 * kBorder;
        _open = true;
        SetNoteSize(wxSize(size.x, _clipHeight + size.y));
        _layout();
        _calcClipAreaSize();
    }
    _updateMinSize();
}

// ---------------------------------------------------------------------------
// Nesting

bool Tag::Takein(Tag* tag, bool flash)
{
    const bool taken = _takein(tag, false);
    if (taken && flash)
        Flash();
    return taken;
}

bool Tag::_takein(Tag* tag, bool evenHidden)
{
    wxLogMessage("%s", wxString('-', 53));
    wxLogMessage("%s", wxString::Format("Tag(%d)::Takein(%d) ", _id, tag->_id));
    if (tag == this)
        return false;
    for (const Tag* p = this; p && !evenHidden; p = p->_parent)
        if (!p->IsShown())
            return false;
    if (TagList::IsSelfOrAncestor(tag, this))
        return false;

    _createClipPanel();
    _strip.SetHolding(true);
    RefreshRect(GetPartRect(Part::Fold));

    // A note that would stick out to the left of or above the visible area
    // is pushed to its edge.
    wxPoint place = ScreenToWindow(_createClipPanel(), tag->GetScreenPosition());
    place.x = std::max(place.x, 0);
    place.y = std::max(place.y, 0);
    Tag* formerHolder = tag->_parent;
    tag->AttachToArea(_clipPanel, WindowToScreen(_clipPanel, place));
    tag->_parent = this;
    if (formerHolder) {
        formerHolder->CheckChildren();
        formerHolder->_calcClipAreaSize();
    }

    _calcClipAreaSize();
    tag->_calcLevels();
    PostNoteEventToTop(wxEVT_MY_TAG_REPARENTED, tag);
    _changed();
    return true;
}

void Tag::Discharge(Tag* tag)
{
    const wxPoint place = tag->GetScreenPosition();
    tag->_parent = nullptr;
    tag->DetachToDesktop(place);
    CheckChildren();
    _calcClipAreaSize();
    tag->_calcLevels();
    PostNoteEventToTop(wxEVT_MY_TAG_REPARENTED, tag);
    _changed();
}

std::vector<Tag*> Tag::GetHeldNotes() const
{
    std::vector<Tag*> held;
    if (!_clipPanel)
        return held;
    for (wxWindow* child : _clipPanel->GetChildren())
        if (auto* note = dynamic_cast<Tag*>(child); note && !note->_closing)
            held.push_back(note);
    return held;
}

void Tag::CheckChildren()
{
    if (!_strip.IsHolding() || !GetHeldNotes().empty())
        return;
    _strip.SetHolding(false);
    RefreshRect(GetPartRect(Part::Fold));
}

void Tag::OnChildDeleted(wxCommandEvent&)
{
    CheckChildren();
    _calcClipAreaSize();
}

bool Tag::IsinClipPanel(const wxRect& r) const
{
    if (!_clipPanel || !_clipPanel->IsShown() || !_open)
        return false;
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    const wxRect part = GetPartRect(Part::Area);
    wxRect area(WindowToScreen(this, part.GetPosition()), part.GetSize());
    // Only what shows of the area takes notes in: a held note's area ends
    // where the areas that hold it end.
    for (const Tag* up = _parent; up && !area.IsEmpty(); up = up->_parent) {
        const wxRect outer = up->GetPartRect(Part::Area);
        area.Intersect(wxRect(WindowToScreen(up, outer.GetPosition()), outer.GetSize()));
    }
    return area.Contains(centre);
}

void Tag::_calcLevels()
{
    // Only a moved note and the notes it holds change their depth.
    _level = _parent ? _parent->_level + 1 : 0;
    for (Tag* held : GetHeldNotes())
        held->_calcLevels();
}

void Tag::_calcClipAreaSize()
{
    if (!_clipPanel)
        return;
    // The area scrolls over exactly what it holds: up to the bottom right
    // corner of the held note that reaches furthest (the toolkit never makes
    // it smaller than what the area shows, whether scroll bars show or not).
    int width = 0, height = 0, viewX = 0, viewY = 0;
    _clipPanel->GetViewStart(&viewX, &viewY);
    for (wxWindow* child : _clipPanel->GetChildren()) {
        auto* note = dynamic_cast<Tag*>(child);
        if (!note || note->_closing)
            continue;
        const wxRect r = note->GetNoteScreenRect();
        const wxPoint end =
            ScreenToWindow(_clipPanel, wxPoint(r.GetRight() + 1, r.GetBottom() + 1)) +
            wxPoint(viewX, viewY);
        width = std::max(width, end.x);
        height = std::max(height, end.y);
    }
    // Asked at every step of a held note's drag; the scroll bars are set
    // only when the reach changed.
    if (wxSize(width, height) == _areaReach)
        return;
    _areaReach = wxSize(width, height);
    _clipPanel->SetReach(_areaReach);
}

// ---------------------------------------------------------------------------
// Events

void Tag::OnSize(wxSizeEvent& event)
{
    event.Skip();
    _layout();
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
    auto look = [this](Part part) {
        if (_pressed == part)
            return _hovered == part ? TitleStrip::Look::Pressed : TitleStrip::Look::Hovered;
        return _hovered == part && _pressed == Part::Nothing ? TitleStrip::Look::Hovered
                                                             : TitleStrip::Look::Normal;
    };
    _strip.Paint(dc, this, GetPartRect(Part::Fold), look(Part::Fold), GetPartRect(Part::Hide),
                 look(Part::Hide), GetPartRect(Part::Strip));
    if (_open) {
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

// The toolkit gives the second press of a double click only as the double
// click: it is a press all the same (a button clicks again).
void Tag::OnDoubleClick(wxMouseEvent& event)
{
    OnLeftDown(event);
}

void Tag::_pressButton(Part part)
{
    _pressed = part;
    RefreshRect(GetPartRect(part));
    if (!HasCapture())
        CaptureMouse();
}

void Tag::OnLeftDown(wxMouseEvent& event)
{
    const wxPoint pos = event.GetPosition();
    switch (HitPart(pos)) {
    case Part::Fold:
    case Part::Hide:
        _setHovered(HitPart(pos));
        _pressButton(HitPart(pos));
        return;
    case Part::Sash:
        _sashDrag = true;
        _sashGrab = pos.y - GetPartRect(Part::Sash).y;
        if (!HasCapture())
            CaptureMouse();
        return;
    default:
        _drag.Press(pos);
        return;
    }
}

void Tag::OnLeftUp(wxMouseEvent& event)
{
    if (_pressed != Part::Nothing) {
        const Part pressed = _pressed;
        _pressed = Part::Nothing;
        if (HasCapture())
            ReleaseMouse();
        RefreshRect(GetPartRect(pressed));
        if (HitPart(event.GetPosition()) != pressed)
            return;
        if (pressed == Part::Fold)
            OnButtonResize();
        else
            OnButtonHide();
        return;
    }
    if (_sashDrag) {
        _sashDrag = false;
        if (HasCapture())
            ReleaseMouse();
        _clipHeight = GetClipHeight();
        _calcClipAreaSize();
        _changed();
        return;
    }
    _drag.Release();
}

void Tag::_dropOnCandidates()
{
    // The deepest notes first: a note inside another wins over its holder.
    _tagList.SortByLevel();
    const std::vector<Tag*> candidates(_tagList.begin(), _tagList.end());
    const wxRect rect = GetNoteScreenRect();
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        Tag* candidate = *it;
        if (candidate == this || !candidate->IsShown())
            continue;
        if (candidate->IsinClipPanel(rect) && candidate->Takein(this))
            return;
    }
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

void Tag::OnWheel(wxMouseEvent& event)
{
    const wxRect text = GetPartRect(Part::Text);
    if (_editor || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() <= 0 ||
        !text.Contains(event.GetPosition()))
        return;
    // Three lines a notch, as the text control scrolls.
    const int lines = -3 * event.GetWheelRotation() / event.GetWheelDelta();
    if (_view.ScrollBy(this, text, lines * GetLineHeight()))
        RefreshRect(text);
}

void Tag::OnKeyDown(wxKeyEvent& event)
{
    // The menu key opens the note's menu, at the top of its strip. Outside
    // editing no other key does anything to the note.
    if (IsMenuKey(event))
        PopupContextMenu(GetPartRect(Part::Strip).GetTopLeft());
}

void Tag::OnDropFiles(wxDropFilesEvent& event)
{
    wxString lines;
    const wxString* files = event.GetFiles();
    for (int i = 0; i < event.GetNumberOfFiles(); ++i)
        lines += "file:" + files[i] + "\n";
    if (_editor)
        _editor->AppendText(lines);
    else if (!lines.empty())
        SetText(_view.GetText() + lines);
}

void Tag::PopupContextMenu(const wxPoint& pos)
{
    TagContextMenu menu(this);
    // The chosen command reaches the note once the menu has gone.
    menu.Bind(wxEVT_MENU, [this](wxCommandEvent& e) { ForwardNoteCommand(this, e.GetId()); });
    ModalLoops::PopupMenu(this, &menu, pos);
}

void Tag::StartEditing(const wxPoint& at)
{
    if (_editor) {
        _editor->SetFocus();
        return;
    }
    const wxRect text = GetPartRect(Part::Text);
    const long caret = _view.PositionAt(this, text, at);
    _editor = new TagTextCtrl(this, _view.GetText(), text, _view.GetScroll());
    _editor->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        e.Skip();
        _textChanged();
    });
    _editor->SetInsertionPoint(caret);
    _editor->SetFocus();
}

void Tag::_endEditing()
{
    if (!_editor)
        return;
    TagTextCtrl* editor = _editor;
    _view.SetText(editor->GetValue());
    _view.SetScroll(editor->GetScrollOffset());
    _editor = nullptr;
    // Not deleted inside its own focus handler.
    editor->Hide();
    wxWeakRef<TagTextCtrl> going(editor);
    wxTheApp->CallAfter([going] { delete going.get(); });
    RefreshRect(GetPartRect(Part::Text));
    PostNoteEventToTop(wxEVT_MY_TAG_UPDATETEXT, this);
}

void Tag::_setHovered(Part part)
{
    if (part != Part::Fold && part != Part::Hide)
        part = Part::Nothing;
    if (part == _hovered)
        return;
    if (_hovered != Part::Nothing)
        RefreshRect(GetPartRect(_hovered));
    _hovered = part;
    if (part != Part::Nothing)
        RefreshRect(GetPartRect(part));
    // The tooltip of the button under the pointer.
    if (part == Part::Fold)
        SetToolTip(Labels::kFoldTooltip);
    else if (part == Part::Hide)
        SetToolTip(Labels::kHideTooltip);
    else
        UnsetToolTip();
}

void Tag::OnMouseMove(wxMouseEvent& event)
{
    const wxPoint pos = event.GetPosition();
    if (_pressed != Part::Nothing) {
        // Held down, a button looks pressed only while the pointer is on it.
        const Part over = HitPart(pos) == _pressed ? _pressed : Part::Nothing;
        if (over != _hovered) {
            _hovered = over;
            RefreshRect(GetPartRect(_pressed));
        }
        return;
    }
    if (_sashDrag) {
        if (event.LeftIsDown()) {
            _upper = pos.y - _sashGrab - kBorder;
            _layout();
        }
        return;
    }
    if (_drag.Motion(event.LeftIsDown()))
        return;
    const Part part = HitPart(pos);
    _setHovered(part);
    if (part == Part::Sash)
        SetCursor(wxCursor(wxCURSOR_SIZENS));
    else
        _updateBorderCursor(pos);
}

void Tag::OnLeave(wxMouseEvent& event)
{
    if (!HasCapture()) {
        SetCursor(wxNullCursor);
        _setHovered(Part::Nothing);
    }
    event.Skip();
}

void Tag::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    _drag.CaptureLost();
    if (_pressed != Part::Nothing) {
        RefreshRect(GetPartRect(_pressed));
        _pressed = Part::Nothing;
    }
    if (_sashDrag) {
        _sashDrag = false;
        _clipHeight = GetClipHeight();
        _changed();
    }
    SetCursor(wxNullCursor);
}

void Tag::_updateBorderCursor(const wxPoint& pos)
{
    using namespace NoteGeometry;
    const wxSize size = GetSize();
    const int edges = HitBorder(size.x, size.y, pos.x, pos.y, kBorder, kCornerReach);
    wxStockCursor cursor = wxCURSOR_NONE;
    if (edges == (kLeft | kTop) || edges == (kRight | kBottom))
        cursor = wxCURSOR_SIZENWSE;
    else if (edges == (kRight | kTop) || edges == (kLeft | kBottom))
        cursor = wxCURSOR_SIZENESW;
    else if (edges & (kLeft | kRight))
        cursor = wxCURSOR_SIZEWE;
    else if (edges & (kTop | kBottom))
        cursor = wxCURSOR_SIZENS;
    SetCursor(cursor == wxCURSOR_NONE ? wxNullCursor : wxCursor(cursor));
}

void Tag::OnClose(wxCloseEvent& event)
{
    if (!event.CanVeto()) {
        Destroy();
        return;
    }
    wxMessageDialog question(nullptr, Labels::kDeleteQuestion, Labels::kDeleteCaption,
                             wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION);
    // The box runs a loop of its own; the note may be gone by its end (the
    // session ended meanwhile and closed every note), and then nothing of it
    // may be touched.
    wxWeakRef<Tag> self(this);
    const int answer = ModalLoops::ShowModal(question);
    if (!self)
        return;
    switch (answer) {
    case wxID_YES:
        Destroy();
        return;
    case wxID_NO:
    case wxID_CANCEL:
        break;
    default:
        wxLogError("%s", "Unexpected wxMessageDialog return code!");
        break;
    }
    event.Veto();
}

void Tag::OnCmdDeleteTag(wxCommandEvent&)
{
    // A command chosen just before the session began to end asks nothing.
    if (!ModalLoops::Ending())
        Close(false);
}

void Tag::OnCmdStayOnTop(wxCommandEvent&)
{
    StayOnTop(!IsStayOnTop());
}

void Tag::OnButtonResize()
{
    _split(!_open);
}

void Tag::OnButtonHide()
{
    Show(false);
    PostNoteEventToTop(wxEVT_MY_TAG_HIDE, this);
}

// ---------------------------------------------------------------------------
// Flashing

wxColour Tag::FlashColour()
{
    return TitleStrip::FlashColour();
}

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
