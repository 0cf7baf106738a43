// The loops that run inside the program's own loop: a modal box waiting for
// its answer, a popup menu waiting for a choice. The window that opened one
// waits below it on the stack, so the end of a session must close them all
// and let them return before it destroys any window.
#pragma once

#include <wx/gdicmn.h>

class wxDialog;
class wxMenu;
class wxWindow;

namespace ModalLoops {

// Shows `dialog` modally; answers wxID_CANCEL when the session began to end
// while it was open, whatever its answer was.
int ShowModal(wxDialog& dialog);

// Pops `menu` up on `owner` at `pos` (the pointer's place by default).
// Answers false when the owner was destroyed while the menu was open or the
// session began to end: the caller must then not touch either again.
bool PopupMenu(wxWindow* owner, wxMenu* menu, const wxPoint& pos = wxDefaultPosition);

// Whether any modal box or popup menu of the program is open, including the
// tray icon's menu and boxes that the toolkit runs natively.
bool AnyOpen();

// Asks every open modal box to end with "cancel" and pops every menu down.
// Their loops end once the caller has returned to the loop below them.
void DismissAll();

// From the moment the session begins to end: no box asks anything any more.
void SetEnding(bool ending = true);
bool Ending();

} // namespace ModalLoops
