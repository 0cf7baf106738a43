// Finding a note from the palette: the search field narrows the tree while
// the notes change, and the palette's keys (Ctrl+N, Ctrl+F, Return and
// Escape in the field, Return and Space in the tree) with real key input.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/srchctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

#include "note/store/NoteStore.h"
#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TagTextCtrl.h"
#include "palette/MyFrame.h"
#include "palette/MyTreeCtrl.h"
#include "palette/TrashDialog.h"
#include "tests/NoteFixture.h"
#include "tests/PaletteFixture.h"
#include "ui/Labels.h"
#include "ui/ids.h"

using wxtest::Pump;
using wxtest::WaitFor;

namespace {

class SearchTest : public ShownPaletteFixture
{
protected:
    void SetUp() override
    {
        ShownPaletteFixture::SetUp();
        search = palette->GetSearchField();
    }

    // The tree as text: each item's text, and its children in brackets,
    // "[...]" when the item is open and "{...}" when it is closed.
    std::string Shape(const wxTreeItemId& parent = wxTreeItemId()) const
    {
        const wxTreeItemId from = parent.IsOk() ? parent : tree->GetRootItem();
        std::string out;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(from, cookie); c.IsOk();
             c = tree->GetNextChild(from, cookie)) {
            if (!out.empty())
                out += " ";
            out += tree->GetItemText(c).utf8_string();
            if (tree->ItemHasChildren(c)) {
                const bool open = tree->IsExpanded(c);
                out += (open ? "[" : "{") + Shape(c) + (open ? "]" : "}");
            }
        }
        return out;
    }

    // The field's text as typing it would leave it (the toolkit's text
    // event follows).
    void Type(const char* query)
    {
        search->SetValue(wxString::FromUTF8(query));
        Settle();
    }

    // Whether the keyboard is with `win` or a window inside it.
    static bool HasKeyboard(const wxWindow* win)
    {
        for (const wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == win)
                return true;
        return false;
    }

    // The note has the keyboard for real: the menu key opens its menu,
    // whose second item keeps it on top.
    void ExpectTakesKeys(Tag* tag, wxtest::CalledAt at = wxtest::CalledAt())
    {
        if (!WaitFor([&] { return HasKeyboard(tag); }, 3000)) {
            ADD_FAILURE_AT(at.file, at.line) << "the note did not get the keyboard";
            return;
        }
        const bool was = tag->IsStayOnTop();
        wxtest::MenuChooser chooser(1, tag);
        wxUIActionSimulator().Char(WXK_MENU);
        if (!WaitFor([&] { return chooser.Opened() && tag->IsStayOnTop() != was; }, 5000))
            ADD_FAILURE_AT(at.file, at.line) << "the menu key did not reach the note";
    }

    wxSearchCtrl* search = nullptr;
};

