// The note's text editor on a real X server, driven by real mouse input.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <vector>

#include "app/Labels.h"
#include "app/ids.h"
#include "note/ButtonPanel.h"
#include "note/Tag.h"
#include "note/TagTextCtrl.h"
#include "tests/NoteFixture.h"

using wxtest::Pump;
using wxtest::WaitFor;

namespace {

class TextCtrl : public NoteTest
{
};

// A screen point inside the text, well away from the note's border.
wxPoint OnText(TagTextCtrl* text)
{
    return text->GetScreenPosition() + wxPoint(40, 30);
}

GtkWidget* NativeView(TagTextCtrl* text)
{
    return gtk_bin_get_child(GTK_BIN(text->GetHandle()));
}

// A point of the text view (as HitTest and the view's mouse events measure
// it) on the screen; the view sits inside the control's frame.
wxPoint ViewToScreen(TagTextCtrl* text, const wxPoint& p)
{
    int x = 0, y = 0;
    gdk_window_get_origin(
        gtk_text_view_get_window(GTK_TEXT_VIEW(NativeView(text)), GTK_TEXT_WINDOW_TEXT), &x, &y);
    return wxPoint(x, y) + p;
}

// The cursor that the X server shows over the text, as GDK set it.
GdkCursor* ShownCursor(TagTextCtrl* text)
{
    GdkWindow* window =
        gtk_text_view_get_window(GTK_TEXT_VIEW(NativeView(text)), GTK_TEXT_WINDOW_TEXT);
    return window ? gdk_window_get_cursor(window) : nullptr;
}

bool ShowsArrow(TagTextCtrl* text)
{
    GdkCursor* cursor = ShownCursor(text);
    return cursor && gdk_cursor_get_cursor_type(cursor) == GDK_LEFT_PTR;
}

// The text view's own I-beam: the theme's cursor named "text", which GDK
// keeps once per display.
bool ShowsTextCursor(TagTextCtrl* text)
{
    GdkCursor* own = gdk_cursor_new_from_name(gdk_display_get_default(), "text");
    const bool same = own && own == ShownCursor(text);
    if (own)
        g_object_unref(own);
    return same;
}

void EnterEditing(TagTextCtrl* text)
{
    Click(OnText(text), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(WaitFor([&] { return text->IsEditing(); }));
}

double VerticalScroll(TagTextCtrl* text)
{
    return gtk_adjustment_get_value(
        gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(text->GetHandle())));
}

} // namespace

TEST_F(TextCtrl, RightReleaseEntersEditingAndASecondRightClickKeepsIt)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    TagTextCtrl* text = tag->GetTextCtrl();
    EXPECT_FALSE(text->IsEditing());
    EXPECT_TRUE(ShowsArrow(text));

    // The press alone changes nothing; the release switches.
    wxUIActionSimulator sim;
    sim.MouseMove(OnText(text));
    Pump();
    sim.MouseDown(wxMOUSE_BTN_RIGHT);
    Pump();
    wxtest::PumpFor(100);
    EXPECT_FALSE(text->IsEditing());
    sim.MouseUp(wxMOUSE_BTN_RIGHT);
    Pump();
    ASSERT_TRUE(WaitFor([&] { return text->IsEditing(); }));
    EXPECT_EQ(wxWindow::FindFocus(), text);
    EXPECT_TRUE(text->IsEditable());
    EXPECT_TRUE(ShowsTextCursor(text));

    // Now an ordinary right click of the control (not a double click): it
    // opens the control's own menu, which grabs the keyboard for a while,
    // and editing goes on.
    wxtest::PumpFor(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC) + 100);
    Click(OnText(text), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(WaitFor([] { return GTK_IS_MENU(gtk_grab_get_current()); }));
    EXPECT_TRUE(text->IsEditing());
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(WaitFor([] { return gtk_grab_get_current() == nullptr; }));
    Pump();
    EXPECT_TRUE(text->IsEditing());
    EXPECT_EQ(wxWindow::FindFocus(), text);
}

TEST_F(TextCtrl, AResizedNoteLaysOutItsTextAndKeepsTheArrow)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    TagTextCtrl* text = tag->GetTextCtrl();
    const wxSize before = text->GetSize();
    tag->SetNoteSize(tag->GetSize() + wxSize(120, 80));

    // The native control follows the size the note gave it.
    GtkWidget* native = text->GetHandle();
    ASSERT_TRUE(WaitFor([&] {
        return text->GetSize() == before + wxSize(120, 80) &&
               gtk_widget_get_allocated_width(native) == text->GetSize().x &&
               gtk_widget_get_allocated_height(native) == text->GetSize().y;
    }));
    EXPECT_TRUE(ShowsArrow(text));
}

