#include "note/Tag.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/time.h>
#include <wx/weakref.h>

#include <algorithm>

#include "app/Labels.h"
#include "app/ids.h"
#include "note/Accessible.h"
#include "note/ButtonPanel.h"
#include "note/FlashScheduler.h"
#include "note/ModalLoops.h"
#include "note/NoteGeometry.h"
#include "note/TagHolder.h"
#include "note/TagTextCtrl.h"
#include "res/Images.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif // __WXGTK__

namespace {
constexpr int kCornerReach = NoteDrag::kCornerReach;
constexpr int kMinWidth = StoreModel::kMinWidth;
constexpr int kMinHeight = StoreModel::kMinHeight;
// The least height of either pane of an open note, and of the strip under
// the buttons (room enough to open the note's menu from).
constexpr int kMinPane = 30;
constexpr int kMinStrip = 12;

// The strip's buttons take their image's size and a little more, not the
// theme's size for a push button (about 26 px high, which at a note's
// smallest height left no strip under them to open the menu from).
void MakeStripButtonCompact(wxWindow* button)
{
#ifdef __WXGTK__
    static const char* const kName = "mokurenp-strip-button";
    static bool styled = false;
    if (!styled) {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css,
                                        "#mokurenp-strip-button {"
                                        " min-width: 0; min-height: 0;"
                                        " padding: 2px; margin: 0; }",
                                        -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
        styled = true;
    }
    gtk_widget_set_name(button->GetHandle(), kName);
    button->InvalidateBestSize();
#else
    (void)button;
#endif // __WXGTK__
}
// Where the notes that were never shown wait: one window that is never
// shown, so that a note without a holder of its own costs no top-level
// window (the toolkit's costs grow with the number of those). The notes lie
// in bins of a few dozen, as adding a child costs the toolkit a search of
// the parent's children. A shelved note keeps its place on the screen
// itself.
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

// Closed with the program's last window, the shelf takes the notes on it.
NoteShelf::~NoteShelf()
{
    if (theShelf == this)
        theShelf = nullptr;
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
// MySplitter, TagClipPanel

MySplitter::MySplitter(wxWindow* parent, wxWindowID id)
    : wxSplitterWindow(parent, id, wxDefaultPosition, wxDefaultSize,
                       wxSP_3DSASH | wxSP_LIVE_UPDATE | wxCLIP_CHILDREN, "splitterWindow")
{
}

MySplitter::~MySplitter() = default;

wxBEGIN_EVENT_TABLE(TagClipPanel, wxScrolledWindow)
    EVT_MOUSEWHEEL(TagClipPanel::OnMouseWheel)
    EVT_MOUSE_EVENTS(TagClipPanel::OnMouseEvent)
wxEND_EVENT_TABLE()

TagClipPanel::TagClipPanel(wxWindow* parent, Tag* tag)
    : PlainBackground(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                      wxHSCROLL | wxVSCROLL | wxBORDER_NONE),
      _tag(tag)
{
    // A shade apart from the border of the notes it holds.
    SetOwnBackgroundColour(wxColour(208, 208, 208));
    SetScrollRate(1, 1);
}

void TagClipPanel::OnMouseEvent(wxMouseEvent& event)
{
    event.Skip();
}

void TagClipPanel::OnMouseWheel(wxMouseEvent& event)
{
    // The toolkit would scroll by three scroll units, three pixels here.
    if (event.GetWheelDelta() <= 0)
        return;
    const int axis = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL ? 0 : 1;
    const double line = _tag->GetTextCtrl()->GetCharHeight();
    // Turning the wheel down (a negative rotation) shows what lies below;
    // horizontally a positive rotation shows what lies to the right.
    const double notches = double(event.GetWheelRotation()) / event.GetWheelDelta();
    _wheelRest[axis] += (axis == 1 ? -notches : notches) * line;
    const int step = static_cast<int>(_wheelRest[axis]);
    _wheelRest[axis] -= step;
    if (step == 0)
        return;
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    if (axis == 0)
        Scroll(std::max(0, x + step), -1);
    else
        Scroll(-1, std::max(0, y + step));
}

// ---------------------------------------------------------------------------
// Tag

TagList Tag::_tagList;
int Tag::_idGen = 0;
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
    EVT_LEFT_DCLICK(Tag::OnDoubleClick)
    EVT_LEFT_DOWN(Tag::OnLeftDown)
    EVT_LEFT_UP(Tag::OnLeftUp)
    EVT_MOTION(Tag::OnMouseMove)
    EVT_LEAVE_WINDOW(Tag::OnLeave)
    EVT_MOUSE_CAPTURE_LOST(Tag::OnCaptureLost)
    EVT_CLOSE(Tag::OnClose)
    EVT_SIZE(Tag::OnSize)
    EVT_BUTTON(ID_BUTTON_RESIZE, Tag::OnButtonResize)
    EVT_BUTTON(ID_BUTTON_HIDE, Tag::OnButtonHide)
    EVT_MENU(CMD_STAY_ON_TOP, Tag::OnCmdStayOnTop)
    EVT_MENU(CMD_DELETE_TAG, Tag::OnCmdDeleteTag)
    EVT_COMMAND(wxID_ANY, wxEVT_MY_FLASH, Tag::OnFlash)
    EVT_SPLITTER_SASH_POS_CHANGED(ID_TAG_SPLITTER, Tag::OnSashPosChanged)
    EVT_COMMAND(wxID_ANY, wxEVT_MY_TAG_DELETED, Tag::OnChildDeleted)
wxEND_EVENT_TABLE()

Tag::Tag(wxWindow* parent, const wxString& title, const wxPoint& pos, Inside inside)
    : _level(0), _btnResize(nullptr), _buttonPanel(nullptr), _id(_idGen++), _parent(nullptr),
      _textCtrl(nullptr), _panel(nullptr), _splitter(nullptr), _clipPanel(nullptr), _clipHeight(0),
      _holder(nullptr), _stayOnTop(false), _drag(this)
{
    _tagList.Append(this);

    if (inside == Inside::WhenNeeded) {
        // On the shelf until first shown.
        _shelved = true;
        _shelfPlace = pos == wxDefaultPosition ? wxPoint(0, 0) : pos;
        Create(Shelf()->Bin(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxNO_BORDER | wxTAB_TRAVERSAL);
        Hide();
    } else {
        // The holder carries the note on the desktop; a parent window given
        // by the creator owns the holder, as it would own a frame.
        // A size of its own spares asking the X server for the work area.
        _holder = new TagHolder(title, pos, wxSize(400, 400), false);
        if (parent)
            _holder->Reparent(parent);
        Create(_holder, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxTAB_TRAVERSAL);
        Hide();
        _holder->Adopt(this);
    }
    // What the windows of a note tell their parents ends at the note: a
    // nested note's events do not climb through every note that holds it
    // (the toolkit sends one from every window it makes visible, and asks
    // at each step whether every window above is being deleted).
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    // The bare surface of the note is its resize border; its colour is the
    // note's own and not passed on to the windows inside.
    SetOwnBackgroundColour(wxColour(128, 128, 128));

    if (inside == Inside::WhenNeeded) {
        // Placed, sized and given its text by the store.
        SetSizeHints(kMinWidth, kMinHeight);
    } else {
        _buildInside();
        Fit();
        SetNoteSize(wxSize(400, 400));
        SetSizeHints(kMinWidth, kMinHeight);
        Layout();
        _splitter->UpdateSize();
        // A new note is closed, its upper pane 100 px high; the rest of the
        // splitter is the height its take-in area will open with.
        _clipHeight = _splitter->GetSize().y - kNewUpperPane;
        SetNoteSize(wxSize(GetSize().x, GetSize().y - _clipHeight));
        Layout();
    }

    PostNoteEventToTop(wxEVT_MY_TAG_ADDED, this);
    UpdateAccessibleName();
    _changed();
}

void Tag::_buildInside()
{
    if (_splitter)
        return;
    _splitter = new MySplitter(this, ID_TAG_SPLITTER);
    _splitter->SetMinimumPaneSize(kMinPane);
    _panel = new wxPanel(_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxNO_BORDER | wxTAB_TRAVERSAL);

    // Each image with its drawings for the screen scales it has: the buttons
    // show the one drawn for their window's scale.
    _bmpResize = LoadImageBundle("btn_resize");
    _bmpResizeFull = LoadImageBundle("btn_resize_full");
    const wxBitmapBundle bmpHide = LoadImageBundle("btn_hide");

    // Nothing is held yet: notes are held in the take-in area, made later.
    _btnResize = new wxBitmapButton(_panel, ID_BUTTON_RESIZE, _bmpResize, wxDefaultPosition,
                                    wxDefaultSize, wxBU_AUTODRAW);
    _btnResize->SetToolTip(Labels::kFoldTooltip);
    SetAccessibleName(_btnResize, Labels::kFoldTooltip);
    auto* btnHide = new wxBitmapButton(_panel, ID_BUTTON_HIDE, bmpHide, wxDefaultPosition,
                                       wxDefaultSize, wxBU_AUTODRAW);
    btnHide->SetToolTip(Labels::kHideTooltip);
    SetAccessibleName(btnHide, Labels::kHideTooltip);
    MakeStripButtonCompact(_btnResize);
    MakeStripButtonCompact(btnHide);

    _buttonPanel = new ButtonPanel(_panel, this);
    // The sash never cuts the strip's buttons or the strip under them.
    _splitter->SetMinimumPaneSize(
        std::max(kMinPane, _btnResize->GetBestSize().y + btnHide->GetBestSize().y + kMinStrip));

    auto* stripColumn = new wxBoxSizer(wxVERTICAL);
    stripColumn->Add(_btnResize, 0);
    stripColumn->Add(btnHide, 0);
    stripColumn->Add(_buttonPanel, 1, wxEXPAND);

    _textCtrl = new TagTextCtrl(_panel, this);
    auto* textColumn = new wxBoxSizer(wxVERTICAL);
    textColumn->Add(_textCtrl, 1, wxEXPAND);

    auto* paneSizer = new wxBoxSizer(wxHORIZONTAL);
    paneSizer->Add(stripColumn, 0, wxEXPAND | wxALL, 0);
    paneSizer->Add(textColumn, 1, wxEXPAND | wxALL, 0);
    paneSizer->SetMinSize(100, 50);
    _panel->SetSizer(paneSizer);
    _panel->SetAutoLayout(true);

    // The take-in area is created the first time it opens or takes a note
    // in: most notes never open theirs, and it is the heaviest window of a
    // note, with its scroll bars.
    _splitter->Initialize(_panel);

    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(_splitter, 1, wxEXPAND | wxALL, kBorder);
    frameSizer->SetMinSize(100, 100);
    SetSizer(frameSizer);

    _textCtrl->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        e.Skip();
        ++_textVersion;
        UpdateAccessibleName();
        _changed();
    });

    // A stored note comes up as it was kept.
    if (_stored) {
        _stored = false;
        Layout();
        _textCtrl->ChangeValue(_storedText);
        _storedText.clear();
        if (_storedOpen)
            _openAsStored();
    }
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

wxString Tag::GetFirstLine()
{
    if (!_textCtrl)
        return _storedText.BeforeFirst('\n');
    return _textCtrl->GetLineText(0);
}

bool Tag::Show(bool show)
{
    if (show) {
        _buildInside();
        if (_shelved)
            DetachToDesktop(_shelfPlace);
    }
    const bool changed = wxPanel::Show(show);
    if (_holder) {
        if (show) {
            _holder->ShowInPlace();
            _holder->Raise();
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

void Tag::Raise()
{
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
    Reparent(area);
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
    return _splitter ? _splitter->IsSplit() : _storedOpen;
}

int Tag::GetClipHeight() const
{
    if (_splitter && _splitter->IsSplit())
        return _splitter->GetSize().y - _splitter->GetSashPosition();
    return _clipHeight;
}

TagTextCtrl* Tag::GetTextCtrl()
{
    _buildInside();
    return _textCtrl;
}

ButtonPanel* Tag::GetButtonPanel()
{
    _buildInside();
    return _buttonPanel;
}

TagClipPanel* Tag::_createClipPanel()
{
    _buildInside();
    if (!_clipPanel) {
        _clipPanel = new TagClipPanel(_splitter, this);
        _clipPanel->Hide();
    }
    return _clipPanel;
}

void Tag::_updateMinSize()
{
    // Open, a note is at least as high as both its panes at their least.
    int minHeight = kMinHeight;
    if (_splitter->IsSplit())
        minHeight = std::max(minHeight, 2 * kBorder + 2 * _splitter->GetMinimumPaneSize() +
                                            _splitter->GetSashSize());
    if (GetMinSize() != wxSize(kMinWidth, minHeight))
        SetSizeHints(kMinWidth, minHeight);
    if (GetSize().y < minHeight)
        SetNoteSize(wxSize(GetSize().x, minHeight));
}

void Tag::_split(bool open)
{
    _buildInside();
    if (!open && _splitter->IsSplit()) {
        const wxSize size = GetSize();
        const int upper = _splitter->GetWindow1()->GetSize().y;
        const int whole = _splitter->GetSize().y;
        _splitter->Unsplit(_clipPanel);
        _clipHeight = whole - upper;
        SetNoteSize(wxSize(size.x, size.y - _clipHeight));
        Layout();
    } else if (open && !_splitter->IsSplit()) {
        _createClipPanel();
        const wxSize size = GetSize();
        const int upper = _panel->GetSize().y;
        SetNoteSize(wxSize(size.x, _clipHeight + size.y));
        Layout();
        _splitter->SplitHorizontally(_panel, _clipPanel, upper);
        _clipPanel->Show();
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
    _btnResize->SetBitmapLabel(_bmpResizeFull);
    _btnResize->Refresh();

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
    if (!_btnResize || !GetHeldNotes().empty())
        return;
    _btnResize->SetBitmapLabel(_bmpResize);
    _btnResize->Refresh();
}

void Tag::OnChildDeleted(wxCommandEvent&)
{
    CheckChildren();
    _calcClipAreaSize();
}

bool Tag::IsinClipPanel(const wxRect& r) const
{
    if (!_clipPanel || !_clipPanel->IsShown() || !_splitter->IsSplit())
        return false;
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    const wxRect area(WindowToScreen(_splitter, _clipPanel->GetPosition()), _clipPanel->GetSize());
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
    _clipPanel->SetVirtualSize(width, height);
}

// ---------------------------------------------------------------------------
// Events

void Tag::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (_clipPanel)
        _calcClipAreaSize();
    // A held note that grows, shrinks or folds changes what its holder's
    // area has to scroll over.
    if (_parent)
        _parent->_calcClipAreaSize();
}

void Tag::OnDoubleClick(wxMouseEvent&) {}

void Tag::OnLeftDown(wxMouseEvent& event)
{
    _drag.Press(event.GetPosition());
}

void Tag::OnLeftUp(wxMouseEvent&)
{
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

void Tag::OnMouseMove(wxMouseEvent& event)
{
    if (!_drag.Motion(event.LeftIsDown()))
        _updateBorderCursor(event.GetPosition());
}

void Tag::OnLeave(wxMouseEvent& event)
{
    if (!HasCapture())
        SetCursor(wxNullCursor);
    event.Skip();
}

void Tag::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    _drag.CaptureLost();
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

void Tag::OnButtonResize(wxCommandEvent&)
{
    _split(!_splitter->IsSplit());
}

void Tag::OnButtonHide(wxCommandEvent&)
{
    Show(false);
    PostNoteEventToTop(wxEVT_MY_TAG_HIDE, this);
}

void Tag::OnSashPosChanged(wxSplitterEvent& event)
{
    _changed();
    _clipHeight = _splitter->GetSize().y - event.GetSashPosition();
    _calcClipAreaSize();
}

// ---------------------------------------------------------------------------
// Flashing

wxColour Tag::FlashColour()
{
    return wxTheColourDatabase->Find("ORANGE");
}

void Tag::Flash()
{
    PostNoteEvent(this, wxEVT_MY_FLASH, this);
}

void Tag::OnFlash(wxCommandEvent&)
{
    // A note whose windows were never made is hidden: nothing to see.
    if (!_buttonPanel)
        return;
    wxLogMessage("%s", "Tag::OnFlash - not flashing");
    _buttonPanel->SetBackgroundColour(FlashColour());
    _buttonPanel->Refresh(true);
    FlashScheduler::Get().Add(this, wxGetUTCTimeMillis() + kFlashMs);
}
