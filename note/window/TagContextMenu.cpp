#include "note/window/TagContextMenu.h"

#include <wx/event.h>
#include <wx/log.h>

#include "note/window/Tag.h"
#include "ui/Labels.h"
#include "ui/MessageBox.h"
#include "ui/ModalLoops.h"
#include "ui/ids.h"

TagContextMenu::TagContextMenu(Tag* tag) : DismissibleMenu(wxEmptyString, 0)
{
    AppendCheckItem(CMD_STAY_ON_TOP, Labels::MenuStayOnTop());
    Append(CMD_DELETE_TAG, Labels::MenuDelete());
    if (!tag) {
        wxLogError("%s", "tag==NULL");
        return;
    }
    Check(CMD_STAY_ON_TOP, tag->IsStayOnTop());
}

TagContextMenu::~TagContextMenu() = default;

bool IsMenuKey(const wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // F10 needs Shift alone, so Ctrl+Shift+F10 does not match; the menu key counts with any
    // modifiers.
    return key == WXK_MENU || (key == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT);
}

bool AskToDelete()
{
    MessageBox question(Labels::DeleteQuestion(), Labels::DeleteCaption(),
                        wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION);
    switch (ModalLoops::ShowModal(question)) {
    case wxID_YES:
        return true;
    case wxID_NO:
    case wxID_CANCEL:
        return false;
    default:
        wxLogError("%s", "Unexpected wxMessageDialog return code!");
        return false;
    }
}