TEST_F(TextCtrl, LosingTheFocusEndsEditingAndReportsTheNoteOnce)
{
    Tag* elsewhere = ShownNote(wxPoint(900, 150));
    Tag* tag = ShownNote(wxPoint(200, 150));
    TagTextCtrl* text = tag->GetTextCtrl();
    EnterEditing(text);
    Pump();
    recorder->Clear();

    // The native view must still finish its own focus-out (caret, input
    // method): its default handler runs only if no handler before it
    // claimed the signal, and so do handlers connected after it.
    int nativeFocusOuts = 0;
    const gulong handler =
        g_signal_connect_after(NativeView(text), "focus-out-event",
                               G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer count) -> gboolean {
                                   ++*static_cast<int*>(count);
                                   return FALSE;
                               }),
                               &nativeFocusOuts);

    // Nothing was typed.
    elsewhere->GetTextCtrl()->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return !text->IsEditing(); }));
    EXPECT_TRUE(WaitFor([&] { return recorder->Count(wxEVT_MY_TAG_UPDATETEXT, tag) > 0; }));
    wxtest::PumpFor(300);
    g_signal_handler_disconnect(NativeView(text), handler);

    EXPECT_EQ(recorder->Count(wxEVT_MY_TAG_UPDATETEXT, tag), 1);
    EXPECT_EQ(recorder->Count(wxEVT_MY_TAG_UPDATETEXT, text), 0)
        << "names the note, not the editor";
    EXPECT_EQ(nativeFocusOuts, 1);
    EXPECT_TRUE(ShowsArrow(text));
}

TEST_F(TextCtrl, ANoteClosedWhileEditingIsNeverReportedOnceGone)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    EnterEditing(tag->GetTextCtrl());
    Pump();

    // Whether the note an event names still exists when the palette gets it.
    std::vector<bool> liveWhenHandled;
    const auto check = [&](wxCommandEvent& event) {
        bool live = false;
        for (Tag* t : *Tag::GetList())
            live |= static_cast<wxObject*>(t) == event.GetEventObject();
        liveWhenHandled.push_back(live);
        event.Skip();
    };
    recorder->Bind(wxEVT_MY_TAG_UPDATETEXT, check);

    tag->Close(true);
    EXPECT_TRUE(WaitFor([] { return Tag::GetList()->IsEmpty(); }));
    wxtest::PumpFor(200);
    recorder->Unbind(wxEVT_MY_TAG_UPDATETEXT, check);
    for (bool live : liveWhenHandled)
        EXPECT_TRUE(live);
}

TEST_F(TextCtrl, OutsideEditingTheMouseGoesToTheNoteInItsCoordinates)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    TagTextCtrl* text = tag->GetTextCtrl();
    text->SetValue("first line of the note\nsecond line of the note\nthird line");
    text->SetInsertionPoint(3);
    Pump();

    struct Seen
    {
        wxEventType type;
        wxPoint pos;
    };
    std::vector<Seen> seen;
    const auto record = [&](wxMouseEvent& event) {
        seen.push_back({event.GetEventType(), event.GetPosition()});
        event.Skip();
    };
    tag->Bind(wxEVT_LEFT_DOWN, record);
    tag->Bind(wxEVT_MOTION, record);
    tag->Bind(wxEVT_LEFT_UP, record);

    // A press goes to the note queued, not sent.
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(wxPoint(10, 10));
    press.SetEventObject(text);
    text->ProcessWindowEvent(press);
    EXPECT_TRUE(seen.empty());
    Pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, wxEVT_LEFT_DOWN);
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetPosition(wxPoint(10, 10));
    release.SetEventObject(text);
    text->ProcessWindowEvent(release);
    Pump();
    seen.clear();

    // A drag across the text, with the real mouse, moves the note. (The
    // press above came with no button down, so it ended at once and may
    // have moved the note to the pointer: start where the note now is.)
    ASSERT_TRUE(WaitFor([&] { return RealPosition(tag) == tag->GetScreenPosition(); }));
    ASSERT_TRUE(
        WaitFor([&] { return RealPosition(text) == Tag::WindowToScreen(text, wxPoint(0, 0)); }));
    const wxPoint noteOrigin = tag->GetScreenPosition();
    const wxPoint from = OnText(text);
    const wxPoint to = from + wxPoint(120, 16);
    wxUIActionSimulator sim;
    sim.MouseMove(from);
    Pump();
    sim.MouseDown();
    Pump();
    sim.MouseMove(to);
    Pump();
    sim.MouseUp();
    Pump();
    EXPECT_TRUE(WaitFor([&] { return !seen.empty() && seen.back().type == wxEVT_LEFT_UP; }));

    const auto sawAt = [&](wxEventType type, const wxPoint& pos) {
        for (const Seen& s : seen)
            if (s.type == type && s.pos == pos)
                return true;
        return false;
    };
    EXPECT_TRUE(sawAt(wxEVT_LEFT_DOWN, from - noteOrigin));
    EXPECT_EQ(tag->GetScreenPosition(), noteOrigin + (to - from));
    tag->Unbind(wxEVT_LEFT_DOWN, record);
    tag->Unbind(wxEVT_MOTION, record);
    tag->Unbind(wxEVT_LEFT_UP, record);

    // The control itself saw nothing: no caret moved, nothing selected, no
    // focus taken.
    long selFrom = -1, selTo = -1;
    text->GetSelection(&selFrom, &selTo);
    EXPECT_EQ(text->GetInsertionPoint(), 3);
    EXPECT_EQ(selFrom, selTo);
    EXPECT_NE(wxWindow::FindFocus(), text);
    EXPECT_FALSE(text->IsEditing());
    EXPECT_TRUE(ShowsArrow(text));
}

