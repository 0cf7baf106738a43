// The palette and its tree of notes, with the real palette as the top window
// that every note reports to.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/infobar.h>
// The generic box needs the toolkit's own declared first.
// clang-format off
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
// clang-format on
#include <wx/listbox.h>
#include <wx/testing.h>
#include <wx/textfile.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/MyTaskBarIcon.h"
#include "app/SessionEnd.h"
#include "app/StoreSaver.h"
#include "note/store/NoteStore.h"
#include "note/store/SettingsFormat.h"
#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TagClipPanel.h"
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

class PaletteTest : public ShownPaletteFixture
{
protected:
    // The tree as text: each item's text, "-" after a hidden note's, and its
    // children in brackets.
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
            if (tree->GetItemImage(c) == MyTreeCtrl::kImageHidden)
                out += "-";
            if (tree->ItemHasChildren(c))
                out += "[" + Shape(c) + "]";
        }
        return out;
    }

    // Where a click lands on an item's icon or on its text, on the screen.
    // Opens the items above it first. A note without an item is told at
    // the caller's line.
    wxPoint IconOf(Tag* tag, wxtest::CalledAt at = wxtest::CalledAt())
    {
        return Spot(tag, false, at);
    }
    wxPoint LabelOf(Tag* tag, wxtest::CalledAt at = wxtest::CalledAt())
    {
        return Spot(tag, true, at);
    }
    wxPoint Spot(Tag* tag, bool label, wxtest::CalledAt at)
    {
        const wxTreeItemId item = tree->GetItem(tag);
        for (wxTreeItemId up = tree->GetItemParent(item); up.IsOk() && up != tree->GetRootItem();
             up = tree->GetItemParent(up))
            tree->Expand(up);
        Pump();
        wxRect r;
        if (!tree->GetBoundingRect(item, r, true))
            ADD_FAILURE_AT(at.file, at.line) << "the note's item does not show in the tree";
        // The 16 pixel icon ends a few pixels before the text.
        const wxPoint spot = label ? wxPoint(r.x + r.width / 2, r.y + r.height / 2)
                                   : wxPoint(r.x - 12, r.y + r.height / 2);
        return tree->ClientToScreen(spot);
    }
};

TEST_F(PaletteTest, TreeFollowsTakeInDischargeTextAndDeletion)
{
    Tag* a = Note("A", wxPoint(700, 100));
    Tag* b = Note("B", wxPoint(1000, 100));
    Tag* c = Note("C", wxPoint(1000, 500));
    Note("D", wxPoint(700, 700));
    a->SetOpen(true);
    b->SetOpen(true);
    ASSERT_TRUE(b->Takein(c));
    ASSERT_TRUE(a->Takein(b));
    Settle();
    EXPECT_EQ(Shape(), "A[B[C]] D");

    // The text of a moved item comes from its note.
    c->SetText("C2\nsecond line");
    PostNoteEventToTop(wxEVT_MY_TAG_UPDATETEXT, c);
    a->Discharge(b);
    Settle();
    EXPECT_EQ(Shape(), "A D B[C2]");

    // Deleting a holder takes its whole subtree; the nested note's own
    // deletion then finds nothing.
    b->Close(true);
    ASSERT_TRUE(WaitFor([&] { return !NoteBoard::Notes().Contains(c); }));
    Settle();
    EXPECT_EQ(Shape(), "A D");
}

TEST_F(PaletteTest, ImagesFollowHidingAndShowing)
{
    Note("A", wxPoint(700, 100));
    Tag* b = Note("B", wxPoint(1000, 100));
    Click(CentreOf(b, Tag::Part::Hide));
    ASSERT_TRUE(WaitFor([&] { return !b->IsShown(); }));
    Settle();
    EXPECT_EQ(Shape(), "A B-");
    Click(IconOf(b));
    Settle();
    EXPECT_TRUE(b->IsShown());
    EXPECT_EQ(Shape(), "A B");
}

