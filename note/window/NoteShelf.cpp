#include "note/window/NoteShelf.h"

#include <wx/frame.h>

#include <vector>

#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"

namespace {
// The notes lie in bins of a few dozen, as adding a child costs the toolkit
// a search of the parent's children. Closed with the program's last window,
// the shelf takes the notes on it, and those without a window.
class Shelf : public wxFrame
{
public:
    Shelf() : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(1, 1), 0) {}
    ~Shelf() override;

    wxWindow* Bin()
    {
        if (!_bin || _bin->GetChildren().size() >= kBinSize)
            _bin = new wxWindow(this, wxID_ANY);
        return _bin;
    }

    // Nothing on the shelf keeps the program running or needs idle time:
    // the notes there are hidden.
    bool ShouldPreventAppExit() const override { return false; }
    bool SendIdleEvents(wxIdleEvent&) override { return false; }

private:
    static constexpr size_t kBinSize = 64;
    wxWindow* _bin = nullptr;
};

Shelf* theShelf = nullptr;

Shelf::~Shelf()
{
    if (theShelf == this)
        theShelf = nullptr;
    std::vector<Tag*> bare;
    for (Tag* tag : NoteBoard::Notes())
        if (!tag->HasWindow())
            bare.push_back(tag);
    for (Tag* tag : bare)
        delete tag;
}
} // namespace

void NoteShelf::Open()
{
    if (!theShelf)
        theShelf = new Shelf;
}

wxWindow* NoteShelf::Bin()
{
    Open();
    return theShelf->Bin();
}

bool NoteShelf::Is(const wxWindow* top)
{
    return top && top == theShelf;
}

void NoteShelf::Release()
{
    if (theShelf) {
        theShelf->Destroy();
        theShelf = nullptr;
    }
}
