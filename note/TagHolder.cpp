/*
 * Relays the frame's resizing, closing and destruction to the note set by Adopt(); without a note,
 * the window simply closes.
 */
#include "note/TagHolder.h"

#include "note/Tag.h"
#include "res/Images.h"

TagHolder::TagHolder(const wxString& title, const wxPoint& pos, const wxSize& size, bool stayOnTop)
    : wxFrame(nullptr, wxID_ANY, title, pos, size,
              wxBORDER_NONE | wxFRAME_NO_TASKBAR | (stayOnTop ? wxSTAY_ON_TOP : 0))
{
    SetIcons(LoadAppIconBundle());
    Bind(wxEVT_SIZE, &TagHolder::OnSize, this);
    Bind(wxEVT_ACTIVATE, &TagHolder::OnActivate, this);
    Bind(wxEVT_CLOSE_WINDOW, &TagHolder::OnClose, this);
}

TagHolder::~TagHolder()
{
    // Release() clears the pointer, so a note that has moved elsewhere hears nothing.
    if (_note)
        _note->_holderGone();
}

void TagHolder::Adopt(Tag* note)
{
    _note = note;
}

void TagHolder::OnSize(wxSizeEvent& event)
{
    if (_note)
        _note->_setClientPlace(GetClientSize());
    // Unskipped, the event never reaches wxFrame's own sizing of a sole child.
    event.Skip(false);
}

void TagHolder::OnActivate(wxActivateEvent&)
{
    // Activating a note must not move the keyboard focus into its text.
}

void TagHolder::OnClose(wxCloseEvent& event)
{
    // When CanVeto() is false the note is closed by force and its refusal no longer keeps the
    // window.
    if (_note && !_note->Close(!event.CanVeto()) && event.CanVeto()) {
        event.Veto();
        return;
    }
    Destroy();
}
