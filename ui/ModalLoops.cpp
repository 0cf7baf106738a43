/*
 * Runs dialogs and popup menus under a shared count of open loops and an ending flag. The flag is
 * read before a loop starts, to refuse it, and again after it returns, to override its result.
 * DismissAll does not set the flag, so SetEnding has to come before the loops return.
 */
#include "ui/ModalLoops.h"

#include <wx/dialog.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "ui/Desktop.h"
#include "ui/DismissibleMenu.h"

namespace {
int openLoops = 0;
bool ending = false;

// Counts a loop of the program's for as long as it runs.
class OpenLoop
{
public:
    OpenLoop() { ++openLoops; }
    ~OpenLoop() { --openLoops; }
    OpenLoop(const OpenLoop&) = delete;
    OpenLoop& operator=(const OpenLoop&) = delete;
};

} // namespace

int ModalLoops::ShowModal(wxDialog& dialog)
{
    if (ending)
        return wxID_CANCEL;
    int answer;
    {
        OpenLoop loop;
        answer = dialog.ShowModal();
    }
    return ending ? wxID_CANCEL : answer;
}

bool ModalLoops::PopupMenu(wxWindow* owner, wxMenu* menu, const wxPoint& pos)
{
    if (ending || !owner)
        return false;
    // Becomes null if the owner is destroyed inside the loop, where the raw pointer would dangle.
    wxWeakRef<wxWindow> alive(owner);
    {
        OpenLoop loop;
        owner->PopupMenu(menu, pos);
    }
    return alive && !ending;
}

bool ModalLoops::AnyOpen()
{
    // The count drops only when the opening call unwinds, so this can stay true for a while after
    // DismissAll.
    if (openLoops > 0 || DismissibleMenu::AnyOpen() || Desktop::NativeBoxOpen())
        return true;
    for (wxWindow* win : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(win); dialog && dialog->IsModal())
            return true;
    return false;
}

void ModalLoops::DismissAll()
{
    for (wxWindow* win : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(win); dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    Desktop::EndNativeBoxes();
    DismissibleMenu::DismissAll();
}

void ModalLoops::SetEnding(bool on)
{
    ending = on;
}

bool ModalLoops::Ending()
{
    return ending;
}
