#include "palette/MyFrame.h"

#include <wx/panel.h>

#include "note/Tag.h"
#include "res/Images.h"

MyFrame::MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, pos, size)
{
    SetIcons(LoadAppIconBundle());
    new wxPanel(this);
    Bind(wxEVT_CLOSE_WINDOW, &MyFrame::OnClose, this);
}

void MyFrame::OnClose(wxCloseEvent& event)
{
    // Ending the program closes every note with it; the notes go once this
    // handler has returned.
    for (Tag* tag : *Tag::GetList())
        tag->Close(true);
    event.Skip();
}
