#include "palette/MyFrame.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/infobar.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "palette/MyTreeCtrl.h"
#include "palette/TrashDialog.h"
#include "res/Images.h"
#include "ui/Accessible.h"
#include "ui/Desktop.h"
#include "ui/Labels.h"
#include "ui/ModalLoops.h"
#include "ui/ids.h"

namespace {
// The first window of class T inside a notice bar: its text, its close
// button.
template <class T> T* BarPart(wxWindow* bar)
{
    for (wxWindow* child : bar->GetChildren())
        if (auto* part = dynamic_cast<T*>(child))
            return part;
    return nullptr;
}

// The note of a note event while it is still alive; null once it is gone,
// so that no handler reaches through a stale pointer.
Tag* LiveNote(const wxCommandEvent& event)
{
    const wxObject* object = event.GetEventObject();
    for (Tag* tag : NoteBoard::Notes())
        if (static_cast<const wxObject*>(tag) == object)
            return tag;
    return nullptr;
}
} // namespace

wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
    EVT_BUTTON(ID_BUTTON_CREATE_TAG, MyFrame::OnButtonCreateTag)
    EVT_BUTTON(ID_BUTTON_TRASH, MyFrame::OnButtonTrash)
    EVT_CLOSE(MyFrame::OnClose)
    EVT_COMMAND(wxID_ANY, wxEVT_MY_TAG_HIDE, MyFrame::OnTagHide)
    EVT_COMMAND(wxID_ANY, wxEVT_MY_TAG_ADDED, MyFrame::OnTagAdded)
    EVT_COMMAND(wxID_ANY, wxEVT_MY_TAGS_ADDED, MyFrame::OnTagsAdded)
    EVT_COMMAND(wxID_ANY, wxEVT_MY_TAG_DELETED, MyFrame::OnTagDeleted)
    EVT_COMMAND(wxID_ANY, wxEVT_MY_TAG_REPARENTED, MyFrame::OnTagReparented)
    EVT_COMMAND(wxID_ANY, wxEVT_MY_TAG_UPDATETEXT, MyFrame::OnTagUpdateText)
    EVT_COMMAND(wxID_ANY, wxEVT_MY_NOTICE, MyFrame::OnNotice)
    EVT_CHAR_HOOK(MyFrame::OnCharHook)
wxEND_EVENT_TABLE()

MyFrame::MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, pos, size,
              wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxCLOSE_BOX)
{
    SetIcons(LoadAppIconBundle());
    _placeTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { _checkPlace(); });
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* createBox = new wxStaticBoxSizer(wxVERTICAL, panel, Labels::CreateBox());
    _createButton = new wxButton(createBox->GetStaticBox(), ID_BUTTON_CREATE_TAG,
                                 Labels::CreateButton(), wxDefaultPosition, wxSize(140, 30), 0);
    createBox->Add(_createButton, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    column->Add(createBox, 0, wxEXPAND | wxALL, 5);

    auto* listBox = new wxStaticBoxSizer(wxVERTICAL, panel, Labels::ListBox());
    // Above the tree it narrows.
    _search = new wxSearchCtrl(listBox->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                               wxDefaultSize, wxTE_PROCESS_ENTER);
    _search->SetDescriptiveText(Labels::SearchHint());
    _search->ShowCancelButton(true);
    SetAccessibleName(_search, Labels::SearchHint());
    _search->Bind(wxEVT_TEXT, &MyFrame::OnSearchText, this);
    _search->Bind(wxEVT_SEARCH, &MyFrame::OnSearchEnter, this);
    _search->Bind(wxEVT_TEXT_ENTER, &MyFrame::OnSearchEnter, this);
    // The user is about to type: the notes' texts are folded meanwhile.
    _search->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        _tree->PrepareSearch();
    });
    listBox->Add(_search, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    _tree = new MyTreeCtrl(listBox->GetStaticBox(), ID_TAG_TREE, wxPoint(0, 0), wxSize(-1, 200));
    SetAccessibleName(_tree, Labels::ListBox());
    listBox->Add(_tree, 1, wxEXPAND | wxALL, 5);
    _trashButton = new wxButton(listBox->GetStaticBox(), ID_BUTTON_TRASH, Labels::TrashButton());
    listBox->Add(_trashButton, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    column->Add(listBox, 1, wxEXPAND | wxALL, 5);

    // Hidden until there is something to say; neither asks anything. Below
    // the buttons: what arrives while the user reaches for a button never
    // moves it from under the pointer.
    _saveWarning = new wxInfoBarGeneric(panel);
    _saveWarning->SetShowHideEffects(wxSHOW_EFFECT_NONE, wxSHOW_EFFECT_NONE);
    column->Add(_saveWarning, 0, wxEXPAND);
    _notice = new wxInfoBarGeneric(panel);
    _notice->SetShowHideEffects(wxSHOW_EFFECT_NONE, wxSHOW_EFFECT_NONE);
    column->Add(_notice, 0, wxEXPAND);
    for (wxInfoBarGeneric* bar : {_saveWarning, _notice}) {
        // The bar's close button runs the bar's own handler after this one.
        bar->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
            e.Skip();
            CallAfter([this] { _barClosed(); });
        });
        if (wxWindow* close = BarPart<wxButton>(bar))
            SetAccessibleName(close, Labels::BarClose());
    }

    // Wide enough for the window manager to show the whole title beside its
    // icon and buttons (its font is often bolder than the window's own).
    const int titleWidth = GetTextExtent(title).x * 5 / 4 + kTitleBarExtras;
    column->SetMinSize(wxSize(titleWidth, -1));
    panel->SetSizer(column);
    column->SetSizeHints(this);
    column->Fit(this);
    SetNoteEventTarget(this);
    // A key no window of a note took comes to the application last.
    wxTheApp->Bind(wxEVT_CHAR_HOOK, &MyFrame::OnAppCharHook, this);
}

