// The control palette: the program's main window. Its button makes a new
// note, its tree lists every note, and it follows the notes through the
// note events they queue to it. Closing it by force ends the program.
#pragma once

#include <wx/frame.h>

class MyTreeCtrl;
class wxButton;

class MyFrame : public wxFrame
{
public:
    // The palette is created hidden; the caller shows it.
    MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
    ~MyFrame() override;

    MyTreeCtrl* GetTree() const { return treeCtrl; }
    wxButton* GetCreateButton() const { return createButton; }

    // Normally the close box only hides the palette and the tray icon brings
    // it back. Without a tray icon that would leave no way back, so the close
    // box then ends the program as the tray's exit does.
    void SetCloseBoxEnds(bool ends) { _closeBoxEnds = ends; }
    bool CloseBoxEnds() const { return _closeBoxEnds; }

    // The end of a session (log-off, or a signal asking the program to end):
    // the close that may be refused, then the forced one.
    void EndSession();

private:
    void OnButtonCreateTag(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTagHide(wxCommandEvent& event);
    void OnTagAdded(wxCommandEvent& event);
    void OnTagDeleted(wxCommandEvent& event);
    void OnTagReparented(wxCommandEvent& event);
    void OnTagUpdateText(wxCommandEvent& event);

    // Saves the palette and every note, closes the notes and the log window.
    void _shutDown();

    MyTreeCtrl* treeCtrl = nullptr;
    wxButton* createButton = nullptr;
    bool _closeBoxEnds = false;
    bool _shutDownDone = false;

    wxDECLARE_EVENT_TABLE();
};
