// The note's text editor on a real X server, driven by real mouse input.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <vector>

#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TagTextCtrl.h"
#include "tests/NoteFixture.h"
#include "ui/Desktop.h"
#include "ui/Labels.h"
#include "ui/ids.h"

using wxtest::Pump;
using wxtest::WaitFor;

namespace {

class TextCtrl : public NoteTest
{
};

// A screen point inside the note's text, well away from its border.
wxPoint OnText(Tag* tag)
{
    return PartOnScreen(tag, Tag::Part::Text).GetPosition() + wxPoint(40, 30);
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

// The text view's own I-beam: the theme's cursor named "text", which GDK
// keeps once per display.
bool ShowsTextCursor(TagTextCtrl* text)
{
    GdkWindow* window =
        gtk_text_view_get_window(GTK_TEXT_VIEW(NativeView(text)), GTK_TEXT_WINDOW_TEXT);
    GdkCursor* shown = window ? gdk_window_get_cursor(window) : nullptr;
    GdkCursor* own = gdk_cursor_new_from_name(gdk_display_get_default(), "text");
    const bool same = own && own == shown;
    if (own)
        g_object_unref(own);
    return same;
}

TagTextCtrl* EnterEditing(Tag* tag, const wxPoint& at)
{
    Click(at, wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(WaitFor([&] { return tag->IsEditing(); }));
    return tag->GetTextCtrl();
}

TagTextCtrl* EnterEditing(Tag* tag)
{
    return EnterEditing(tag, OnText(tag));
}

// Ends editing by giving the keyboard to another note.
void FocusElsewhere(Tag* tag, Tag* elsewhere)
{
    elsewhere->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return !tag->IsEditing(); }));
}

// The bounding box of the dark pixels of `image`, the ink of black text.
wxRect InkBox(const wxImage& image)
{
    int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 100) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? wxRect() : wxRect(left, top, right - left + 1, bottom - top + 1);
}

} // namespace

TEST_F(TextCtrl, RightReleaseMakesTheEditorAndASecondRightClickKeepsIt)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    tag->SetText("first line\nsecond line");
    EXPECT_EQ(tag->GetTextCtrl(), nullptr);

    // The press alone changes nothing; the release makes the editor over
    // the text, with the caret where the pointer was.
    const wxRect text = PartOnScreen(tag, Tag::Part::Text);
    const int line = tag->GetLineHeight();
    const wxPoint inSecondLine = text.GetPosition() + wxPoint(text.width - 10, line + line / 2);
    wxUIActionSimulator sim;
    wxtest::MovePointer(inSecondLine);
    sim.MouseDown(wxMOUSE_BTN_RIGHT);
    wxtest::PumpFor(100);
    EXPECT_FALSE(tag->IsEditing());
    sim.MouseUp(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(WaitFor([&] { return tag->IsEditing(); }));
    TagTextCtrl* editor = tag->GetTextCtrl();
    EXPECT_EQ(editor->GetScreenRect(), text);
    EXPECT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == editor; }));
    EXPECT_TRUE(editor->IsEditable());
    EXPECT_EQ(editor->GetValue(), "first line\nsecond line");
    EXPECT_EQ(editor->GetInsertionPoint(), editor->GetLastPosition()) << "end of the second line";
    EXPECT_TRUE(WaitFor([&] { return ShowsTextCursor(editor); }));

    // Now an ordinary right click of the control (not a double click): it
    // opens the control's own menu, which grabs the keyboard for a while,
    // and editing goes on.
    wxtest::PumpFor(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC) + 100);
    Click(OnText(tag), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(WaitFor([] { return GTK_IS_MENU(gtk_grab_get_current()); }));
    EXPECT_EQ(tag->GetTextCtrl(), editor);
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(WaitFor([] { return gtk_grab_get_current() == nullptr; }));
    Pump();
    EXPECT_EQ(tag->GetTextCtrl(), editor);
    EXPECT_EQ(wxWindow::FindFocus(), editor);
}