MyFrame::~MyFrame()
{
    wxTheApp->Unbind(wxEVT_CHAR_HOOK, &MyFrame::OnAppCharHook, this);
    SetNoteEventTarget(nullptr);
}

namespace {
bool IsFindKey(const wxKeyEvent& event)
{
    return event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'F';
}
} // namespace

void MyFrame::FocusSearch()
{
    ShowAndRaise();
    _search->SetFocus();
    _search->SelectAll();
}

void MyFrame::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (event.GetModifiers() == wxMOD_CONTROL && key == 'N') {
        _createNote();
    } else if (IsFindKey(event)) {
        FocusSearch();
    } else if (key == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE && FindFocus() == _search &&
               !_search->IsEmpty()) {
        _search->Clear();
    } else {
        event.Skip();
    }
}

void MyFrame::OnAppCharHook(wxKeyEvent& event)
{
    // The palette's own keys reached OnCharHook already; a box that waits
    // for its answer keeps its keys.
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (IsFindKey(event) && window && wxGetTopLevelParent(window) != this && !ModalLoops::AnyOpen())
        FocusSearch();
    else
        event.Skip();
}

void MyFrame::OnSearchText(wxCommandEvent&)
{
    _tree->SetFilter(_search->GetValue());
}

void MyFrame::OnSearchEnter(wxCommandEvent&)
{
    // As a click on the first match's text; an empty field finds nothing.
    _tree->SetFilter(_search->GetValue());
    if (!_tree->IsFiltered())
        return;
    if (Tag* first = _tree->FirstMatch())
        _tree->Present(first);
}

void MyFrame::ShowAndRaise()
{
    Show(true);
    Raise();
    Iconize(false);
}

void MyFrame::_checkPlace()
{
    if (--_placeChecks <= 0 || !IsShown())
        _placeTimer.Stop();
    if (IsShown() && GetPosition() != _wantedPlace && !wxGetMouseState().LeftIsDown())
        Move(_wantedPlace);
}

bool MyFrame::Show(bool show)
{
    if (!show && IsShown())
        _hiddenSize = GetSize();
    if (!show || IsShown())
        return wxFrame::Show(show);
    _wantedPlace = GetPosition();
    Desktop::PinPosition(this, _wantedPlace);
    const bool changed = wxFrame::Show(true);
    // A palette given its size before its first showing is put at the
    // screen's corner once the window manager has framed it (seen with
    // openbox): for a moment it is put back, unless the user drags it.
    _placeChecks = kPlaceChecks;
    _placeTimer.Start(kPlaceCheckMs);
    _hiddenSize = wxDefaultSize;
    return changed;
}

