#include "note/ButtonPanel.h"

ButtonPanel::ButtonPanel(wxWindow* parent, wxWindow* note)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxTAB_TRAVERSAL),
      _tag(note), _bgColour(GetBackgroundColour())
{
}

ButtonPanel::~ButtonPanel() = default;

void ButtonPanel::RestoreBGColor()
{
    SetBackgroundColour(_bgColour);
}
