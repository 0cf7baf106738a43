// The editor of a note: a multi-line rich text control that marks web
// addresses, laid exactly over the text the note draws.
//
// It exists only while the note is being edited: the note makes it on a
// release of the right button on its text and it goes when it loses the
// keyboard focus, leaving the text with the note. A double click on a web
// address opens it in the browser, and files dropped on the control become
// lines of text. It keeps the text within what the store reads back whole.
//
// Its keys besides GTK's own: Ctrl+Z undoes the last step of the note's
// text history, Ctrl+Shift+Z and Ctrl+Y redo it, Escape ends editing (the
// note keeps the keyboard), and the note's own keys (its menu, Ctrl+N) go
// to the note.
#pragma once

#include <wx/textctrl.h>

#include <functional>
#include <memory>

class Tag;
class TextHistory;
class TextHistoryFeed;

class TagTextCtrl : public wxTextCtrl
{
public:
    // Over `rect` of `note`, holding `text` scrolled down by `scroll`
    // pixels; its edits go to `history`, whose steps it undoes and redoes.
    TagTextCtrl(Tag* note, const wxString& text, const wxRect& rect, int scroll,
                std::shared_ptr<TextHistory> history);
    ~TagTextCtrl() override;

    // How far the text is scrolled down, in pixels.
    int GetScrollOffset() const;

    // Hands a double-clicked address to `opener` instead of the browser; an
    // empty function brings the browser back. Lets tests click on addresses.
    static void SetUrlOpenerForTesting(std::function<void(const wxString&)> opener);
    // Keeps the text of editors made from now on within `maxChars`
    // characters instead of the store's limit; 0 brings that back.
    static void SetLengthLimitForTesting(size_t maxChars);

private:
    void OnKillFocus(wxFocusEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnUrl(wxTextUrlEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);

    void _scrollTo(int scroll);
    // Undoes (`back`) or redoes one step of the history.
    void _step(bool back);

    Tag* _tag;
    bool _ended = false;
    std::shared_ptr<TextHistory> _history;
    std::unique_ptr<TextHistoryFeed> _feed;

    wxDECLARE_EVENT_TABLE();
};
