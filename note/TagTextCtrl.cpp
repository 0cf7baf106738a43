#include "note/TagTextCtrl.h"

TagTextCtrl::TagTextCtrl(wxWindow* parent, wxWindow* note)
    : wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxTE_MULTILINE | wxTE_RICH | wxTE_AUTO_URL),
      _editing(false), _tag(note)
{
    SetWindowStyleFlag(GetWindowStyleFlag() & ~wxSTATIC_BORDER);
    DragAcceptFiles(true);
}

TagTextCtrl::~TagTextCtrl() = default;
