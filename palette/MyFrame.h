// The control palette: the program's main window.
#pragma once

#include <wx/frame.h>

class MyFrame : public wxFrame
{
public:
    MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size);

private:
    void OnClose(wxCloseEvent& event);
};
