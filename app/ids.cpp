/*
 * Defines the program's own event types and queues them, or menu commands, for a window or note to
 * handle later from the event loop; without a receiver they are dropped.
 */
#include "app/ids.h"

#include <wx/app.h>
#include <wx/window.h>

wxDEFINE_EVENT(wxEVT_MY_TAG_ADDED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MY_TAG_DELETED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MY_TAG_HIDE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MY_TAG_REPARENTED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MY_TAG_UPDATETEXT, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MY_FLASH, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MY_NOTICE, wxCommandEvent);

void PostNoteEvent(wxEvtHandler* target, wxEventType type, wxWindow* note)
{
    if (!target)
        return;
    wxCommandEvent event(type, 0);
    event.SetEventObject(note);
    // Queues a clone, so the local event may go out of scope before its handler runs.
    target->AddPendingEvent(event);
}

void PostNoteEventToTop(wxEventType type, wxWindow* note)
{
    PostNoteEvent(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, type, note);
}

void PostNotice(const wxString& text)
{
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!top)
        return;
    wxCommandEvent event(wxEVT_MY_NOTICE, 0);
    event.SetString(text);
    // Goes through GetEventHandler so that a handler pushed onto the window gets the event first.
    top->GetEventHandler()->AddPendingEvent(event);
}

void ForwardNoteCommand(wxEvtHandler* note, int commandId)
{
    if (!note)
        return;
    wxCommandEvent event(wxEVT_MENU, commandId);
    note->AddPendingEvent(event);
}
