/*
 * Listens to a text view's buffer and passes insertions, deletions and the bounds of user actions
 * to a shared history, and applies the history's edits to the same buffer. The signal handlers are
 * plain functions that get the Connection as their data, so it must stay at one address until they
 * are disconnected. While Replay runs, its muted flag keeps the handlers from recording the
 * replayed edits as new ones. A separate signal of the view tells whether an input method is
 * composing.
 */
#include <gtk/gtk.h>
#include <wx/textctrl.h>

#include <utility>

#include "ui/TextHistoryFeed.h"

struct TextHistoryFeed::Connection
{
    // Borrowed from the control, unlike the buffer, on which the feed holds a reference.
    GtkTextView* view = nullptr;
    GtkTextBuffer* buffer = nullptr;
    std::shared_ptr<TextHistory> history;
    // While the feed plays the history back.
    bool muted = false;
    // Ids of the buffer's handlers. The view's is kept apart below, as an id can be disconnected
    // only from the object it was made on.
    std::vector<gulong> handlers;
    gulong preeditHandler = 0;
    bool composing = false;
};

namespace {

using Connection = TextHistoryFeed::Connection;

void OnBeginAction(GtkTextBuffer*, gpointer data)
{
    auto* c = static_cast<Connection*>(data);
    if (!c->muted)
        c->history->BeginAction();
}

void OnEndAction(GtkTextBuffer*, gpointer data)
{
    auto* c = static_cast<Connection*>(data);
    if (!c->muted)
        c->history->EndAction();
}

// Before the buffer's own handler inserts, and after the handler that keeps
// the text within its length, which may refuse the insertion.
void OnInsertText(GtkTextBuffer*, GtkTextIter* at, gchar* text, gint length, gpointer data)
{
    // GTK gives the length in bytes and the text need not end in a null, so the length has to be
    // passed on; the position counts characters.
    auto* c = static_cast<Connection*>(data);
    if (!c->muted)
        c->history->Inserted(gtk_text_iter_get_offset(at),
                             wxString::FromUTF8(text, static_cast<size_t>(length)));
}

// Before the buffer's own handler deletes: what goes is still there.
void OnDeleteRange(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end, gpointer data)
{
    auto* c = static_cast<Connection*>(data);
    if (c->muted)
        return;
    // TRUE includes invisible text, which the deletion removes as well. The string is a copy that
    // must be freed here.
    gchar* removed = gtk_text_buffer_get_text(buffer, start, end, TRUE);
    c->history->Removed(gtk_text_iter_get_offset(start), wxString::FromUTF8(removed));
    g_free(removed);
}

void OnPreeditChanged(GtkTextView*, gchar* preedit, gpointer data)
{
    // An empty preedit string means that the composition has ended or been cancelled.
    static_cast<Connection*>(data)->composing = preedit && *preedit;
}

// The offsets count characters. GTK takes one beyond the end as the end, so the caller checks the
// range first.
wxString TextBetween(GtkTextBuffer* buffer, long from, long to)
{
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, static_cast<gint>(from));
    gtk_text_buffer_get_iter_at_offset(buffer, &end, static_cast<gint>(to));
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    wxString s = wxString::FromUTF8(text);
    g_free(text);
    return s;
}

} // namespace

TextHistoryFeed::TextHistoryFeed(wxTextCtrl* text, std::shared_ptr<TextHistory> history)
    : _connection(std::make_unique<Connection>())
{
    Connection& c = *_connection;
    // A multi-line control's handle is the scrolled window and the text view is its child; a
    // single-line control has no such child.
    c.view = GTK_TEXT_VIEW(gtk_bin_get_child(GTK_BIN(text->GetHandle())));
    // Kept until the handlers are gone, whichever goes first.
    c.buffer = GTK_TEXT_BUFFER(g_object_ref(gtk_text_view_get_buffer(c.view)));
    c.history = std::move(history);
    c.handlers = {
        g_signal_connect(c.buffer, "begin-user-action", G_CALLBACK(OnBeginAction), &c),
        g_signal_connect(c.buffer, "end-user-action", G_CALLBACK(OnEndAction), &c),
        g_signal_connect(c.buffer, "insert-text", G_CALLBACK(OnInsertText), &c),
        g_signal_connect(c.buffer, "delete-range", G_CALLBACK(OnDeleteRange), &c),
    };
    c.preeditHandler =
        g_signal_connect(c.view, "preedit-changed", G_CALLBACK(OnPreeditChanged), &c);
}

TextHistoryFeed::~TextHistoryFeed()
{
    // The handlers go before the reference does, since dropping it may free the buffer.
    for (gulong handler : _connection->handlers)
        g_signal_handler_disconnect(_connection->buffer, handler);
    g_object_unref(_connection->buffer);
    // The view goes with the control, after the feed.
    g_signal_handler_disconnect(_connection->view, _connection->preeditHandler);
}

bool TextHistoryFeed::IsComposing() const
{
    return _connection->composing;
}

// Each edit is placed in the text as the edits before it left it, so their order matters. The
// first that fails ends the replay, and those already applied stay: false can mean a partly
// changed text.
bool TextHistoryFeed::Replay(const std::vector<TextHistory::Edit>& edits)
{
    Connection& c = *_connection;
    GtkTextBuffer* buffer = c.buffer;
    // Set before the action begins and cleared after it ends, so that the history sees neither
    // half of the pair.
    c.muted = true;
    // One action for whoever else listens to the buffer.
    gtk_text_buffer_begin_user_action(buffer);
    bool whole = true;
    for (const TextHistory::Edit& e : edits) {
        const long count = gtk_text_buffer_get_char_count(buffer);
        const long to = e.pos + static_cast<long>(e.removed.length());
        // The range is checked before the text is read, and the text must be exactly what the edit
        // says it removes.
        if (e.pos < 0 || to > count || TextBetween(buffer, e.pos, to) != e.removed) {
            whole = false;
            // Leaves the loop rather than the function, so that the user action is still closed
            // and the muting lifted.
            break;
        }
        GtkTextIter at, end;
        gtk_text_buffer_get_iter_at_offset(buffer, &at, static_cast<gint>(e.pos));
        if (to > e.pos) {
            gtk_text_buffer_get_iter_at_offset(buffer, &end, static_cast<gint>(to));
            // GTK sets both iterators to the place of the deletion, so `at` remains valid for the
            // insertion below.
            gtk_text_buffer_delete(buffer, &at, &end);
        }
        if (!e.inserted.empty()) {
            const wxScopedCharBuffer utf8 = e.inserted.utf8_str();
            gtk_text_buffer_insert(buffer, &at, utf8.data(), static_cast<gint>(utf8.length()));
            // A handler may refuse or shorten the insertion without any error, so the count tells.
            // With "abc", replacing "b" by "xy" expects 3 - 1 + 2 = 4 characters.
            const long expected = count - (to - e.pos) + static_cast<long>(e.inserted.length());
            if (gtk_text_buffer_get_char_count(buffer) != expected) {
                whole = false;
                break;
            }
        }
    }
    gtk_text_buffer_end_user_action(buffer);
    c.muted = false;
    GtkTextIter caret;
    gtk_text_buffer_get_iter_at_offset(buffer, &caret,
                                       static_cast<gint>(TextHistory::CaretAfter(edits)));
    gtk_text_buffer_place_cursor(buffer, &caret);
    gtk_text_view_scroll_mark_onscreen(c.view, gtk_text_buffer_get_insert(buffer));
    return whole;
}
