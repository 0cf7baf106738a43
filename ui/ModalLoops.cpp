#include "ui/ModalLoops.h"

#include <wx/dialog.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "ui/DismissibleMenu.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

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

#ifdef __WXGTK__
// GTK's own message boxes (the toolkit's wxMessageDialog) run gtk_dialog_run,
// which ends when the dialog gets a response.
int EndNativeDialogs()
{
    int ended = 0;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        GtkWindow* window = GTK_WINDOW(w->data);
        if (GTK_IS_DIALOG(window) && gtk_window_get_modal(window) &&
            gtk_widget_get_visible(GTK_WIDGET(window))) {
            gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
            ++ended;
        }
    }
    g_list_free(windows);
    return ended;
}

bool NativeDialogOpen()
{
    bool open = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w && !open; w = w->next) {
        GtkWindow* window = GTK_WINDOW(w->data);
        open = GTK_IS_DIALOG(window) && gtk_window_get_modal(window) &&
               gtk_widget_get_visible(GTK_WIDGET(window));
    }
    g_list_free(windows);
    return open;
}
#else
int EndNativeDialogs()
{
    return 0;
}
bool NativeDialogOpen()
{
    return false;
}
#endif // __WXGTK__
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
    wxWeakRef<wxWindow> alive(owner);
    {
        OpenLoop loop;
        owner->PopupMenu(menu, pos);
    }
    return alive && !ending;
}

bool ModalLoops::AnyOpen()
{
    if (openLoops > 0 || DismissibleMenu::AnyOpen() || NativeDialogOpen())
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
    EndNativeDialogs();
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