// What the field narrows the tree to: the notes whose whole text holds
// every word, whatever the case, the width and the kana, with the notes
// that hold them opened as the path to them; and the whole tree back as it
// was when the field is emptied.
TEST_F(SearchTest, TheFieldNarrowsTheTreeToTheNotesThatHoldItsWords)
{
    Tag* holder = Note("Holder\nbox", wxPoint(700, 100));
    // ｶﾀｶﾅ note (half-width), holding Deep ＭＩＬＫ (full-width).
    Tag* kana = Note("\xef\xbd\xb6\xef\xbe\x80\xef\xbd\xb6\xef\xbe\x85 note", wxPoint(1000, 100));
    Tag* deep = Note("Deep \xef\xbc\xad\xef\xbc\xa9\xef\xbc\xac\xef\xbc\xab", wxPoint(1000, 500));
    Note("plain\nSecond line: Milk", wxPoint(700, 700));
    // かたかな here
    Note("\xe3\x81\x8b\xe3\x81\x9f\xe3\x81\x8b\xe3\x81\xaa here", wxPoint(400, 700));
    Note("nothing", wxPoint(400, 400));
    holder->SetOpen(true);
    kana->SetOpen(true);
    ASSERT_TRUE(kana->Takein(deep));
    ASSERT_TRUE(holder->Takein(kana));
    Settle();
    tree->Expand(tree->GetItem(holder));
    const std::string whole = "Holder[\xef\xbd\xb6\xef\xbe\x80\xef\xbd\xb6\xef\xbe\x85 note{Deep "
                              "\xef\xbc\xad\xef\xbc\xa9\xef\xbc\xac\xef\xbc\xab}] plain "
                              "\xe3\x81\x8b\xe3\x81\x9f\xe3\x81\x8b\xe3\x81\xaa here nothing";
    ASSERT_EQ(Shape(), whole);

    const std::string deepPath = "Holder[\xef\xbd\xb6\xef\xbe\x80\xef\xbd\xb6\xef\xbe\x85 "
                                 "note[Deep \xef\xbc\xad\xef\xbc\xa9\xef\xbc\xac\xef\xbc\xab]]";
    struct Case
    {
        const char* what;
        const char* query;
        std::string shape;
    } cases[] = {
        {"no match from the start", "zzz", ""},
        {"a word on a later line, nested matches", "milk", deepPath + " plain"},
        {"case", "MiLK", deepPath + " plain"},
        {"full-width query", "\xef\xbd\x8d\xef\xbd\x89\xef\xbd\x8c\xef\xbd\x8b",
         deepPath + " plain"},
        {"several words in one note", "milk deep", deepPath},
        {"a nested note left out, its holder not", "NOTE",
         "Holder[\xef\xbd\xb6\xef\xbe\x80\xef\xbd\xb6\xef\xbe\x85 note]"},
        // カタカナ: the half-width note and the hiragana one; the holder's
        // other note does not hold it and is left out.
        {"kana and width", "\xe3\x82\xab\xe3\x82\xbf\xe3\x82\xab\xe3\x83\x8a",
         "Holder[\xef\xbd\xb6\xef\xbe\x80\xef\xbd\xb6\xef\xbe\x85 note] "
         "\xe3\x81\x8b\xe3\x81\x9f\xe3\x81\x8b\xe3\x81\xaa here"},
        {"several words, ideographic space", "second\xe3\x80\x80PLAIN", "plain"},
        {"words in different notes are not a match", "deep plain", ""},
        {"a holder matches alone", "box", "Holder"},
        {"no match", "zzz", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Type(c.query);
        EXPECT_EQ(Shape(), c.shape);
    }

    // Emptied: every note, in its order, opened as before.
    Type("");
    EXPECT_EQ(Shape(), whole);
}

// While the tree is narrowed the notes go on changing: the tree follows a
// note deleted, moved, changed and made, and the whole tree comes back with
// the changes in it.
TEST_F(SearchTest, TheNarrowedTreeFollowsTheNotes)
{
    Tag* a = Note("A milk", wxPoint(700, 100));
    Tag* b = Note("B", wxPoint(1000, 100));
    Tag* c = Note("C milk", wxPoint(1000, 500));
    Tag* d = Note("D", wxPoint(700, 700));
    b->SetOpen(true);
    d->SetOpen(true);
    ASSERT_TRUE(b->Takein(c));
    // Given back to the desktop, A's item goes last, after notes made
    // after it.
    ASSERT_TRUE(b->Takein(a));
    b->Discharge(a);
    Settle();
    ASSERT_EQ(Shape(), "B{C milk} D A milk");

    Type("milk");
    EXPECT_EQ(Shape(), "B[C milk] A milk");

    // The only match in B deleted: B goes with it.
    c->Close(true);
    ASSERT_TRUE(WaitFor([&] { return !NoteBoard::Notes().Contains(c); }));
    Settle();
    EXPECT_EQ(Shape(), "A milk");

    // A note that comes to hold the words shows, in its place; one that no
    // longer does goes.
    d->SetText("D milk");
    Settle();
    EXPECT_EQ(Shape(), "D milk A milk");
    a->SetText("A");
    Settle();
    EXPECT_EQ(Shape(), "D milk");

    // Moved into a note that does not match: that note shows as its path.
    a->SetText("A milk");
    Settle();
    EXPECT_EQ(Shape(), "D milk A milk");
    ASSERT_TRUE(b->Takein(a));
    Settle();
    EXPECT_EQ(Shape(), "B[A milk] D milk");

    // A new note (empty) does not hold the words until it does.
    Tag* e = Note("", wxPoint(400, 400));
    EXPECT_EQ(Shape(), "B[A milk] D milk");
    EXPECT_FALSE(tree->GetItem(e).IsOk());
    e->SetText("E MILK");
    Settle();
    EXPECT_EQ(Shape(), "B[A milk] D milk E MILK");

    // The whole tree again, with the moved note under its holder, the new
    // note last, and B closed as it was.
    Type("");
    EXPECT_EQ(Shape(), "B{A milk} D milk E MILK");
}

// Notes that arrive from the store while the tree is narrowed (a sync, the
// trash) show when they hold the words, nested as stored, and come into the
// whole tree after the notes that were there.
TEST_F(SearchTest, NotesFromTheStoreWhileNarrowedShowWhenTheyMatch)
{
    Note("first milk", wxPoint(400, 600));
    Note("other", wxPoint(700, 600));
    Type("milk");
    ASSERT_EQ(Shape(), "first milk");

    // Hidden notes, as a sync or the trash may bring them.
    const auto record = [](int x, int parent) { return Stored(x, false, parent); };
    LoadedStore free;
    free.notes = {record(300, -1), record(900, -1)};
    free.texts = {"tea", "free milk"};
    ASSERT_TRUE(NoteBoard::LoadTags(free));
    Settle();
    EXPECT_EQ(Shape(), "first milk free milk");

    // "box" holds "more milk".
    LoadedStore nested;
    nested.notes = {record(300, -1), record(500, 0)};
    nested.texts = {"box", "more MILK"};
    ASSERT_TRUE(NoteBoard::LoadTags(nested));
    Settle();
    EXPECT_EQ(Shape(), "first milk free milk box[more MILK]");

    Type("");
    EXPECT_EQ(Shape(), "first milk other tea free milk box{more MILK}");
}

// The field taking the keyboard gets the notes' texts folded at idle time,
// a slice at a time, before the first keystroke needs them.
TEST_F(SearchTest, TheNotesTextsAreFoldedOnceTheFieldHasTheKeyboard)
{
    for (int i = 0; i < 3; ++i)
        Note(wxString::Format("note %d", i), wxPoint(400 + 100 * i, 400));
    ASSERT_EQ(tree->FoldedTexts(), 0u);
    search->SetFocus();
    EXPECT_TRUE(WaitFor([&] { return tree->FoldedTexts() == 3; }));
    EXPECT_FALSE(tree->IsPreparingSearch());
}

// Typing in the field for real, Return bringing the first match forward to
// take the keyboard, Escape emptying the field; Ctrl+F from the tree and
// from a note.
TEST_F(SearchTest, KeysOfTheSearchField)
{
    Tag* a = Note("Apple", wxPoint(700, 100));
    Tag* b = Note("Banana\nnot apple", wxPoint(1000, 100));
    Tag* c = Note("Cherry", wxPoint(1000, 500));
    b->Show(false);
    Settle();
    wxUIActionSimulator sim;

    // Ctrl+F from the tree.
    palette->Raise();
    tree->SetFocus();
    Pump();
    sim.Char('f', wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([&] { return HasKeyboard(search); }));

    sim.Text("ban");
    EXPECT_TRUE(WaitFor([&] { return Shape() == "Banana"; })) << Shape();
    sim.Char(WXK_BACK);
    sim.Char(WXK_BACK);
    sim.Char(WXK_BACK);
    sim.Text("apple");
    EXPECT_TRUE(WaitFor([&] { return Shape() == "Apple Banana"; })) << Shape();
    EXPECT_EQ(search->GetValue(), "apple");

    // Return: the first match, hidden or not, flashes, shows, comes to the
    // front and takes the keyboard. Hide the first to see it shown again.
    a->Show(false);
    Settle();
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return a->IsShown(); }));
    EXPECT_FALSE(b->IsShown());
    ExpectTakesKeys(a);

    // Escape in the field empties it and brings the whole tree back.
    palette->Raise();
    search->SetFocus();
    Pump();
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return search->IsEmpty(); }));
    EXPECT_EQ(Shape(), "Apple Banana Cherry");
    EXPECT_TRUE(palette->IsShown());

    // Return in the empty field finds nothing: the first note stays hidden.
    a->Show(false);
    Settle();
    sim.Char(WXK_RETURN);
    wxtest::PumpFor(300);
    EXPECT_FALSE(a->IsShown());
    EXPECT_TRUE(HasKeyboard(search));

    // Ctrl+F from a note: the palette, hidden, comes back with the field.
    palette->Show(false);
    wxtest::PumpFor(300);
    // The window manager gives the keyboard to the note's window when the
    // user clicks it.
    Click(CentreOf(c, Tag::Part::Strip));
    c->SetFocus();
    ASSERT_TRUE(WaitFor([&] {
        auto* top = wxDynamicCast(wxGetTopLevelParent(c), wxTopLevelWindow);
        return top && top->IsActive() && HasKeyboard(c);
    }));
    sim.Char('f', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([&] { return palette->IsShown() && HasKeyboard(search); }));
}