// The editor shows the text exactly where the note drew it: the ink of
// the same text lies in the same pixels, and a resized note takes its
// editor along.
TEST_F(TextCtrl, TheEditorShowsTheTextWhereTheNoteDrewIt)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    Tag* elsewhere = ShownNote(wxPoint(900, 150));
    tag->SetText(wxString::FromUTF8("Mokuren \xe6\x9c\xa8\xe8\x93\xae note\nsecond line, "
                                    "long enough to wrap at a word in a note this wide"));
    wxUIActionSimulator().MouseMove(wxPoint(5, 5));
    wxtest::PumpFor(200);
    const wxRect area = PartOnScreen(tag, Tag::Part::Text);
    const wxRect drawn = InkBox(wxtest::ScreenImage(area));
    ASSERT_FALSE(drawn.IsEmpty());

    // The caret kept out of the picture.
    TagTextCtrl* editor = EnterEditing(tag, area.GetBottomRight() - wxPoint(5, 5));
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(NativeView(editor)), false);
    wxUIActionSimulator().MouseMove(wxPoint(5, 5));
    wxtest::PumpFor(300);
    EXPECT_EQ(InkBox(wxtest::ScreenImage(area)), drawn);

    tag->SetNoteSize(tag->GetSize() + wxSize(120, 80));
    EXPECT_TRUE(
        WaitFor([&] { return editor->GetSize() == tag->GetPartRect(Tag::Part::Text).GetSize(); }));
    FocusElsewhere(tag, elsewhere);
}

TEST_F(TextCtrl, LosingTheFocusEndsEditingKeepsTheTextAndReportsTheNoteOnce)
{
    Tag* elsewhere = ShownNote(wxPoint(900, 150));
    Tag* tag = ShownNote(wxPoint(200, 150));
    TagTextCtrl* editor = EnterEditing(tag);
    wxUIActionSimulator().Text("ab");
    ASSERT_TRUE(WaitFor([&] { return tag->GetText() == "ab"; }));
    Pump();
    recorder->Clear();

    // The native view must still finish its own focus-out (caret, input
    // method): its default handler runs only if no handler before it
    // claimed the signal, and so do handlers connected after it.
    int nativeFocusOuts = 0;
    const gulong handler =
        g_signal_connect_after(NativeView(editor), "focus-out-event",
                               G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer count) -> gboolean {
                                   ++*static_cast<int*>(count);
                                   return FALSE;
                               }),
                               &nativeFocusOuts);
    wxWeakRef<TagTextCtrl> going(editor);
    FocusElsewhere(tag, elsewhere);
    EXPECT_TRUE(WaitFor([&] { return recorder->Count(wxEVT_MY_TAG_UPDATETEXT, tag) > 0; }));
    EXPECT_EQ(nativeFocusOuts, 1);
    if (going)
        g_signal_handler_disconnect(NativeView(going), handler);
    // The editor goes; the note keeps the text and draws it.
    EXPECT_TRUE(WaitFor([&] { return !going; }));
    wxtest::PumpFor(300);
    EXPECT_EQ(tag->GetText(), "ab");
    EXPECT_EQ(recorder->Count(wxEVT_MY_TAG_UPDATETEXT, tag), 1);
}

// The editor keeps a text within what the store reads back whole: typing
// stops at the limit, and a paste that would pass it is refused whole, with
// a notice.
TEST_F(TextCtrl, TheEditorKeepsTheTextWithinWhatTheStoreReadsBackWhole)
{
    TagTextCtrl::SetLengthLimitForTesting(10);
    Tag* elsewhere = ShownNote(wxPoint(900, 150));
    Tag* tag = ShownNote(wxPoint(200, 150));
    tag->SetText("1234");
    TagTextCtrl* editor = EnterEditing(tag);
    editor->SetInsertionPointEnd();
    wxUIActionSimulator().Text("abcdefgh");
    EXPECT_TRUE(WaitFor([&] { return editor->GetValue() == "1234abcdef"; })) << editor->GetValue();
    wxtest::PumpFor(200);
    EXPECT_EQ(editor->GetValue(), "1234abcdef");
    ASSERT_FALSE(recorder->Notices().empty());
    EXPECT_EQ(recorder->Notices().back(), wxString::Format(Labels::TextTooLong(), "10"));

    editor->Remove(0, 4);
    editor->SetInsertionPoint(0);
    editor->WriteText("12345");
    EXPECT_EQ(editor->GetValue(), "abcdef") << "too long to paste";
    editor->WriteText("1234");
    EXPECT_EQ(editor->GetValue(), "1234abcdef") << "fits";
    FocusElsewhere(tag, elsewhere);
    EXPECT_EQ(tag->GetText(), "1234abcdef");
    TagTextCtrl::SetLengthLimitForTesting(0);
}

TEST_F(TextCtrl, ANoteClosedWhileEditingIsNeverReportedOnceGone)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    EnterEditing(tag);
    Pump();

    // Whether the note an event names still exists when the palette gets it.
    std::vector<bool> liveWhenHandled;
    const auto check = [&](wxCommandEvent& event) {
        bool live = false;
        for (Tag* t : NoteBoard::Notes())
            live |= static_cast<wxObject*>(t) == event.GetEventObject();
        liveWhenHandled.push_back(live);
        event.Skip();
    };
    recorder->Bind(wxEVT_MY_TAG_UPDATETEXT, check);

    tag->Close(true);
    EXPECT_TRUE(WaitFor([] { return NoteBoard::Notes().IsEmpty(); }));
    wxtest::PumpFor(200);
    recorder->Unbind(wxEVT_MY_TAG_UPDATETEXT, check);
    for (bool live : liveWhenHandled)
        EXPECT_TRUE(live);
}

