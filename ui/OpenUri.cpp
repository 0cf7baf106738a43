#include "ui/OpenUri.h"

#include <wx/utils.h>

#ifdef __WXGTK__
#include <gdk/gdk.h>
#include <gio/gio.h>
#endif

bool OpenUri(const wxString& uri, wxString* reason)
{
#ifdef __WXGTK__
    // GIO asks the desktop for the handler of the address's scheme or file
    // type: the address reaches it as one argument, never through a shell,
    // and a missing handler is an error rather than silence.
    GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gdk_display_get_default());
    GError* error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(
        uri.utf8_str(), context ? G_APP_LAUNCH_CONTEXT(context) : nullptr, &error);
    if (context)
        g_object_unref(context);
    if (!opened) {
        *reason = wxString::FromUTF8(error ? error->message : "no program opens it");
        if (error)
            g_error_free(error);
    }
    return opened;
#else
    if (wxLaunchDefaultBrowser(uri))
        return true;
    *reason = "no program opens it";
    return false;
#endif // __WXGTK__
}
