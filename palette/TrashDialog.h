// The trash's box, opened from the palette: the deleted notes, the newest
// first, each with its first line and when it was deleted. "元に戻す" (or
// Return, or a double click) brings the chosen one back, with the notes it
// held; the box stays open for more until it is closed.
#pragma once

#include <wx/dialog.h>

#include <vector>

class wxButton;
class wxListBox;

class TrashDialog : public wxDialog
{
public:
    explicit TrashDialog(wxWindow* parent);

    wxListBox* GetList() const { return _list; }
    wxButton* GetRestoreButton() const { return _restore; }

private:
    void Fill();
    void OnRestore(wxCommandEvent& event);

    wxListBox* _list = nullptr;
    wxButton* _restore = nullptr;
    // The trash's entry of each line.
    std::vector<size_t> _entries;
};
