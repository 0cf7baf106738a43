// The undecorated top-level window that carries a free note on the desktop.
// It has no caption, no border of its own and no taskbar entry; the note
// fills it and draws its own resize border.
#pragma once

#include <wx/frame.h>

class Tag;

class TagHolder : public wxFrame
{
public:
    TagHolder(const wxString& title, const wxPoint& pos, const wxSize& size, bool stayOnTop);
    ~TagHolder() override;

    Tag* GetNote() const { return _note; }
    void Adopt(Tag* note);
    // The note has moved elsewhere; the holder only waits to be destroyed.
    void Release() { _note = nullptr; }

private:
    void OnSize(wxSizeEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnClose(wxCloseEvent& event);

    Tag* _note = nullptr;
};