wxRect MyFrame::StoredRect() const
{
    wxRect r = GetRect();
    if (!IsShown() && _hiddenSize.IsFullySpecified())
        r.SetSize(_hiddenSize);
    if (_sizeBeforeBars.IsFullySpecified() && r.GetSize() == _sizeForBars)
        r.SetSize(_sizeBeforeBars);
    return r;
}

void MyFrame::OnButtonTrash(wxCommandEvent&)
{
    TrashDialog box(this);
    ModalLoops::ShowModal(box);
}

void MyFrame::OnButtonCreateTag(wxCommandEvent&)
{
    _createNote();
}

void MyFrame::_createNote()
{
    auto* tag = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
    // Centred on the button on the screen, wherever that puts it.
    const wxRect r = _createButton->GetScreenRect();
    const wxPoint topLeft = r.GetTopLeft();
    const wxPoint bottomRight = r.GetBottomRight();
    const int cx = topLeft.x + (bottomRight.x - topLeft.x) / 2;
    const int cy = topLeft.y + (bottomRight.y - topLeft.y) / 2;
    const wxSize size = tag->GetSize();
    tag->MoveTo(wxPoint(cx - size.x / 2, cy - size.y / 2));
    tag->Show(true);
    // Ready for its text: the keys typed next are the note's.
    tag->Raise();
    tag->StartEditing(tag->GetPartRect(Tag::Part::Text).GetTopLeft());
}

void MyFrame::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto() && !_closeBoxEnds && !_closingForEnd) {
        Show(false);
        return;
    }
    if (_endSession && !_closingForEnd) {
        // The session's end saves everything first and comes back here
        // through CloseForEnd once no box or menu waits.
        if (event.CanVeto())
            event.Veto();
        _endSession();
        return;
    }
    event.Skip();
    _shutDown();
}

void MyFrame::CloseForEnd()
{
    _closingForEnd = true;
    if (!IsBeingDeleted())
        Close(true);
}

void MyFrame::_shutDown()
{
    if (_shutDownDone)
        return;
    _shutDownDone = true;
    // The palette no longer follows the notes: they all go now.
    SetNoteEventTarget(nullptr);
    // The notes go once this handler has returned; the walk is not disturbed.
    for (Tag* tag : NoteBoard::Notes())
        tag->Close(true);
}

void MyFrame::ShowSaveWarning(const wxString& folder, const wxString& reason)
{
    const wxString text = Labels::SaveFailed(folder, reason);
    if (_saveWarning->IsShown() && text == _saveWarningText)
        return;
    const bool first = !_saveWarning->IsShown() && _saveWarningText.empty();
    _saveWarningText = text;
    // Brought into view once; a user who hides the palette again still sees
    // the warning whenever he shows it.
    if (first && !IsShown())
        Show(true);
    _showBar(_saveWarning, text, wxICON_WARNING);
}

void MyFrame::_showBar(wxInfoBarGeneric* bar, const wxString& text, int icon)
{
    // As wide as the palette is, or wider up to a limit, but never past the
    // screen's right edge: the text is broken into lines for that width.
    bar->ShowMessage(text, icon);
    if (auto* label = BarPart<wxStaticText>(bar)) {
        const int aroundText = bar->GetBestSize().x - label->GetBestSize().x;
        const int aroundPanel = GetSize().x - GetClientSize().x;
        const wxRect screen = wxDisplay(this).GetClientArea();
        const int room = screen.GetRight() + 1 - GetPosition().x;
        const int widest = std::max(GetSize().x, std::min(room, FromDIP(kBarMaxWidth)));
        const int textWidth = widest - aroundPanel - aroundText;
        bar->ShowMessage(Desktop::WrapText(label, text, textWidth), icon);
    }
    _makeRoomForNotices();
    // GTK gives the bar its final height a little later.
    CallAfter([this] { _makeRoomForNotices(); });
}

