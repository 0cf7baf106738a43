#include "note/window/TagTextCtrl.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/weakref.h>

#include <utility>

#include "note/model/TextHistory.h"
#include "note/store/NoteStore.h"
#include "note/window/Tag.h"
#include "note/window/TagContextMenu.h"
#include "ui/Desktop.h"
#include "ui/Labels.h"
#include "ui/TextHistoryFeed.h"
#include "ui/ids.h"

namespace {

// Where a double-clicked address goes; empty means the user's browser.
std::function<void(const wxString&)>& UrlOpener()
{
    static std::function<void(const wxString&)> opener;
    return opener;
}

size_t& LengthLimit()
{
    static size_t limit = NoteStore::kMaxTextChars;
    return limit;
}

void OpenUrl(const wxString& url)
{
    if (UrlOpener()) {
        UrlOpener()(url);
        return;
    }
    // An address that no program opens is said so, not dropped.
    wxString reason;
    if (!Desktop::OpenUri(url, &reason))
        PostNotice(Labels::CannotOpen(url, reason));
}

} // namespace

wxBEGIN_EVENT_TABLE(TagTextCtrl, wxTextCtrl)
    EVT_KILL_FOCUS(TagTextCtrl::OnKillFocus)
    EVT_KEY_DOWN(TagTextCtrl::OnKeyDown)
    EVT_TEXT_URL(wxID_ANY, TagTextCtrl::OnUrl)
    EVT_DROP_FILES(TagTextCtrl::OnDropFiles)
wxEND_EVENT_TABLE()

TagTextCtrl::TagTextCtrl(Tag* note, const wxString& text, const wxRect& rect, int scroll,
                         std::shared_ptr<TextHistory> history)
    : wxTextCtrl(note, wxID_ANY, wxEmptyString, rect.GetPosition(), rect.GetSize(),
                 wxTE_MULTILINE | wxTE_RICH | wxTE_AUTO_URL | wxBORDER_NONE),
      _tag(note), _history(std::move(history))
{
    // Its addresses in the theme's colour for links, as the note draws them.
    Desktop::SetLinkColour(this, wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT));
    ChangeValue(text);
    // A text the store could not take whole is never typed.
    Desktop::LimitTextLength(this, LengthLimit(), [] {
        PostNotice(wxString::Format(Labels::TextTooLong(), wxString::Format("%zu", LengthLimit())));
    });
    // After the limit: an insertion that it refuses is no edit.
    _feed = std::make_unique<TextHistoryFeed>(this, _history);
    // GTK's own text cursor, not the toolkit's.
    SetCursor(wxNullCursor);
    DragAcceptFiles(true);
    if (scroll > 0) {
        // The view knows its height once it has been laid out.
        wxWeakRef<TagTextCtrl> self(this);
        wxTheApp->CallAfter([self, scroll] {
            if (self)
                self->_scrollTo(scroll);
        });
    }
}

// The feed lets go of the text view before the toolkit destroys it.
TagTextCtrl::~TagTextCtrl() = default;

void TagTextCtrl::SetUrlOpenerForTesting(std::function<void(const wxString&)> opener)
{
    UrlOpener() = std::move(opener);
}

void TagTextCtrl::SetLengthLimitForTesting(size_t maxChars)
{
    LengthLimit() = maxChars ? maxChars : NoteStore::kMaxTextChars;
}

int TagTextCtrl::GetScrollOffset() const
{
    return Desktop::TextScroll(this);
}

void TagTextCtrl::_scrollTo(int scroll)
{
    Desktop::SetTextScroll(this, scroll);
}

void TagTextCtrl::_step(bool back)
{
    const std::vector<TextHistory::Edit> edits = back ? _history->Undo() : _history->Redo();
    // A history that no longer fits the text is of no more use.
    if (!edits.empty() && !_feed->Replay(edits))
        _history->Clear();
}

// None of these keys goes on to GTK's own handling of the text view.
void TagTextCtrl::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    if (_feed->IsComposing()) {
        // Escape cancels a conversion, and the undo keys are the input
        // method's while it composes.
        event.Skip();
    } else if (modifiers == wxMOD_CONTROL && key == 'Z') {
        _step(true);
    } else if ((modifiers == (wxMOD_CONTROL | wxMOD_SHIFT) && key == 'Z') ||
               (modifiers == wxMOD_CONTROL && key == 'Y')) {
        _step(false);
    } else if (modifiers == wxMOD_NONE && key == WXK_ESCAPE) {
        // The note takes the keyboard before the editor goes, so that GTK
        // does not hand it to some other window.
        _ended = true;
        _tag->_takeKeyboard();
        _tag->_endEditing();
    } else if (IsMenuKey(event) || IsNewNoteKey(event)) {
        // The note's menu (not GTK's own of the text), and a new note.
        _tag->OnKeyDown(event);
    } else {
        event.Skip();
    }
}

// Not passed on. GTK's own focus-out work (the caret stops blinking, the
// input method lets go) runs anyway: the toolkit's focus-out callback lets
// the signal through for every native control, whatever happens here.
void TagTextCtrl::OnKillFocus(wxFocusEvent&)
{
    // A note on its way out loses the focus as its window goes.
    if (_ended || IsBeingDeleted() || _tag->IsBeingDeleted())
        return;
    _ended = true;
    _tag->_endEditing();
}

// GTK reports every mouse event over an address: motion, presses, releases.
// The second press of a double click comes twice, as a press and then as the
// double click, so a double click logs both of its presses and then itself.
void TagTextCtrl::OnUrl(wxTextUrlEvent& event)
{
    const wxMouseEvent& mouse = event.GetMouseEvent();
    const wxString url = GetRange(event.GetURLStart(), event.GetURLEnd());
    wxString line = "URL:" + url + " - ";
    if (mouse.LeftDClick()) {
        OpenUrl(url);
        line += "<LDClick> ";
        wxLogMessage("%s", line);
    } else if (mouse.LeftDown()) {
        line += "<LDown> ";
        wxLogMessage("%s", line);
    }
}

// The note adds them to the text, which this control holds while it exists.
void TagTextCtrl::OnDropFiles(wxDropFilesEvent& event)
{
    _tag->OnDropFiles(event);
}
