#include "note/window/TagTextCtrl.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/weakref.h>

#include <utility>

#include "note/store/NoteStore.h"
#include "note/window/Tag.h"
#include "note/window/TagContextMenu.h"
#include "ui/Desktop.h"
#include "ui/Labels.h"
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
        PostNotice(wxString::Format(Labels::kCannotOpen, url, reason));
}

} // namespace

wxBEGIN_EVENT_TABLE(TagTextCtrl, wxTextCtrl)
    EVT_KILL_FOCUS(TagTextCtrl::OnKillFocus)
    EVT_KEY_DOWN(TagTextCtrl::OnKeyDown)
    EVT_TEXT_URL(wxID_ANY, TagTextCtrl::OnUrl)
    EVT_DROP_FILES(TagTextCtrl::OnDropFiles)
wxEND_EVENT_TABLE()

TagTextCtrl::TagTextCtrl(Tag* note, const wxString& text, const wxRect& rect, int scroll)
    : wxTextCtrl(note, wxID_ANY, wxEmptyString, rect.GetPosition(), rect.GetSize(),
                 wxTE_MULTILINE | wxTE_RICH | wxTE_AUTO_URL | wxBORDER_NONE),
      _tag(note)
{
    ChangeValue(text);
    // A text the store could not take whole is never typed.
    Desktop::LimitTextLength(this, LengthLimit(), [] {
        PostNotice(wxString::Format(Labels::kTextTooLong, wxString::Format("%zu", LengthLimit())));
    });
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

void TagTextCtrl::OnKeyDown(wxKeyEvent& event)
{
    // The menu key opens the note's menu (not GTK's own of the text), at
    // the top of the note's strip.
    if (IsMenuKey(event)) {
        _tag->OnKeyDown(event);
        return;
    }
    event.Skip();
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
