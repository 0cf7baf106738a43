// The plain part of a note's title strip, below the fold and hide buttons:
// the note's handle, and what lights up when the note flashes. Its mouse
// input goes to the note; a right click opens the note's context menu.
#pragma once

#include <wx/panel.h>

#include "note/PlainBackground.h"

class Tag;

class ButtonPanel : public PlainBackground<wxPanel>
{
public:
    ButtonPanel(wxWindow* parent, Tag* note);
    ~ButtonPanel() override;

    // Puts the strip's own colour (the note's) back; the caller refreshes.
    void RestoreBGColor();
    // The note's context menu, at `pos` on the strip; its commands go to
    // the note.
    void PopupContextMenu(const wxPoint& pos);
    const wxColour& GetOwnColour() const { return _bgColour; }

private:
    void OnMouseEvent(wxMouseEvent& event);
    void OnCmdTag(wxCommandEvent& event);

    Tag* _tag;
    wxColour _bgColour;

    wxDECLARE_EVENT_TABLE();
};

// Queues a copy of `event`, which happened on `from` (measured from `from`'s
// client origin plus `origin`), to `note` with its position in the note's
// client coordinates.
void ForwardMouseToNote(wxWindow* from, wxWindow* note, const wxMouseEvent& event,
                        const wxPoint& origin = wxPoint(0, 0));
