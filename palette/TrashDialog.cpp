/*
 * Lists what NoteBoard::Bin() holds and brings the chosen deletion back. Fill builds the list's
 * lines and _entries in the same order, so a line's number leads through _entries to an index in
 * the trash. OnRestore follows that path, then calls Fill again, because the indexes were taken
 * before the restore.
 */
#include "palette/TrashDialog.h"

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include "note/store/StoreText.h"
#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "ui/Accessible.h"
#include "ui/Labels.h"

namespace {
// The first line of deletion `i` and when it was deleted; `held` is how many
// notes it held.
wxString LineOf(const Trash& trash, size_t i, int held)
{
    const Trash::Entry& e = trash[i];
    StoreText::Source source = StoreText::Source::Utf8;
    wxString first = StoreText::Decode(e.text, &source, false).BeforeFirst('\n');
    // Text that starts with a line break, such as "\nmilk", also gets this label, since just the
    // part before the first break is looked at.
    if (first.empty())
        first = Labels::TrashNoText();
    const wxString when = wxDateTime(static_cast<time_t>(e.deleted)).Format("%Y-%m-%d %H:%M");
    return held > 0 ? wxString::Format(Labels::TrashLineHolding(static_cast<unsigned long>(held)),
                                       first, held, when)
                    : wxString::Format(Labels::TrashLine(), first, when);
}
} // namespace

TrashDialog::TrashDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Labels::TrashTitle(), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    _list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(420, 240));
    SetAccessibleName(_list, Labels::TrashList());
    column->Add(_list, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    _restore = new wxButton(this, wxID_ANY, Labels::TrashRestore());
    buttons->Add(_restore, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, Labels::TrashClose()));
    column->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(column);
    _restore->SetDefault();
    SetEscapeId(wxID_CANCEL);
    _restore->Bind(wxEVT_BUTTON, &TrashDialog::OnRestore, this);
    _list->Bind(wxEVT_LISTBOX_DCLICK, &TrashDialog::OnRestore, this);
    Fill();
    _list->SetFocus();
}

void TrashDialog::Fill()
{
    const Trash& trash = NoteBoard::Bin();
    _entries = trash.Deletions();
    // The notes each deletion held: every other entry counts for its
    // deletion.
    const std::vector<size_t> top = trash.DeletionOfEach();
    // Indexed by trash entry, not by line. With three entries and top = {0, 0, 0}, entries 1 and 2
    // count for entry 0, so held becomes {2, 0, 0}.
    std::vector<int> held(trash.Count(), 0);
    for (size_t j = 0; j < trash.Count(); ++j)
        if (top[j] != j)
            ++held[top[j]];
    wxArrayString lines;
    for (size_t i : _entries)
        lines.Add(LineOf(trash, i, held[i]));
    if (lines.IsEmpty())
        lines.Add(Labels::TrashEmpty());
    _list->Set(lines);
    _list->SetSelection(0);
    _restore->Enable(!_entries.empty());
}

void TrashDialog::OnRestore(wxCommandEvent&)
{
    const int chosen = _list->GetSelection();
    // A double click gets here even while the button is disabled, so the label of an empty trash
    // has to be turned away by the size check.
    if (chosen == wxNOT_FOUND || static_cast<size_t>(chosen) >= _entries.size())
        return;
    if (Tag* back = NoteBoard::Restore(_entries[static_cast<size_t>(chosen)]))
        back->Flash();
    Fill();
    _list->SetSelection(std::min(chosen, static_cast<int>(_list->GetCount()) - 1));
    _list->SetFocus();
}