// The notes of a store come into the tree together once made: in the
// store's order after the notes already there, nested as stored (also in a
// holder stored after the note it holds). A hidden note that neither holds
// nor is held has no window; shown from the tree, it gets one.
TEST_F(PaletteTest, StoredNotesComeIntoTheTreeNestedAsStored)
{
    Note("before", wxPoint(100, 600));
    LoadedStore store;
    store.notes = {Stored(700, false, 2), Stored(300, true, -1), Stored(1000, false, -1),
                   Stored(500, false, 1), Stored(1200, false, -1)};
    store.texts = {"A", "B", "C", "D", "E"};
    ASSERT_TRUE(NoteBoard::LoadTags(store));
    Settle();
    EXPECT_EQ(Shape(), "before B[D-] C-[A-] E-");
    Tag* e = wxtest::NoteAt(5);
    ASSERT_EQ(e->GetFirstLine(), "E");
    EXPECT_FALSE(e->HasWindow());
    for (size_t i = 1; i < 5; ++i)
        EXPECT_TRUE(wxtest::NoteAt(i)->HasWindow()) << i;

    Click(LabelOf(e));
    EXPECT_TRUE(WaitFor([&] { return e->IsShownOnScreen(); }));
    EXPECT_TRUE(e->HasWindow());
    EXPECT_EQ(e->GetNoteScreenRect(), wxRect(1200, 100, 200, 150));
    EXPECT_EQ(Shape(), "before B[D-] C-[A-] E");
}

// A store of more notes than the tree takes at once: "n<i>", every
// hundredth shown, every thirtieth (from 2) nested in the note before it,
// and note 0 in the last one, which comes after it. The tree has its
// first slice once the palette heard of the notes.
std::vector<Tag*> LoadManyNotes(MyTreeCtrl* tree, size_t count)
{
    LoadedStore store;
    for (size_t i = 0; i < count; ++i) {
        NoteRecord r;
        r.x = 100 + static_cast<int>(i % 50) * 10;
        r.y = 100;
        r.w = 200;
        r.h = 150;
        r.clipHeight = 100;
        r.show = i % 100 == 0;
        r.parent =
            i == 0 ? static_cast<int>(count) - 1 : (i % 30 == 2 ? static_cast<int>(i) - 1 : -1);
        store.notes.push_back(r);
        store.texts.push_back(wxString::Format("n%zu", i));
    }
    const size_t before = NoteBoard::Notes().GetCount();
    EXPECT_TRUE(NoteBoard::LoadTags(store));
    std::vector<Tag*> notes(NoteBoard::Notes().begin() + static_cast<std::ptrdiff_t>(before),
                            NoteBoard::Notes().end());
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(tree->IsFilling());
    return notes;
}

// The tree as Shape() gives it for the notes of LoadManyNotes, nested as
// they are now, those of `skip` left out; `last` after them.
std::string ManyNotesShape(const std::vector<Tag*>& notes, const std::set<size_t>& skip,
                           const std::string& last)
{
    std::map<const Tag*, std::vector<size_t>> held;
    std::vector<size_t> tops;
    for (size_t i = 0; i < notes.size(); ++i) {
        if (skip.count(i))
            continue;
        if (const Tag* holder = notes[i]->GetParent())
            held[holder].push_back(i);
        else
            tops.push_back(i);
    }
    std::function<std::string(const std::vector<size_t>&)> level = [&](const auto& items) {
        std::string out;
        for (size_t i : items) {
            if (!out.empty())
                out += " ";
            out += notes[i]->GetFirstLine().utf8_string() + (notes[i]->IsShown() ? "" : "-");
            if (held.count(notes[i]))
                out += "[" + level(held[notes[i]]) + "]";
        }
        return out;
    };
    return level(tops) + last;
}

