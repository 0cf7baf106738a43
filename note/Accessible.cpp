#include "note/Accessible.h"

#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

void SetAccessibleName(wxWindow* win, const wxString& name)
{
#ifdef __WXGTK__
    // The toolkit has no accessibility of its own on GTK; GTK's widgets
    // speak through ATK.
    GtkWidget* widget = win ? win->GetHandle() : nullptr;
    if (!widget)
        return;
    if (AtkObject* accessible = gtk_widget_get_accessible(widget))
        atk_object_set_name(accessible, name.utf8_str());
#else
    if (win)
        win->SetName(name);
#endif // __WXGTK__
}
