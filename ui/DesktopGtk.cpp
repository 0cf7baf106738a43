#include <gdk/gdk.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <string>

#include "note/model/Translation.h"
#include "ui/Desktop.h"
#include "ui/WindowStateGtk.h"

void Desktop::PinPosition(wxTopLevelWindow* win, const wxPoint& pos)
{
    // GTK hands a position set before mapping to the window manager as the
    // user's choice; the toolkit skips the call when the position did not
    // change.
    gtk_window_move(GTK_WINDOW(win->GetHandle()), pos.x, pos.y);
}

namespace {
using MoveCallback = std::function<void(const wxPoint&)>;

gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    // Sent by the window manager, in the screen's coordinates.
    if (event->send_event)
        (*static_cast<MoveCallback*>(data))(wxPoint(event->x, event->y));
    return FALSE;
}
} // namespace

void Desktop::OnMovedByWindowManager(wxTopLevelWindow* win,
                                     std::function<void(const wxPoint&)> moved)
{
    g_signal_connect_data(
        win->GetHandle(), "configure-event", G_CALLBACK(OnConfigure),
        new MoveCallback(std::move(moved)),
        [](gpointer data, GClosure*) { delete static_cast<MoveCallback*>(data); },
        GConnectFlags(0));
}

void Desktop::RaiseWithoutActivating(wxTopLevelWindow* win)
{
    if (GdkWindow* window = gtk_widget_get_window(win->GetHandle()))
        gdk_window_raise(window);
}

bool Desktop::IsMapped(const wxWindow* win)
{
    GtkWidget* widget = win->GetHandle();
    return widget && gtk_widget_get_mapped(widget) && gtk_widget_get_window(widget);
}

bool Desktop::IsViewable(const wxWindow* win)
{
    GdkWindow* window = WindowState::GdkWindowOf(win);
    return window && gdk_window_is_viewable(window);
}

bool Desktop::MappedOnServer(const wxWindow* win)
{
    return WindowState::MappedOnServer(WindowState::GdkWindowOf(win));
}

bool Desktop::PlaceOnServer(const wxWindow* win, wxPoint* place)
{
    GdkWindow* window = WindowState::GdkWindowOf(win);
    if (!window)
        return false;
    int x = 0;
    int y = 0;
    gdk_window_get_origin(window, &x, &y);
    *place = wxPoint(x, y);
    return true;
}

bool Desktop::HasDrawn(const wxWindow* win)
{
    GdkWindow* window = WindowState::GdkWindowOf(win);
    return WindowState::MappedOnServer(window) && !WindowState::DrawingPending(window);
}

namespace {
bool IsOpenBox(GtkWindow* window)
{
    return GTK_IS_DIALOG(window) && gtk_window_get_modal(window) &&
           gtk_widget_get_visible(GTK_WIDGET(window));
}
} // namespace

bool Desktop::NativeBoxOpen()
{
    bool open = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w && !open; w = w->next)
        open = IsOpenBox(GTK_WINDOW(w->data));
    g_list_free(windows);
    return open;
}

int Desktop::EndNativeBoxes()
{
    // gtk_dialog_run, which runs the box's loop, ends when the box gets a
    // response.
    int ended = 0;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        if (IsOpenBox(GTK_WINDOW(w->data))) {
            gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_DELETE_EVENT);
            ++ended;
        }
    }
    g_list_free(windows);
    return ended;
}

bool Desktop::IsPoppedUp(const wxMenu& menu)
{
    // Set by the toolkit from the popup until the menu has been hidden.
    return menu.m_popupShown;
}

void Desktop::PopDown(wxMenu& menu)
{
    if (menu.m_menu)
        gtk_menu_popdown(GTK_MENU(menu.m_menu));
}

bool Desktop::OpenUri(const wxString& uri, wxString* reason)
{
    // GIO asks the desktop for the handler of the address's scheme or file
    // type, and a missing handler is an error rather than silence.
    GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gdk_display_get_default());
    // The program that opens it chooses its language as the user asked, not
    // as this program set it for itself.
    if (context) {
        if (Translation::UserLanguageVariableWasSet())
            g_app_launch_context_setenv(G_APP_LAUNCH_CONTEXT(context), "LANGUAGE",
                                        Translation::UserLanguageVariable().c_str());
        else
            g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(context), "LANGUAGE");
    }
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
}

namespace {
GtkAdjustment* VerticalScroll(const wxTextCtrl* text)
{
    return gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(text->GetHandle()));
}
} // namespace

int Desktop::TextScroll(const wxTextCtrl* text)
{
    return static_cast<int>(gtk_adjustment_get_value(VerticalScroll(text)));
}

void Desktop::SetTextScroll(wxTextCtrl* text, int scroll)
{
    gtk_adjustment_set_value(VerticalScroll(text), scroll);
}

namespace {
struct TextLimit
{
    size_t maxChars;
    std::function<void()> refused;
};

void OnInsertText(GtkTextBuffer* buffer, GtkTextIter*, gchar* text, gint length, gpointer data)
{
    auto* limit = static_cast<TextLimit*>(data);
    const auto now = static_cast<size_t>(gtk_text_buffer_get_char_count(buffer));
    const auto added = static_cast<size_t>(g_utf8_strlen(text, length));
    if (now + added <= limit->maxChars)
        return;
    // Before the buffer's own handler, which inserts.
    g_signal_stop_emission_by_name(buffer, "insert-text");
    if (limit->refused)
        limit->refused();
}
} // namespace

void Desktop::LimitTextLength(wxTextCtrl* text, size_t maxChars, std::function<void()> refused)
{
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(text->GetHandle()));
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    g_signal_connect_data(
        buffer, "insert-text", G_CALLBACK(OnInsertText),
        new TextLimit{maxChars, std::move(refused)},
        [](gpointer data, GClosure*) { delete static_cast<TextLimit*>(data); }, GConnectFlags(0));
}

void Desktop::SetLinkColour(wxTextCtrl* text, const wxColour& colour)
{
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(text->GetHandle()));
    if (!GTK_IS_TEXT_VIEW(view))
        return;
    GtkTextTagTable* tags =
        gtk_text_buffer_get_tag_table(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)));
    // The toolkit's own tag for the addresses it finds.
    if (GtkTextTag* link = gtk_text_tag_table_lookup(tags, "wxUrl")) {
        const GdkRGBA rgba = {colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                              1.0};
        g_object_set(link, "foreground-rgba", &rgba, nullptr);
    }
}

wxString Desktop::WrapText(const wxWindow* win, const wxString& text, int width)
{
    // The toolkit's own wrapping breaks at spaces only.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    PangoLayout* layout = gtk_widget_create_pango_layout(win->GetHandle(), utf8.data());
    pango_layout_set_width(layout, std::max(width, 1) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    std::string wrapped;
    for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
        const auto* line = static_cast<PangoLayoutLine*>(l->data);
        std::string piece(utf8.data() + line->start_index, static_cast<size_t>(line->length));
        // A line that ends at a space or at the text's own break loses it.
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\n'))
            piece.pop_back();
        if (l != pango_layout_get_lines_readonly(layout))
            wrapped += '\n';
        wrapped += piece;
    }
    g_object_unref(layout);
    return wxString::FromUTF8(wrapped);
}

void Desktop::StoreClipboard()
{
    gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
}