// Of a store of many notes the tree takes a slice at a time; what happens
// to the notes still waiting meanwhile (deleted, renamed, nested, a new
// note made) shows when their items come, in the store's order. As in the
// program, idle events go only to the windows that ask for them.
TEST_F(PaletteTest, ManyStoredNotesComeIntoTheTreeInSlicesAndKeepUp)
{
    struct IdleMode
    {
        wxIdleMode old = wxIdleEvent::GetMode();
        IdleMode() { wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED); }
        ~IdleMode() { wxIdleEvent::SetMode(old); }
    } onlyThoseThatAsk;
    Tag* first = Note("before", wxPoint(100, 600));
    const std::vector<Tag*> notes = LoadManyNotes(tree, 700);
    for (size_t i : {550, 560, 570})
        ASSERT_TRUE(tree->IsWaiting(notes[i])) << i;
    notes[550]->Close(true);
    notes[560]->SetText("renamed");
    PostNoteEventToTop(wxEVT_MY_TAG_UPDATETEXT, notes[560]);
    first->SetOpen(true);
    ASSERT_TRUE(first->Takein(notes[570]));
    Tag* made = Note("new", wxPoint(900, 600));

    Settle();
    ASSERT_FALSE(tree->IsFilling());
    EXPECT_EQ(Shape(), "before[n570-] " + ManyNotesShape(notes, {550, 570}, " new"));
    EXPECT_TRUE(tree->GetItem(made).IsOk());
}

// A listed note put into a note that still waits for its item: the holder
// gets its item then, and the note goes below it.
TEST_F(PaletteTest, ANoteTakenInByAWaitingNoteGoesBelowItsItem)
{
    const std::vector<Tag*> notes = LoadManyNotes(tree, 700);
    Tag* holder = notes[600];
    ASSERT_TRUE(tree->IsWaiting(holder));
    ASSERT_TRUE(tree->GetItem(notes[3]).IsOk());
    holder->SetOpen(true);
    ASSERT_TRUE(holder->Takein(notes[3]));
    Settle();
    ASSERT_FALSE(tree->IsFilling());
    const wxTreeItemId item = tree->GetItem(notes[3]);
    ASSERT_TRUE(item.IsOk());
    EXPECT_EQ(tree->GetItemParent(item), tree->GetItem(holder));
    EXPECT_EQ(tree->GetItemParent(tree->GetItem(holder)), tree->GetRootItem());
    // Every note has one item.
    EXPECT_EQ(tree->GetChildrenCount(tree->GetRootItem(), true), notes.size());
}

TEST_F(PaletteTest, ClickOnAHiddenNestedNoteBringsItAndItsHoldersForward)
{
    struct Case
    {
        const char* where;
        bool label;
    };
    for (const Case& k : {Case{"icon", false}, Case{"text", true}}) {
        SCOPED_TRACE(k.where);
        Tag* a = Note("A", wxPoint(700, 100));
        Tag* b = Note("B", wxPoint(1000, 100));
        Tag* c = Note("C", wxPoint(1000, 500));
        a->SetOpen(true);
        b->SetOpen(true);
        ASSERT_TRUE(b->Takein(c));
        ASSERT_TRUE(a->Takein(b));
        for (Tag* t : {c, b, a}) {
            t->SetOpen(false);
            t->Show(false);
        }
        Settle();
        // Moved while hidden, the nested items show it.
        ASSERT_EQ(Shape(), "A[B-[C-]]");
        bool flashed = false;
        c->Bind(wxEVT_MY_FLASH, [&](wxCommandEvent& e) {
            flashed = true;
            e.Skip();
        });
        const wxTreeItemId selected = tree->GetSelection();

        Click(k.label ? LabelOf(c) : IconOf(c));
        Settle();
        for (Tag* t : {a, b, c})
            EXPECT_TRUE(t->IsShown());
        EXPECT_TRUE(a->IsOpen());
        EXPECT_TRUE(b->IsOpen());
        EXPECT_TRUE(WaitFor([&] { return a->IsShownOnScreen() && c->IsShownOnScreen(); }));
        EXPECT_EQ(Shape(), "A[B[C]]");
        EXPECT_EQ(flashed, k.label);
        // Clicks never select.
        EXPECT_EQ(tree->GetSelection(), selected);

        a->Close(true);
        ASSERT_TRUE(WaitFor([] { return NoteBoard::Notes().IsEmpty(); }));
        Settle();
    }
}