// The drawn text scrolls with the wheel when it is longer than the note;
// the editor opens scrolled as the note was, and the note keeps where the
// editor was scrolled to.
TEST_F(TextCtrl, TheWheelScrollsTheDrawnTextAndTheEditorKeepsItsPlace)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    Tag* elsewhere = ShownNote(wxPoint(900, 150));
    wxString lines;
    for (int i = 0; i < 60; ++i)
        lines << "line " << i << "\n";
    tag->SetText(lines);
    wxtest::MovePointer(OnText(tag));
    EXPECT_EQ(tag->GetTextScroll(), 0);
    ASSERT_TRUE(wxtest::TurnWheelDown(3)) << "needs xdotool";
    const int scrolled = tag->GetTextScroll();
    EXPECT_GE(scrolled, 3 * tag->GetLineHeight());

    TagTextCtrl* editor = EnterEditing(tag);
    EXPECT_TRUE(WaitFor([&] { return editor->GetScrollOffset() == scrolled; }))
        << editor->GetScrollOffset();
    ASSERT_TRUE(wxtest::TurnWheelDown(3)) << "needs xdotool";
    ASSERT_TRUE(WaitFor([&] { return editor->GetScrollOffset() > scrolled; }));
    const int further = editor->GetScrollOffset();
    FocusElsewhere(tag, elsewhere);
    EXPECT_EQ(tag->GetTextScroll(), further);
}

TEST_F(TextCtrl, DroppedFilesBecomeLinesAtTheEnd)
{
    struct Case
    {
        const char* what;
        const char* before;
        std::vector<wxString> files;
        wxString after;
    } cases[] = {
        {"two files after text", "abc", {"/a/b", "/c d/e"}, "abcfile:/a/b\nfile:/c d/e\n"},
        {"into an empty note", "", {"/x"}, "file:/x\n"},
        {"after a finished line", "line\n", {"/x"}, "line\nfile:/x\n"},
        {"a Japanese name",
         "",
         {wxString::FromUTF8("/tmp/\xe6\x97\xa5\xe6\x9c\xac.txt")},
         wxString::FromUTF8("file:/tmp/\xe6\x97\xa5\xe6\x9c\xac.txt\n")},
    };
    Tag* tag = ShownNote(wxPoint(200, 150));
    Tag* elsewhere = ShownNote(wxPoint(900, 150));
    // On the drawn note, and on its editor with the caret at the start.
    for (bool editing : {false, true}) {
        for (Case& c : cases) {
            SCOPED_TRACE(wxString(c.what) + (editing ? " (editing)" : ""));
            tag->SetText(c.before);
            wxWindow* target = tag;
            if (editing) {
                target = EnterEditing(tag);
                tag->GetTextCtrl()->SetInsertionPoint(0);
            }
            // The event owns the array of names.
            auto* names = new wxString[c.files.size()];
            std::copy(c.files.begin(), c.files.end(), names);
            wxDropFilesEvent drop(wxEVT_DROP_FILES, int(c.files.size()), names);
            drop.SetEventObject(target);
            target->ProcessWindowEvent(drop);
            EXPECT_EQ(tag->GetText(), c.after);
            if (editing)
                FocusElsewhere(tag, elsewhere);
        }
    }
}

// Addresses show as links, blue as the editor shows them, also while the
// note is not being edited.
TEST_F(TextCtrl, AnAddressIsDrawnAsALink)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    wxUIActionSimulator().MouseMove(wxPoint(5, 5));
    const auto bluePixels = [&] {
        const wxImage shown = wxtest::ScreenImage(PartOnScreen(tag, Tag::Part::Text));
        int blue = 0;
        for (int y = 0; y < shown.GetHeight(); ++y)
            for (int x = 0; x < shown.GetWidth(); ++x)
                blue += shown.GetBlue(x, y) > 150 && shown.GetRed(x, y) < 100;
        return blue;
    };
    tag->SetText("plain words, www and http: alone");
    wxtest::PumpFor(200);
    EXPECT_EQ(bluePixels(), 0);
    tag->SetText("see (https://example.com/x). and www.example.org");
    EXPECT_TRUE(WaitFor([&] { return bluePixels() > 20; }));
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
    tag->SetText("see " + address + " now");
    const int dclickMs = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);

    // Outside editing mode the note gets the clicks, not the address.
    const wxPoint onDrawn =
        PartOnScreen(tag, Tag::Part::Text).GetPosition() + wxPoint(80, tag->GetLineHeight() / 2);
    Click(onDrawn);
    wxtest::PumpFor(dclickMs + 100);
    EXPECT_TRUE(log.Lines().empty());

    TagTextCtrl* text =
        EnterEditing(tag, PartOnScreen(tag, Tag::Part::Text).GetBottomRight() - wxPoint(5, 5));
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

