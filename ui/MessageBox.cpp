#include "ui/MessageBox.h"

MessageBox::MessageBox(const wxString& message, const wxString& caption, long style)
    : wxGenericMessageDialog(nullptr, message, caption, style)
{
}

int MessageBox::TitleBarWidth(const wxWindow* win, const wxString& caption)
{
    return win->GetTextExtent(caption).x * 5 / 4 + kTitleBarExtras;
}

bool MessageBox::Show(bool show)
{
    // The box has laid itself out for its text by now; a short text with a
    // longer caption left the caption cut to its ends ("M... e").
    if (show && !IsShown()) {
        const int wide = TitleBarWidth(this, GetTitle());
        if (GetSize().x < wide) {
            SetMinSize(wxSize(wide, -1));
            SetSize(wxSize(wide, GetSize().y));
            Layout();
            Centre();
        }
    }
    return wxGenericMessageDialog::Show(show);
}