TEST_F(PaletteTest, IconClickHidesAShownNoteAndADoubleClickHidesThenShows)
{
    Tag* a = Note("A", wxPoint(700, 100));
    Click(IconOf(a));
    Settle();
    EXPECT_FALSE(a->IsShown());
    EXPECT_EQ(Shape(), "A-");
    Click(IconOf(a));
    Settle();
    ASSERT_TRUE(a->IsShown());

    std::vector<bool> seen;
    wxWindow* holder = wxGetTopLevelParent(a);
    holder->Bind(wxEVT_SHOW, [&](wxShowEvent& e) {
        seen.push_back(e.IsShown());
        e.Skip();
    });
    wxUIActionSimulator sim;
    sim.MouseMove(IconOf(a));
    Pump();
    sim.MouseDblClick();
    Settle();
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(a->IsShown());
    EXPECT_EQ(Shape(), "A");
    // Gone before the record it writes to.
    a->Close(true);
    EXPECT_TRUE(WaitFor([] { return NoteBoard::Notes().IsEmpty(); }));
}

TEST_F(PaletteTest, ContextMenuActsOnTheRightClickedNoteNotTheSelectedOne)
{
    Tag* a = Note("A", wxPoint(700, 100));
    Tag* b = Note("B", wxPoint(1000, 100));
    tree->SelectItem(tree->GetItem(a));
    wxtest::MenuChooser chooser(1, tree);
    Click(LabelOf(b), wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(WaitFor([&] { return chooser.Opened(); }));
    EXPECT_TRUE(WaitFor([&] { return b->IsStayOnTop(); }));
    EXPECT_FALSE(a->IsStayOnTop());
}

// The keyboard in the tree acts on the item with the focus, as the mouse
// does on the item under it: Return and Space bring the note forward,
// Delete asks to delete it, the menu key and Shift+F10 open its menu. A
// note brought forward so takes the keyboard.
TEST_F(PaletteTest, TreeKeysActOnTheFocusedItemsNote)
{
    struct Case
    {
        const char* what;
        int key;
        int modifiers;
    };
    for (const Case& c :
         {Case{"Return", WXK_RETURN, wxMOD_NONE}, Case{"Space", WXK_SPACE, wxMOD_NONE},
          Case{"menu key", WXK_MENU, wxMOD_NONE}, Case{"Shift+F10", WXK_F10, wxMOD_SHIFT},
          Case{"Delete", WXK_DELETE, wxMOD_NONE}}) {
        SCOPED_TRACE(c.what);
        Tag* a = Note("A", wxPoint(700, 100));
        Tag* b = Note("B", wxPoint(1000, 100));
        b->Show(false);
        a->Show(false);
        tree->Check(tree->GetItem(a), false);
        tree->Check(tree->GetItem(b), false);
        palette->Raise();
        tree->SetFocus();
        tree->SetFocusedItem(tree->GetItem(b));
        Pump();
        wxUIActionSimulator sim;
        if (c.key == WXK_DELETE) {
            wxWeakRef<Tag> gone(b);
            wxTEST_DIALOG(
                {
                    sim.Char(c.key, c.modifiers);
                    WaitFor([&] { return !gone; }, 3000);
                },
                wxtest::ExpectMessageBox(wxID_YES, Labels::DeleteCaption(),
                                         Labels::DeleteQuestion(), wxNO_DEFAULT));
            EXPECT_FALSE(gone);
            EXPECT_EQ(NoteBoard::Notes().GetCount(), 1u);
        } else if (c.key == WXK_MENU || c.key == WXK_F10) {
            wxtest::MenuChooser chooser(1, tree);
            sim.Char(c.key, c.modifiers);
            EXPECT_TRUE(WaitFor([&] { return chooser.Opened(); }));
            EXPECT_TRUE(WaitFor([&] { return b->IsStayOnTop(); }));
            EXPECT_FALSE(a->IsStayOnTop());
        } else {
            sim.Char(c.key, c.modifiers);
            EXPECT_TRUE(WaitFor([&] { return b->IsShown(); }));
            EXPECT_EQ(tree->GetItemImage(tree->GetItem(b)), MyTreeCtrl::kImageShown);
            EXPECT_FALSE(a->IsShown());
            // The note brought forward takes the keys typed next: the menu
            // key opens its own menu, not the tree's.
            EXPECT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == b; }));
            wxtest::MenuChooser chooser(1, b);
            sim.Char(WXK_MENU);
            EXPECT_TRUE(WaitFor([&] { return chooser.Opened(); }));
            EXPECT_TRUE(WaitFor([&] { return b->IsStayOnTop(); }));
        }
        ASSERT_TRUE(wxtest::CloseAllNotes());
    }
}

