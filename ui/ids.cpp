#include "ui/ids.h"

#include <wx/app.h>
#include <wx/window.h>

wxDEFINE_EVENT(wxEVT_MY_TAG_ADDED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MY_TAG_DELETED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MY_TAG_HIDE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MY_TAG_REPARENTED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MY_TAG_UPDATETEXT, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MY_FLASH, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MY_TAGS_ADDED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_MY_NOTICE, wxCommandEvent);

void PostNoteEvent(wxEvtHandler* target, wxEventType type, wxWindow* note)
{
    if (!target)
        return;
    wxCommandEvent event(type, 0);
    event.SetEventObject(note);
    target->AddPendingEvent(event);
}

namespace {
wxWindow* noteTarget = nullptr;
bool noteTargetNamed = false;

wxWindow* NoteTarget()
{
    // Named, the target costs nothing to find; the toolkit's top window is
    // searched for among all top-level windows and those waiting to be
    // deleted, which at the end of a session of many notes adds up.
    if (noteTargetNamed)
        return noteTarget && !noteTarget->IsBeingDeleted() ? noteTarget : nullptr;
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}
} // namespace

void SetNoteEventTarget(wxWindow* target)
{
    noteTarget = target;
    noteTargetNamed = true;
}

void PostNoteEventToTop(wxEventType type, wxWindow* note)
{
    PostNoteEvent(NoteTarget(), type, note);
}

void PostNotice(const wxString& text)
{
    wxWindow* top = NoteTarget();
    if (!top)
        return;
    wxCommandEvent event(wxEVT_MY_NOTICE, 0);
    event.SetString(text);
    top->GetEventHandler()->AddPendingEvent(event);
}

void PostCreateNote()
{
    wxWindow* top = NoteTarget();
    if (!top)
        return;
    wxCommandEvent event(wxEVT_BUTTON, ID_BUTTON_CREATE_TAG);
    event.SetEventObject(top);
    top->GetEventHandler()->AddPendingEvent(event);
}

void ForwardNoteCommand(wxEvtHandler* note, int commandId)
{
    if (!note)
        return;
    wxCommandEvent event(wxEVT_MENU, commandId);
    note->AddPendingEvent(event);
}
