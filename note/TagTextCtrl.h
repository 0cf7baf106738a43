// The text of a note: a multi-line rich text control that marks web addresses.
#pragma once

#include <wx/textctrl.h>

class TagTextCtrl : public wxTextCtrl
{
public:
    TagTextCtrl(wxWindow* parent, wxWindow* note);
    ~TagTextCtrl() override;

    bool IsEditing() const { return _editing; }

private:
    bool _editing;
    wxWindow* _tag;
};