TEST_F(PaletteTest, CreateButtonCentresANewShownNoteOnIt)
{
    Click(CentreOf(palette->GetCreateButton()));
    ASSERT_TRUE(WaitFor([] { return NoteBoard::Notes().GetCount() == 1; }));
    Tag* tag = wxtest::NoteAt(0);
    Settle();
    EXPECT_TRUE(tag->IsShown());
    const wxRect button = palette->GetCreateButton()->GetScreenRect();
    const wxPoint centre(button.x + (button.width - 1) / 2, button.y + (button.height - 1) / 2);
    const wxRect note = tag->GetNoteScreenRect();
    EXPECT_EQ(note.GetPosition(), centre - wxPoint(note.width / 2, note.height / 2));
    // An empty text, and the image of a shown note.
    EXPECT_EQ(Shape(), "");
    const wxTreeItemId item = tree->GetItem(tag);
    ASSERT_TRUE(item.IsOk());
    EXPECT_EQ(tree->GetItemImage(item), MyTreeCtrl::kImageShown);
}

// A notice or a warning arrives when it will (a sync, a failed save): the
// buttons stay at their height, where the pointer may be about to click
// them (the palette may grow wider for a long line, and the create button
// stays in its middle).
TEST_F(PaletteTest, NoticesNeverMoveTheButtonsDown)
{
    Settle();
    const int create = palette->GetCreateButton()->GetScreenRect().y;
    palette->ShowNotice("a notice\nof two lines");
    palette->ShowSaveWarning("/somewhere", "a reason");
    Settle();
    ASSERT_TRUE(palette->HasNotice());
    ASSERT_TRUE(palette->HasSaveWarning());
    EXPECT_EQ(palette->GetCreateButton()->GetScreenRect().y, create);
    palette->ClearSaveWarning();
}

