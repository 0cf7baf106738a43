#include "note/Accessible.h"

#include <wx/window.h>

#include <cstdlib>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#ifdef __WXGTK__
namespace {
// Whether assistive technology can reach the program at all: the bridge to
// AT-SPI is switched off by NO_AT_BRIDGE=1. Without it, naming a widget
// would only make GTK build its accessible object (several KiB a note).
bool BridgeOn()
{
    static const bool on = [] {
        const char* off = std::getenv("NO_AT_BRIDGE");
        return !(off && std::atoi(off) == 1);
    }();
    return on;
}
} // namespace
#endif // __WXGTK__

void SetAccessibleName(wxWindow* win, const wxString& name)
{
#ifdef __WXGTK__
    // The toolkit has no accessibility of its own on GTK; GTK's widgets
    // speak through ATK.
    if (!BridgeOn())
        return;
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
