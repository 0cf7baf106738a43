#include "note/TagTextCtrl.h"

#include <wx/cursor.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <utility>

#include "app/Labels.h"
#include "app/ids.h"
#include "note/ButtonPanel.h"
#include "note/OpenUri.h"
#include "note/Tag.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace {

// Where a double-clicked address goes; empty means the user's browser.
std::function<void(const wxString&)>& UrlOpener()
{
    static std::function<void(const wxString&)> opener;
    return opener;
}

void OpenUrl(const wxString& url)
{
    if (UrlOpener()) {
        UrlOpener()(url);
        return;
    }
    // An address that no program opens is said so, not dropped.
    wxString reason;
    if (!OpenUri(url, &reason))
        PostNotice(wxString::Format(Labels::kCannotOpen, url, reason));
}

// The screen point of the mouse event `event` reported by `text`.
// Where GTK measures the pointer from, relative to the control's client
// origin: the text view's own window lies inside the control's frame.
wxPoint TextAreaOffset(const wxTextCtrl* text)
{
#ifdef __WXGTK__
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(text->GetHandle()));
    GdkWindow* window =
        view ? gtk_text_view_get_window(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_TEXT) : nullptr;
    if (window) {
        int x = 0, y = 0;
        gdk_window_get_origin(window, &x, &y);
        return wxPoint(x, y) - text->ClientToScreen(wxPoint(0, 0));
    }
#endif
    (void)text;
    return wxPoint(0, 0);
}

// Whether the text shows its caret.
void ShowTextCaret(wxTextCtrl* text, bool show)
{
#ifdef __WXGTK__
    if (GtkWidget* view = gtk_bin_get_child(GTK_BIN(text->GetHandle())))
        gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), show);
#else
    (void)text;
    (void)show;
#endif // __WXGTK__
}

} // namespace

wxBEGIN_EVENT_TABLE(TagTextCtrl, wxTextCtrl)
    EVT_MOUSE_EVENTS(TagTextCtrl::OnMouseEvent)
    EVT_KILL_FOCUS(TagTextCtrl::OnKillFocus)
    EVT_KEY_DOWN(TagTextCtrl::OnKeyDown)
    EVT_SIZE(TagTextCtrl::OnSize)
    EVT_TEXT_URL(wxID_ANY, TagTextCtrl::OnUrl)
    EVT_DROP_FILES(TagTextCtrl::OnDropFiles)
wxEND_EVENT_TABLE()

TagTextCtrl::TagTextCtrl(wxWindow* parent, wxWindow* note)
    : wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxTE_MULTILINE | wxTE_RICH | wxTE_AUTO_URL),
      _editing(false), _tag(note)
{
    SetWindowStyleFlag(GetWindowStyleFlag() & ~wxSTATIC_BORDER);
    DragAcceptFiles(true);
    _setEditing(false);
}

TagTextCtrl::~TagTextCtrl() = default;

void TagTextCtrl::SetUrlOpenerForTesting(std::function<void(const wxString&)> opener)
{
    UrlOpener() = std::move(opener);
}

void TagTextCtrl::_updateCursor()
{
    // The null cursor gives the control its own text cursor back.
    SetCursor(_editing ? wxNullCursor : wxCursor(wxCURSOR_ARROW));
}

void TagTextCtrl::_setEditing(bool editing)
{
    _editing = editing;
    _updateCursor();
    // Outside editing the text takes no key and shows no caret, even when
    // the window manager gives its window the keyboard back.
    SetEditable(editing);
    ShowTextCaret(this, editing);
}

void TagTextCtrl::_enterEditing()
{
    _setEditing(true);
    SetFocus();
}

void TagTextCtrl::OnMouseEvent(wxMouseEvent& event)
{
    if (_editing) {
        event.Skip();
        return;
    }
    if (event.RightUp()) {
        _enterEditing();
        return;
    }
    // The note drags itself by what it gets here. Not passed on, so the
    // control itself sees nothing: no caret, no selection, no scrolling.
    ForwardMouseToNote(this, _tag, event, TextAreaOffset(this));
}

void TagTextCtrl::OnKeyDown(wxKeyEvent& event)
{
    // The menu key opens the note's menu (not GTK's own of the text), at
    // the top of the note's strip.
    const int key = event.GetKeyCode();
    auto* note = dynamic_cast<Tag*>(_tag);
    if (note && (key == WXK_MENU || (key == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT))) {
        note->GetButtonPanel()->PopupContextMenu(wxPoint(0, 0));
        return;
    }
    // Outside editing no key reaches the text.
    if (_editing)
        event.Skip();
}

// Not passed on. GTK's own focus-out work (the caret stops blinking, the
// input method lets go) runs anyway: the toolkit's focus-out callback lets
// the signal through for every native control, whatever happens here.
void TagTextCtrl::OnKillFocus(wxFocusEvent&)
{
    _editing = false;
    // A note on its way out loses the focus as its window goes; by the time
    // the palette got the event, the note would be gone.
    if (IsBeingDeleted())
        return;
    _setEditing(false);
    PostNoteEventToTop(wxEVT_MY_TAG_UPDATETEXT, _tag);
}

// Not passed on: the native view lays itself out before the toolkit reports
// the size, and a control without a sizer needs nothing more.
void TagTextCtrl::OnSize(wxSizeEvent&)
{
    _updateCursor();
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

void TagTextCtrl::OnDropFiles(wxDropFilesEvent& event)
{
    const wxString* files = event.GetFiles();
    for (int i = 0; i < event.GetNumberOfFiles(); ++i)
        AppendText("file:" + files[i] + "\n");
}