// A notice or a warning makes the palette larger only while it shows: closed
// with its button, or cleared, the palette has its size back, and the size
// to keep never had what the bar added.
TEST_F(PaletteTest, ABarMakesThePaletteLargerOnlyWhileItShows)
{
    const wxSize size = palette->GetSize();
    const wxString longLine(L'長', 200);
    struct Case
    {
        const char* what;
        std::function<void()> show;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"notice closed with its button", [&] { palette->ShowNotice(longLine); },
         [&] {
             // The close button is at the bar's right end, at its middle.
             wxWindow* bar = nullptr;
             for (wxWindow* child : palette->GetChildren().front()->GetChildren())
                 if (child->IsShown() && dynamic_cast<wxInfoBarGeneric*>(child))
                     bar = child;
             ASSERT_TRUE(bar);
             wxButton* close = nullptr;
             for (wxWindow* part : bar->GetChildren())
                 if (auto* button = dynamic_cast<wxButton*>(part))
                     close = button;
             ASSERT_TRUE(close);
             Click(CentreOf(close));
         }},
        {"warning cleared", [&] { palette->ShowSaveWarning("/somewhere/" + longLine, "a reason"); },
         [&] { palette->ClearSaveWarning(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.show();
        ASSERT_TRUE(WaitFor(
            [&] { return palette->GetSize().y > size.y && palette->GetSize().x >= size.x; }));
        Settle();
        EXPECT_EQ(palette->StoredRect().GetSize(), size);
        c.close();
        EXPECT_TRUE(WaitFor([&] { return palette->GetSize() == size; }))
            << palette->GetSize().x << "x" << palette->GetSize().y;
        EXPECT_FALSE(palette->HasNotice());
        EXPECT_FALSE(palette->HasSaveWarning());
        EXPECT_EQ(palette->StoredRect().GetSize(), size);
    }
}

TEST_F(PaletteTest, LabelsReadBackUnchanged)
{
    EXPECT_EQ(palette->GetCreateButton()->GetLabel(), wxString(L"ぴと出現"));
    EXPECT_EQ(palette->GetTitle(), wxString(L"コントロールパレット"));
    EXPECT_EQ(palette->GetCreateButton()->GetSize(), wxSize(140, 30));
}

wxArrayString SettingsLines(const wxString& dir)
{
    wxArrayString lines;
    wxTextFile file(dir + "/settings.txt");
    if (file.Open())
        for (wxString l = file.GetFirstLine(); !file.Eof(); l = file.GetNextLine())
            lines.Add(l);
    return lines;
}

TEST_F(PaletteTest, CloseBoxHidesAndWritesNothing)
{
    wxtest::TempWorkDir dir;
    Note("A", wxPoint(700, 100));
    palette->Close(false);
    Pump();
    ASSERT_TRUE(palette);
    EXPECT_FALSE(palette->IsShown());
    EXPECT_EQ(NoteBoard::Notes().GetCount(), 1u);
    EXPECT_FALSE(wxFileName::FileExists(dir.Path() + "/settings.txt"));
}

// The palette closed for good ends the session: everything is on disk before
// the first window closes.
TEST_F(PaletteTest, ForcedCloseSavesPaletteAndNotesBeforeAnyWindowCloses)
{
    struct Case
    {
        const char* how;
        bool closeBoxEnds;
        bool force;
        bool hiddenFirst;
    };
    for (const Case& k : {Case{"exit command", false, true, true},
                          Case{"close box without a tray", true, false, false}}) {
        SCOPED_TRACE(k.how);
        if (!palette)
            SetUp();
        SessionEnd::ResetForTesting();
        wxtest::TempWorkDir dir;
        StoreSaver::Start(palette, std::make_unique<NoteStore>(std::string(dir.Path().fn_str())));
        palette->SetEndSession([] { SessionEnd::Begin(SessionEnd::How::Exit); });
        Tag* a = Note("A", wxPoint(700, 100));
        Tag* b = Note("B", wxPoint(1000, 100));
        a->SetOpen(true);
        ASSERT_TRUE(a->Takein(b));
        if (k.hiddenFirst)
            palette->Show(false);
        palette->SetCloseBoxEnds(k.closeBoxEnds);
        wxArrayString linesWhileClosing;
        a->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& e) {
            linesWhileClosing = SettingsLines(dir.Path());
            e.Skip();
        });
        const wxRect rect = palette->GetRect();
        palette->Close(k.force);
        ASSERT_TRUE(WaitFor([&] { return !palette && NoteBoard::Notes().IsEmpty(); }));

        const wxArrayString lines = SettingsLines(dir.Path());
        EXPECT_EQ(linesWhileClosing, lines);
        const wxString expected[] = {wxString::Format("CtrlPanelX=%d", rect.x),
                                     wxString::Format("CtrlPanelY=%d", rect.y),
                                     wxString::Format("CtrlPanelW=%d", rect.width),
                                     wxString::Format("CtrlPanelH=%d", rect.height),
                                     wxString::Format("CtrlPanelShow=%d", k.hiddenFirst ? 0 : 1),
                                     "TagCount=2"};
        int previous = -1;
        for (const wxString& line : expected) {
            const int at = lines.Index(line);
            EXPECT_GT(at, previous) << line;
            previous = at;
        }
        EXPECT_NE(lines.Index("Tag1.parent=0"), wxNOT_FOUND);
    }
}