TEST_F(TextCtrl, TheWheelScrollsTheTextOnlyWhileEditing)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    TagTextCtrl* text = tag->GetTextCtrl();
    wxString lines;
    for (int i = 0; i < 60; ++i)
        lines << "line " << i << "\n";
    text->SetValue(lines);
    text->ShowPosition(0);
    wxtest::PumpFor(100);
    ASSERT_EQ(VerticalScroll(text), 0.0);
    int wheelsAtNote = 0;
    const auto count = [&](wxMouseEvent&) { ++wheelsAtNote; };
    tag->Bind(wxEVT_MOUSEWHEEL, count);

    wxUIActionSimulator sim;
    sim.MouseMove(OnText(text));
    Pump();
    wxtest::TurnWheelDown(3);
    EXPECT_EQ(VerticalScroll(text), 0.0);
    EXPECT_EQ(wheelsAtNote, 3);

    EnterEditing(text);
    wxtest::TurnWheelDown(3);
    EXPECT_GT(VerticalScroll(text), 0.0);
    EXPECT_EQ(wheelsAtNote, 3);
    tag->Unbind(wxEVT_MOUSEWHEEL, count);
}

TEST_F(TextCtrl, DroppedFilesBecomeLinesAtTheEnd)
{
    struct Case
    {
        const char* what;
        const char* before;
        long caret;
        std::vector<wxString> files;
        wxString after;
    } cases[] = {
        {"two files after text", "abc", 1, {"/a/b", "/c d/e"}, "abcfile:/a/b\nfile:/c d/e\n"},
        {"into an empty note", "", 0, {"/x"}, "file:/x\n"},
        {"after a finished line, caret at the start", "line\n", 0, {"/x"}, "line\nfile:/x\n"},
        {"a Japanese name",
         "",
         0,
         {wxString::FromUTF8("/tmp/\xe6\x97\xa5\xe6\x9c\xac.txt")},
         wxString::FromUTF8("file:/tmp/\xe6\x97\xa5\xe6\x9c\xac.txt\n")},
    };
    Tag* tag = ShownNote(wxPoint(200, 150));
    TagTextCtrl* text = tag->GetTextCtrl();
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        text->SetValue(c.before);
        text->SetInsertionPoint(c.caret);
        recorder->Clear();
        // The event owns the array of names.
        auto* names = new wxString[c.files.size()];
        std::copy(c.files.begin(), c.files.end(), names);
        wxDropFilesEvent drop(wxEVT_DROP_FILES, int(c.files.size()), names);
        drop.SetEventObject(text);
        text->ProcessWindowEvent(drop);
        EXPECT_EQ(text->GetValue(), c.after);
        Pump();
        EXPECT_TRUE(recorder->Records().empty());
    }
}

TEST_F(TextCtrl, AnAddressIsLoggedOnAPressAndOpenedOnADoubleClick)
{
    std::vector<wxString> opened;
    struct OpenerSeam
    {
        explicit OpenerSeam(std::vector<wxString>& opened)
        {
            TagTextCtrl::SetUrlOpenerForTesting(
                [&opened](const wxString& url) { opened.push_back(url); });
        }
        ~OpenerSeam() { TagTextCtrl::SetUrlOpenerForTesting(nullptr); }
    } seam(opened);
    wxtest::LogCapture log;

    const wxString address = "https://example.com/a%20b%s?x=1";
    Tag* tag = ShownNote(wxPoint(200, 150));
    TagTextCtrl* text = tag->GetTextCtrl();
    text->SetValue("see " + address + " now");
    Pump();
    // Aim at the middle of a character well inside the address, and make
    // sure the control itself finds that character there.
    const long target = long(text->GetValue().find(address)) + 10;
    const wxPoint inView = text->PositionToCoords(target) + wxPoint(2, text->GetCharHeight() / 2);
    long hit = -1;
    ASSERT_EQ(text->HitTest(inView, &hit), wxTE_HT_ON_TEXT);
    ASSERT_EQ(hit, target);
    const wxPoint onAddress = ViewToScreen(text, inView);
    const wxString line = "URL:" + address + " - ";
    const int dclickMs = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);

    // Outside editing mode the note gets the clicks, not the address.
    Click(onAddress);
    wxtest::PumpFor(100);
    EXPECT_TRUE(log.Lines().empty());

    EnterEditing(text);
    wxtest::PumpFor(dclickMs + 100);
    log.Clear();
    Click(onAddress);
    wxtest::PumpFor(100);
    EXPECT_EQ(log.Lines(), std::vector<wxString>{line + "<LDown> "});
    EXPECT_TRUE(opened.empty());

    // GTK reports the second press of a double click as a press too, so
    // only the last line is the double click's own.
    wxtest::PumpFor(dclickMs + 100);
    log.Clear();
    wxUIActionSimulator sim;
    for (int i = 0; i < 2; ++i) {
        sim.MouseDown();
        Pump();
        sim.MouseUp();
        Pump();
    }
    wxtest::PumpFor(100);
    EXPECT_EQ(opened, std::vector<wxString>{address});
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back(), line + "<LDClick> ");
}