void MyFrame::_makeRoomForNotices()
{
    // Grown, never shrunk: the user's size stays when it is large enough.
    wxWindow* panel = _saveWarning->GetParent();
    panel->Layout();
    const wxSize need = ClientToWindowSize(panel->GetSizer()->GetMinSize());
    const wxSize now = GetSize();
    if (need.x <= now.x && need.y <= now.y)
        return;
    // A size the user gave since the bars grew it is the one to go back to.
    if (!_sizeBeforeBars.IsFullySpecified() || now != _sizeForBars)
        _sizeBeforeBars = now;
    SetSize(wxSize(std::max(need.x, now.x), std::max(need.y, now.y)));
    _sizeForBars = GetSize();
}

void MyFrame::_barClosed()
{
    if (_saveWarning->IsShown() || _notice->IsShown() || !_sizeBeforeBars.IsFullySpecified())
        return;
    if (GetSize() == _sizeForBars)
        SetSize(_sizeBeforeBars);
    _sizeBeforeBars = _sizeForBars = wxDefaultSize;
}

void MyFrame::ClearSaveWarning()
{
    _saveWarningText.clear();
    if (_saveWarning->IsShown()) {
        _saveWarning->Dismiss();
        _barClosed();
    }
}

bool MyFrame::HasSaveWarning() const
{
    return _saveWarning->IsShown();
}

void MyFrame::ShowNotice(const wxString& text)
{
    _noticeText = text;
    if (!IsShown())
        Show(true);
    _showBar(_notice, text, wxICON_INFORMATION);
}

void MyFrame::WithdrawNotice(const wxString& text)
{
    if (!_notice->IsShown() || text != _noticeText)
        return;
    _notice->Dismiss();
    _barClosed();
}

bool MyFrame::HasNotice() const
{
    return _notice->IsShown();
}

void MyFrame::OnNotice(wxCommandEvent& event)
{
    ShowNotice(event.GetString());
}

void MyFrame::OnTagAdded(wxCommandEvent& event)
{
    Tag* tag = LiveNote(event);
    if (!tag)
        return;
    // Under the root for now (after the notes of the store that still wait
    // for their items), with the image that tells whether it shows; a
    // nested note's own REPARENTED event moves it.
    _tree->AppendNew(tag);
}

void MyFrame::OnTagsAdded(wxCommandEvent&)
{
    const TagList& notes = NoteBoard::Notes();
    _tree->AppendMissing(std::vector<Tag*>(notes.begin(), notes.end()));
}

void MyFrame::OnTagDeleted(wxCommandEvent& event)
{
    // The note may be destroyed already: it is only a key here.
    const wxTreeItemId item = _tree->GetItem(event.GetEventObject());
    if (item.IsOk())
        _tree->Delete(item);
    // A narrowed tree drops the holders that only led to it.
    _tree->NotesChanged();
}

void MyFrame::OnTagHide(wxCommandEvent& event)
{
    Tag* tag = LiveNote(event);
    if (!tag)
        return;
    const wxTreeItemId item = _tree->GetItem(tag);
    if (item.IsOk())
        _tree->Check(item, tag->IsShown());
}

void MyFrame::OnTagReparented(wxCommandEvent& event)
{
    wxLogMessage("%s", "MyFrame::OnTagReparented");
    Tag* tag = LiveNote(event);
    // A note that waits for its item gets it under its holder then; a
    // narrowed tree is made again.
    if (tag && _tree->IsFiltered())
        _tree->NoteMoved(tag);
    if (!tag || _tree->IsWaiting(tag) || _tree->IsFiltered())
        return;
    wxTreeItemId newParent = _tree->GetRootItem();
    if (Tag* holder = tag->GetParent()) {
        const wxTreeItemId holderItem = _tree->ItemNow(holder);
        if (holderItem.IsOk())
            newParent = holderItem;
    }
    const wxTreeItemId item = _tree->GetItem(tag);
    if (item.IsOk())
        _tree->Reparent(item, newParent);
    else
        _tree->AppendNote(newParent, tag);
}

void MyFrame::OnTagUpdateText(wxCommandEvent& event)
{
    Tag* tag = LiveNote(event);
    if (!tag)
        return;
    const wxTreeItemId item = _tree->GetItem(tag);
    if (item.IsOk())
        _tree->SetItemText(item, tag->GetFirstLine());
    // Whether it holds the words of a narrowing may have changed.
    _tree->NotesChanged();
}