// A program opened for an address chooses its language as the user asked
// (LANGUAGE=fr:ja, which the test's desktop gives), not as the program set
// LANGUAGE for itself.
TEST_F(TextCtrl, AProgramOpenedForAnAddressGetsTheUsersLanguage)
{
    ASSERT_EQ(wxGetenv("LANGUAGE"), wxString("ja"));
    const wxString told = wxFileName::CreateTempFileName("language");
    ASSERT_TRUE(wxRemoveFile(told));
    wxString reason;
    ASSERT_TRUE(Desktop::OpenUri("mokurenp-test:" + told, &reason)) << reason;
    ASSERT_TRUE(WaitFor([&] { return wxFileExists(told); }, 10000));
    EXPECT_EQ(wxtest::ReadBytes(told), "fr:ja");
    wxRemoveFile(told);
}

// An address that no program opens is said so to the palette, in Japanese,
// with the address and the reason.
TEST_F(TextCtrl, AnAddressThatCannotBeOpenedIsSaidSo)
{
    const wxString address = "file:///no/such/folder/note.zzz";
    Tag* tag = ShownNote(wxPoint(200, 150));
    tag->SetText(address + " ");
    const int dclickMs = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    TagTextCtrl* text =
        EnterEditing(tag, PartOnScreen(tag, Tag::Part::Text).GetBottomRight() - wxPoint(5, 5));
    Pump();
    const wxPoint onAddress =
        ViewToScreen(text, text->PositionToCoords(8) + wxPoint(2, text->GetCharHeight() / 2));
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
    EXPECT_TRUE(notice.StartsWith(Labels::CannotOpen(address, "").BeforeFirst('\n'))) << notice;
    EXPECT_GT(notice.AfterFirst('(').BeforeFirst(')').length(), 0u) << notice;
}

// The menu key and Shift+F10 open the note's own menu (not GTK's menu of
// the text), on the note and on its editor.
TEST_F(TextCtrl, MenuKeysOpenTheNotesMenu)
{
    for (bool editing : {false, true}) {
        for (const auto& [key, modifiers] : {std::pair<int, int>{WXK_MENU, wxMOD_NONE},
                                             std::pair<int, int>{WXK_F10, wxMOD_SHIFT}}) {
            SCOPED_TRACE(wxString::Format("key %d%s", key, editing ? " (editing)" : ""));
            Tag* tag = ShownNote(wxPoint(200, 150));
            if (editing)
                EnterEditing(tag);
            else
                tag->SetFocus();
            ASSERT_TRUE(WaitFor([&] {
                return wxWindow::FindFocus() ==
                       (editing ? static_cast<wxWindow*>(tag->GetTextCtrl()) : tag);
            }));
            wxtest::MenuChooser chooser(1, tag);
            wxUIActionSimulator sim;
            sim.Char(key, modifiers);
            EXPECT_TRUE(WaitFor([&] { return chooser.Opened(); }));
            EXPECT_TRUE(WaitFor([&] { return tag->IsStayOnTop(); }));
            ASSERT_TRUE(wxtest::CloseAllNotes());
        }
    }
}

// Keys reach the text only while it is being edited: after editing has
// ended and the note was dragged by its text (which gives its window the
// keyboard back), typing changes nothing.
TEST_F(TextCtrl, OutsideEditingNoKeyReachesTheText)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    Tag* elsewhere = ShownNote(wxPoint(800, 150));
    EnterEditing(tag);
    wxUIActionSimulator sim;
    sim.Text("ab");
    ASSERT_TRUE(WaitFor([&] { return tag->GetText() == "ab"; })) << tag->GetText();

    FocusElsewhere(tag, elsewhere);
    const wxPoint on = OnText(tag);
    Drag(on, on + wxPoint(30, 20));
    wxtest::PumpFor(200);
    tag->SetFocus();
    Pump();
    sim.Text("cd");
    wxtest::PumpFor(300);
    EXPECT_EQ(tag->GetText(), "ab");
    EXPECT_FALSE(tag->IsEditing());
}
