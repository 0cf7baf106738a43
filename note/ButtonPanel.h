// The plain part of a note's title strip, below the fold and hide buttons:
// the note's handle, and what lights up when the note flashes.
#pragma once

#include <wx/panel.h>

class ButtonPanel : public wxPanel
{
public:
    ButtonPanel(wxWindow* parent, wxWindow* note);
    ~ButtonPanel() override;

    // Puts the colour captured at creation back; the caller refreshes.
    void RestoreBGColor();
    const wxColour& GetOwnColour() const { return _bgColour; }

private:
    wxWindow* _tag;
    wxColour _bgColour;
};
