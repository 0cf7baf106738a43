#include "note/ButtonPanel.h"

#include "app/ids.h"
#include "note/ModalLoops.h"
#include "note/Tag.h"
#include "note/TagContextMenu.h"

wxBEGIN_EVENT_TABLE(ButtonPanel, wxPanel)
    EVT_MOUSE_EVENTS(ButtonPanel::OnMouseEvent)
    EVT_MENU_RANGE(CMD_TAG_FIRST, CMD_TAG_LAST, ButtonPanel::OnCmdTag)
wxEND_EVENT_TABLE()

ButtonPanel::ButtonPanel(wxWindow* parent, Tag* note)
    : PlainBackground(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                      wxNO_BORDER | wxTAB_TRAVERSAL),
      _tag(note), _bgColour(note->GetBackgroundColour())
{
    // The strip shows the note's own colour through it; painted in that
    // colour from the start, it comes back to exactly that after a flash
    // (the toolkit's default colour for a panel is another, lighter one).
    SetBackgroundColour(_bgColour);
}

ButtonPanel::~ButtonPanel() = default;

void ButtonPanel::RestoreBGColor()
{
    SetBackgroundColour(_bgColour);
}

void ButtonPanel::OnMouseEvent(wxMouseEvent& event)
{
    if (event.RightUp()) {
        PopupContextMenu(event.GetPosition());
        return;
    }
    ForwardMouseToNote(this, _tag, event);
}

void ButtonPanel::PopupContextMenu(const wxPoint& pos)
{
    TagContextMenu menu(_tag);
    ModalLoops::PopupMenu(this, &menu, pos);
}

void ButtonPanel::OnCmdTag(wxCommandEvent& event)
{
    ForwardNoteCommand(_tag, event.GetId());
}

void ForwardMouseToNote(wxWindow* from, wxWindow* note, const wxMouseEvent& event,
                        const wxPoint& origin)
{
    // From the program's own record of where the windows of a note lie, which
    // is current at once; the X server's may not have settled after a move.
    const wxPoint onNote = Tag::WindowToScreen(from, event.GetPosition() + origin) -
                           Tag::WindowToScreen(note, wxPoint(0, 0));
    wxMouseEvent copy(event);
    copy.SetPosition(onNote);
    copy.SetEventObject(note);
    copy.SetId(note->GetId());
    note->GetEventHandler()->AddPendingEvent(copy);
}
