// Note events and the identifiers that the program's event tables bind.
#pragma once

#include <wx/event.h>

// A note event is a wxCommandEvent with window id 0 whose event object is the
// note concerned. The wxEVT_MY_TAG* types go to the palette (the
// application's top window); wxEVT_MY_FLASH goes from a note to itself.
wxDECLARE_EVENT(wxEVT_MY_TAG_ADDED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_MY_TAG_DELETED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_MY_TAG_HIDE, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_MY_TAG_REPARENTED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_MY_TAG_UPDATETEXT, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_MY_FLASH, wxCommandEvent);
// Notes made together (those of the store at start), which posted no
// wxEVT_MY_TAG_ADDED each: every live note without an item gets one, in the
// notes' order. No event object.
wxDECLARE_EVENT(wxEVT_MY_TAGS_ADDED, wxCommandEvent);
// Something the user should read, which asks nothing: its text is the
// event's string. Goes to the palette, which shows it.
wxDECLARE_EVENT(wxEVT_MY_NOTICE, wxCommandEvent);

enum
{
    // Windows of the palette.
    ID_BUTTON_CREATE_TAG = 100,
    ID_TAG_TREE = 102,
    ID_BUTTON_TRASH = 103,

    // The note command range that the title strip and the tree pass on to the note.
    CMD_TAG_FIRST = 200,
    CMD_DELETE_TAG = 201,
    CMD_STAY_ON_TOP = 202,
    CMD_TAG_LAST = 203,

    // Tray menu.
    CMD_RESTORE = 10001,
    CMD_EXIT = 10002,
    CMD_ABOUT = 10003,
    CMD_HELP = 10004,
    CMD_AUTOSTART = 10005,
};

class wxWindow;

// Queues a note event of the given type, naming `note`, to `target`.
// Nothing is posted when the target is null.
void PostNoteEvent(wxEvtHandler* target, wxEventType type, wxWindow* note);

// Queues a note event to the palette: the window named by
// SetNoteEventTarget once it has been called (nothing while that window is
// being deleted), else the application's top window, if any.
void PostNoteEventToTop(wxEventType type, wxWindow* note);

// Names the window that note events and notices go to; null for none. The
// window clears it before it goes.
void SetNoteEventTarget(wxWindow* target);

// Queues a notice to the palette, if any.
void PostNotice(const wxString& text);

// Asks the palette for a new note, as a click on its create button does
// (a command of that button's identifier, queued to it).
void PostCreateNote();

// Passes a note command on to the note: a new menu command with the same
// identifier and no event object, queued so that the note handles it after
// the menu that produced it is gone.
void ForwardNoteCommand(wxEvtHandler* note, int commandId);