// Stored hidden and shown later from the tray, or hidden and shown again: the
// palette comes up where it was, and that is what it reports.
TEST(PalettePlace, ShownLateOrAgainItComesUpWhereItWas)
{
    wxWeakRef<MyFrame> frame(new MyFrame(Labels::PaletteTitle(), wxPoint(50, 50), wxDefaultSize));
    // As the start applies the settings: place, then size.
    frame->Move(600, 300);
    frame->SetSize(wxDefaultCoord, wxDefaultCoord, 300, 400, wxSIZE_USE_EXISTING);
    wxtest::PumpFor(200);
    for (int round = 0; round < 2; ++round) {
        frame->Show(true);
        ASSERT_TRUE(WaitFor([&] { return frame->IsShownOnScreen(); }));
        // The window manager frames it and reports where it put it.
        wxtest::PumpFor(2000);
        EXPECT_EQ(frame->GetPosition(), wxPoint(600, 300)) << "round " << round;
        EXPECT_GE(RealPosition(frame).x, 600) << "round " << round;
        EXPECT_GE(RealPosition(frame).y, 300) << "round " << round;
        frame->Show(false);
        wxtest::PumpFor(200);
    }
    frame->Destroy();
    Pump();
}

class NoTrayIcon : public wxExpectDismissableModal<wxGenericMessageDialog>
{
public:
    NoTrayIcon() : wxExpectDismissableModal<wxGenericMessageDialog>(wxID_OK) {}

protected:
    int OnInvoked(wxGenericMessageDialog* dlg) const override
    {
        EXPECT_EQ(dlg->GetMessage(), wxString("Could not set icon."));
        return wxExpectDismissableModal<wxGenericMessageDialog>::OnInvoked(dlg);
    }
};

TEST_F(PaletteTest, WithoutATrayThePaletteShowsAndItsCloseBoxEnds)
{
    if (wxTaskBarIcon::IsAvailable())
        GTEST_SKIP() << "this display has a tray";
    palette->Show(false);
    MyTaskBarIcon icon;
    wxTEST_DIALOG(EXPECT_FALSE(icon.Install()), NoTrayIcon());
    EXPECT_TRUE(palette->IsShown());
    EXPECT_TRUE(palette->CloseBoxEnds());
}

} // namespace

