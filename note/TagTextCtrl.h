// The text of a note: a multi-line rich text control that marks web addresses.
//
// Outside editing mode the control is a handle for its note: every mouse event
// goes to the note, so that the note can be dragged by its text. Releasing the
// right button turns it into an ordinary text control until it loses the
// keyboard focus. A double click on a web address opens it in the browser, and
// files dropped on the control become lines of text.
#pragma once

#include <wx/textctrl.h>

#include <functional>

class TagTextCtrl : public wxTextCtrl
{
public:
    TagTextCtrl(wxWindow* parent, wxWindow* note);
    ~TagTextCtrl() override;

    bool IsEditing() const { return _editing; }

    // Hands a double-clicked address to `opener` instead of the browser; an
    // empty function brings the browser back. Lets tests click on addresses.
    static void SetUrlOpenerForTesting(std::function<void(const wxString&)> opener);

private:
    void OnMouseEvent(wxMouseEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnUrl(wxTextUrlEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);

    void _enterEditing();
    void _setEditing(bool editing);
    void _updateCursor();

    bool _editing;
    wxWindow* _tag;

    wxDECLARE_EVENT_TABLE();
};