// An address that no program opens is said so to the palette, in Japanese,
// with the address and the reason.
TEST_F(TextCtrl, AnAddressThatCannotBeOpenedIsSaidSo)
{
    const wxString address = "file:///no/such/folder/note.zzz";
    Tag* tag = ShownNote(wxPoint(200, 150));
    TagTextCtrl* text = tag->GetTextCtrl();
    text->SetValue(address + " ");
    Pump();
    const wxPoint onAddress =
        ViewToScreen(text, text->PositionToCoords(8) + wxPoint(2, text->GetCharHeight() / 2));
    const int dclickMs = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    EnterEditing(text);
    wxtest::PumpFor(dclickMs + 100);
    Click(onAddress);
    wxtest::PumpFor(dclickMs + 100);
    wxUIActionSimulator sim;
    for (int i = 0; i < 2; ++i) {
        sim.MouseDown();
        Pump();
        sim.MouseUp();
        Pump();
    }
    ASSERT_TRUE(WaitFor([&] { return !recorder->Notices().empty(); }));
    const wxString notice = recorder->Notices().front();
    EXPECT_TRUE(
        notice.StartsWith(wxString::Format(Labels::kCannotOpen, address, "").BeforeFirst('(')))
        << notice;
    EXPECT_GT(notice.AfterFirst('(').BeforeFirst(')').length(), 0u) << notice;
}

// While the text has the keyboard, the menu key and Shift+F10 open the
// note's own menu, not GTK's menu of the text.
TEST_F(TextCtrl, MenuKeysOpenTheNotesMenu)
{
    for (const auto& [key, modifiers] :
         {std::pair<int, int>{WXK_MENU, wxMOD_NONE}, std::pair<int, int>{WXK_F10, wxMOD_SHIFT}}) {
        SCOPED_TRACE(key);
        Tag* tag = ShownNote(wxPoint(200, 150));
        EnterEditing(tag->GetTextCtrl());
        wxtest::MenuChooser chooser(1, tag->GetButtonPanel());
        wxUIActionSimulator sim;
        sim.Char(key, modifiers);
        EXPECT_TRUE(WaitFor([&] { return chooser.Opened(); }));
        EXPECT_TRUE(WaitFor([&] { return tag->IsStayOnTop(); }));
        wxtest::CloseAllNotes();
    }
}

// Keys reach the text only while it is being edited: after editing has
// ended and the note was dragged by its text (which gives its window the
// keyboard back), typing changes nothing, and no caret shows.
TEST_F(TextCtrl, OutsideEditingNoKeyReachesTheText)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    Tag* elsewhere = ShownNote(wxPoint(800, 150));
    TagTextCtrl* text = tag->GetTextCtrl();
    GtkTextView* view = GTK_TEXT_VIEW(NativeView(text));
    EXPECT_FALSE(gtk_text_view_get_cursor_visible(view));

    EnterEditing(text);
    EXPECT_TRUE(gtk_text_view_get_cursor_visible(view));
    wxUIActionSimulator sim;
    sim.Text("ab");
    ASSERT_TRUE(WaitFor([&] { return text->GetValue() == "ab"; })) << text->GetValue();

    elsewhere->GetTextCtrl()->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return !text->IsEditing(); }));
    EXPECT_FALSE(gtk_text_view_get_cursor_visible(view));
    const wxPoint on = OnText(text);
    Drag(on, on + wxPoint(30, 20));
    wxtest::PumpFor(200);
    text->SetFocus();
    Pump();
    sim.Text("cd");
    wxtest::PumpFor(300);
    EXPECT_EQ(text->GetValue(), "ab");
    EXPECT_FALSE(gtk_text_view_get_cursor_visible(view));
}