// A deleted note goes to the trash with the notes it held, and the palette's
// trash brings it back, by the keyboard and by the mouse: at its place, with
// its text, its nesting and the notes it held, in the tree and on disk.
TEST_F(PaletteTest, ADeletedNoteComesBackFromTheTrashWithTheNotesItHeld)
{
    wxtest::TempWorkDir dir;
    // An empty store: an empty trash.
    ASSERT_TRUE(NoteBoard::LoadTags(LoadedStore()));
    Settle();
    Tag* outer = Note("outer", wxPoint(700, 100));
    Tag* inner = Note("inner", wxPoint(1200, 100));
    Tag* single = Note("single", wxPoint(1200, 600));
    Note("bystander", wxPoint(700, 700));
    outer->SetOpen(true);
    outer->SetNoteSize(wxSize(400, 400));
    inner->MoveTo(Tag::WindowToScreen(outer->GetClipPanel(), wxPoint(0, 0)));
    ASSERT_TRUE(outer->Takein(inner, false));
    StoreSaver::Start(palette, std::make_unique<NoteStore>(std::string(dir.Path().fn_str())));
    Settle();
    const wxRect outerPlace = outer->GetNoteScreenRect();
    const wxString outerUid = outer->GetUid();
    const auto remove = [&](Tag* tag) {
        wxTEST_DIALOG(
            {
                ForwardNoteCommand(tag, CMD_DELETE_TAG);
                Pump();
            },
            wxtest::ExpectMessageBox(wxID_YES, Labels::DeleteCaption(), Labels::DeleteQuestion(),
                                     wxNO_DEFAULT));
    };
    remove(outer);
    ASSERT_TRUE(WaitFor([] { return NoteBoard::Notes().GetCount() == 2; }));
    remove(single);
    ASSERT_TRUE(WaitFor([] { return NoteBoard::Notes().GetCount() == 1; }));
    Settle();
    EXPECT_EQ(Shape(), "bystander");
    StoreSaver::Get()->SaveNow();
    ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
    const auto onDisk = [&](const std::string& text) {
        std::string all;
        for (const char* name : {"Tag0.txt", "Tag1.txt", "Tag2.txt", "Tag3.txt"})
            all += wxtest::ReadBytes(dir.Path().utf8_string() + "/" + name) + "\n";
        return all.find(text) != std::string::npos;
    };
    const std::string trash = wxtest::ReadBytes(dir.Path().utf8_string() + "/trash.txt");
    EXPECT_NE(trash.find(".text=inner\r\n"), std::string::npos) << trash;
    EXPECT_FALSE(onDisk("outer"));

    // The palette's button opens the box.
    bool opened = false;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* box = dynamic_cast<TrashDialog*>(w); box && box->IsModal()) {
                opened = true;
                box->EndModal(wxID_CANCEL);
            }
    });
    look.Start(50);
    Click(CentreOf(palette->GetTrashButton()));
    EXPECT_TRUE(WaitFor([&] { return opened; }));
    look.Stop();
    Pump();

    auto* box = new TrashDialog(palette);
    box->Show();
    // Asked to be active, as a box the user opens is.
    box->Raise();
    ASSERT_TRUE(WaitFor([&] { return box->IsActive() && box->GetList()->HasFocus(); }));
    ASSERT_EQ(box->GetList()->GetCount(), 2u);
    EXPECT_TRUE(box->GetList()->GetString(0).StartsWith(L"single（"))
        << box->GetList()->GetString(0);
    EXPECT_TRUE(box->GetList()->GetString(1).StartsWith(L"outer（ほか 1 枚を含む、"));

    // The keyboard: the second line, and Return.
    wxUIActionSimulator keys;
    keys.Char(WXK_DOWN);
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(WaitFor([] { return NoteBoard::Notes().GetCount() == 3; }))
        << NoteBoard::Notes().GetCount() << " selection " << box->GetList()->GetSelection()
        << " focus " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : "none");
    Settle();
    Tag* back = nullptr;
    for (Tag* tag : NoteBoard::Notes())
        if (tag->GetUid() == outerUid)
            back = tag;
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetText(), "outer");
    EXPECT_EQ(back->GetNoteScreenRect(), outerPlace);
    ASSERT_EQ(back->GetHeldNotes().size(), 1u);
    EXPECT_EQ(back->GetHeldNotes()[0]->GetText(), "inner");
    EXPECT_EQ(Shape(), "bystander outer[inner]");
    EXPECT_EQ(box->GetList()->GetCount(), 1u);

    // The mouse: a double click on the line left.
    wxRect line = box->GetList()->GetScreenRect();
    wxUIActionSimulator mouse;
    mouse.MouseMove(line.GetPosition() + wxPoint(40, 10));
    mouse.MouseDblClick();
    ASSERT_TRUE(WaitFor([] { return NoteBoard::Notes().GetCount() == 4; }));
    EXPECT_EQ(box->GetList()->GetString(0), Labels::TrashEmpty());
    EXPECT_FALSE(box->GetRestoreButton()->IsEnabled());
    box->Destroy();

    StoreSaver::Get()->SaveNow();
    ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
    EXPECT_TRUE(onDisk("outer") && onDisk("inner") && onDisk("single"));
    EXPECT_EQ(wxtest::ReadBytes(dir.Path().utf8_string() + "/trash.txt"), "TagCount=0\r\n");
}