// Ctrl+N in the palette and the create button: a new note, being edited,
// that takes what is typed next.
TEST_F(SearchTest, ANewNoteFromThePaletteTakesTheKeyboard)
{
    struct Case
    {
        const char* what;
        bool button;
        const char* typed;
    } cases[] = {{"Ctrl+N", false, "typed"}, {"the create button", true, "clicked"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        palette->Raise();
        tree->SetFocus();
        Pump();
        wxUIActionSimulator sim;
        if (c.button)
            Click(CentreOf(palette->GetCreateButton()));
        else
            sim.Char('n', wxMOD_CONTROL);
        ASSERT_TRUE(WaitFor([] { return NoteBoard::Notes().GetCount() == 1; }));
        Tag* tag = wxtest::NoteAt(0);
        ASSERT_TRUE(WaitFor([&] { return tag->IsEditing() && HasKeyboard(tag); }));
        EXPECT_TRUE(tag->IsShown());
        wxtest::PumpFor(100);
        sim.Text(c.typed);
        EXPECT_TRUE(WaitFor([&] { return tag->GetText() == c.typed; })) << tag->GetText();
        ASSERT_TRUE(wxtest::CloseAllNotes());
    }
}

} // namespace

// Ctrl+F typed in a box that waits for its answer (the trash) stays the
// box's: the field behind it takes nothing while the box is up.
TEST_F(SearchTest, CtrlFInAnOpenBoxLeavesTheFieldAlone)
{
    Settle();
    wxUIActionSimulator sim;
    enum class Step
    {
        WaitForBox,
        Typed,
        Done
    };
    Step step = Step::WaitForBox;
    wxLongLong typedAt;
    bool boxKeptKeyboard = false;
    bool fieldTookKeyboard = false;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* box = dynamic_cast<TrashDialog*>(w);
            if (!box || !box->IsModal())
                continue;
            if (step == Step::WaitForBox && box->IsActive() && HasKeyboard(box)) {
                sim.Char('f', wxMOD_CONTROL);
                typedAt = wxGetLocalTimeMillis();
                step = Step::Typed;
            } else if (step == Step::Typed && wxGetLocalTimeMillis() - typedAt > 500) {
                boxKeptKeyboard = HasKeyboard(box);
                fieldTookKeyboard = HasKeyboard(search);
                step = Step::Done;
                box->EndModal(wxID_CANCEL);
            }
        }
    });
    look.Start(50);
    Click(CentreOf(palette->GetTrashButton()));
    EXPECT_TRUE(WaitFor([&] { return step == Step::Done; }, 10000));
    look.Stop();
    EXPECT_TRUE(boxKeptKeyboard);
    EXPECT_FALSE(fieldTookKeyboard);
}
