// The note at work: folding, hiding, flashing, the context menu and deletion.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TagClipPanel.h"
#include "note/window/TagContextMenu.h"
#include "note/window/TagTextCtrl.h"
#include "note/window/TitleStrip.h"
#include "tests/NoteFixture.h"
#include "ui/Labels.h"
#include "ui/ids.h"

using wxtest::Pump;
using wxtest::StripIsFlashing;
using wxtest::WaitFor;

namespace {

// The tests below drive notes made by ShownNote with simulated mouse input or direct calls, then
// wait for the result, because clicks, flashes and destruction take effect while events are
// processed.
class NoteAtWork : public NoteTest
{
protected:
    // The text part fills the upper pane from top to bottom, so its height stands for the pane's.
    // It is read afresh on each call and follows the sash.
    static int UpperPaneHeight(Tag* tag) { return tag->GetPartRect(Tag::Part::Text).height; }
};

// Checks the deletion question and answers it.
wxtest::ExpectMessageBox DeleteQuestion(int answer)
{
    // With wxNO_DEFAULT in the expected style, the No button is the preselected one, so a stray
    // Enter does not delete a note.
    return wxtest::ExpectMessageBox(answer, Labels::DeleteCaption(), Labels::DeleteQuestion(),
                                    wxNO_DEFAULT);
}

} // namespace

TEST_F(NoteAtWork, FoldButtonGrowsAndShrinksTheNoteByTheAreaHeight)
{
    Tag* tag = ShownNote(wxPoint(300, 200));
    const wxSize closed = tag->GetSize();
    const int upper = UpperPaneHeight(tag);
    const int clip = tag->GetClipHeight();
    // One point serves both clicks: the note grows downwards from a fixed top left corner, so the
    // button is still there once the note is open.
    const wxPoint fold = CentreOf(tag, Tag::Part::Fold);

    Click(fold);
    ASSERT_TRUE(WaitFor([&] { return tag->IsOpen(); }));
    EXPECT_EQ(tag->GetSize(), wxSize(closed.x, closed.y + clip));
    EXPECT_EQ(tag->GetScreenPosition(), wxPoint(300, 200));
    // The outer size is checked at once, but the pane's height is given time to settle. The area
    // must add its height below the pane rather than take it from the text.
    EXPECT_TRUE(WaitFor([&] { return UpperPaneHeight(tag) == upper; }));
    EXPECT_TRUE(tag->GetClipPanel()->IsShown());

    Click(fold);
    ASSERT_TRUE(WaitFor([&] { return !tag->IsOpen(); }));
    EXPECT_EQ(tag->GetSize(), closed);
    // A folded note still reports the height of its area. Opening it again depends on that
    // remembered value.
    EXPECT_EQ(tag->GetClipHeight(), clip);
    EXPECT_EQ(tag->GetScreenPosition(), wxPoint(300, 200));
    EXPECT_EQ(UpperPaneHeight(tag), upper);
}

TEST_F(NoteAtWork, NewNoteHasARoomyUpperPaneAndAStripToHold)
{
    // A new note is closed with its upper pane as created, 100 px; below the
    // two buttons the strip must leave room to grab the note and to open
    // its menu.
    Tag* tag = ShownNote(wxPoint(300, 200));
    // Neither the sash nor the area counts in the height of a folded note: it is the pane plus the
    // top and bottom borders.
    EXPECT_EQ(UpperPaneHeight(tag), 100);
    EXPECT_EQ(tag->GetSize().y, 100 + 2 * NoteLayout::kBorder);
    EXPECT_GE(tag->GetPartRect(Tag::Part::Strip).height, 20);
}

TEST_F(NoteAtWork, FoldingToTheStateItHasChangesNothing)
{
    Tag* tag = ShownNote(wxPoint(300, 200));
    const wxSize closed = tag->GetSize();
    // The note is folded already. Taking the area's height off without looking at the state would
    // shrink it here, and the second SetOpen(true) below would grow it in the same way.
    tag->SetOpen(false);
    EXPECT_EQ(tag->GetSize(), closed);
    EXPECT_FALSE(tag->IsOpen());

    tag->SetOpen(true);
    const wxSize open = tag->GetSize();
    const int clip = tag->GetClipHeight();
    tag->SetOpen(true);
    EXPECT_EQ(tag->GetSize(), open);
    EXPECT_EQ(tag->GetClipHeight(), clip);
    EXPECT_TRUE(tag->IsOpen());
}

TEST_F(NoteAtWork, SashDragIsRememberedAcrossFolding)
{
    Tag* tag = ShownNote(wxPoint(300, 200));
    tag->SetOpen(true);
    // The sash gets its place when the open note is laid out, so events are handled before its
    // height and centre are read.
    Pump();
    const int clip = tag->GetClipHeight();
    const wxPoint sash = CentreOf(tag, Tag::Part::Sash);

    wxUIActionSimulator sim;
    sim.MouseMove(sash);
    Pump();
    sim.MouseDown();
    Pump();
    // The pointer goes down in eight steps of 5 px, 40 px in all, with events handled after each,
    // so the note sees a drag in progress and not one jump.
    for (int dy = 5; dy <= 40; dy += 5) {
        sim.MouseMove(sash + wxPoint(0, dy));
        Pump();
    }
    sim.MouseUp();
    // The sash shows its place during the drag already; the drag is over
    // once the note lets the mouse go.
    ASSERT_TRUE(
        WaitFor([&] { return !wxWindow::GetCapture() && tag->GetClipHeight() == clip - 40; }));

    // The size is taken after the drag. Folding must now remove the new area height: with an area
    // of 250 px before the drag, 210 px go, and the upper pane keeps the 40 px it gained.
    const wxSize open = tag->GetSize();
    tag->SetOpen(false);
    EXPECT_EQ(tag->GetSize().y, open.y - (clip - 40));
    tag->SetOpen(true);
    EXPECT_EQ(tag->GetSize(), open);
    EXPECT_EQ(tag->GetClipHeight(), clip - 40);
}

TEST_F(NoteAtWork, FoldingANestedNoteKeepsItsScreenPlace)
{
    Tag* outer = ShownNote(wxPoint(100, 100));
    outer->SetOpen(true);
    // The outer note is enlarged so that its area has room for the inner one. This comes before
    // the place is worked out from the area's position.
    outer->SetNoteSize(wxSize(500, 500));
    Tag* inner = ShownNote(wxPoint(700, 100));
    // MoveTo takes screen coordinates while the note is free, so the point inside the area is
    // converted first. Takein then keeps the note at that place on the screen.
    const wxPoint place = Tag::WindowToScreen(outer->GetClipPanel(), wxPoint(15, 25));
    inner->MoveTo(place);
    ASSERT_TRUE(outer->Takein(inner, false));
    const int height = inner->GetSize().y;

    // The inner note is now a child of the area and has no top-level window of its own, so its
    // resizing must leave its position in the parent alone as well.
    inner->SetOpen(true);
    EXPECT_EQ(inner->GetScreenPosition(), place);
    EXPECT_EQ(inner->GetSize().y, height + inner->GetClipHeight());
    inner->SetOpen(false);
    EXPECT_EQ(inner->GetScreenPosition(), place);
    EXPECT_EQ(inner->GetSize().y, height);
}

TEST_F(NoteAtWork, HideButtonHidesTheNoteAndReportsItOnce)
{
    Tag* tag = ShownNote(wxPoint(300, 200));
    // The announcement of a new note is queued. It has to arrive before the recorder is cleared,
    // or it would add to the total checked below.
    Pump();
    recorder->Clear();
    Click(CentreOf(tag, Tag::Part::Hide));
    ASSERT_TRUE(WaitFor([&] { return !tag->IsShown(); }));
    // A second report still in the queue would arrive here and break both counts.
    Pump();
    EXPECT_EQ(recorder->Count(wxEVT_MY_TAG_HIDE, tag), 1);
    EXPECT_EQ(recorder->Records().size(), 1u);
    EXPECT_FALSE(wxGetTopLevelParent(tag)->IsShown());
    // Hiding is not deletion: the note and its holder leave the screen, but the note stays
    // registered.
    EXPECT_TRUE(NoteBoard::Notes().Contains(tag));
}

// What the screen shows: the strip turns the flash colour and comes back to
// the very colour it showed before; the text and the buttons keep theirs.
TEST_F(NoteAtWork, FlashColoursOnlyTheStripAndEnds)
{
    // The pointer away from the note, so that no tooltip covers the strip.
    wxUIActionSimulator().MouseMove(wxPoint(5, 5));
    Tag* tag = ShownNote(wxPoint(300, 200));
    const Tag::Part strip = Tag::Part::Strip, text = Tag::Part::Text, fold = Tag::Part::Fold;
    // Each call reads the pixel from the screen again, so the comparisons see what is drawn and
    // not what the note believes about its state.
    const auto shown = [tag](Tag::Part part) { return wxtest::ScreenPixel(CentreOf(tag, part)); };
    // The note needs time to be drawn, or the colours taken as "before" could be those of whatever
    // was on the screen earlier.
    wxtest::PumpFor(200);
    const wxColour stripBefore = shown(strip);
    const wxColour textBefore = shown(text);
    const wxColour foldBefore = shown(fold);
    ASSERT_TRUE(stripBefore.IsOk());

    tag->Flash();
    EXPECT_FALSE(StripIsFlashing(tag)) << "queued, not at once";
    ASSERT_TRUE(WaitFor([&] { return shown(strip) == TitleStrip::FlashColour(); }));
    EXPECT_EQ(shown(text), textBefore);
    EXPECT_EQ(shown(fold), foldBefore);
    // The end of the flash is awaited in two steps: first the note's state, then the pixel, since
    // repainting can come after the change of state.
    ASSERT_TRUE(WaitFor([&] { return !StripIsFlashing(tag); }));
    EXPECT_TRUE(WaitFor([&] { return shown(strip) == stripBefore; }))
        << shown(strip).GetAsString(wxC2S_HTML_SYNTAX) << " after the flash, "
        << stripBefore.GetAsString(wxC2S_HTML_SYNTAX) << " before";
}

TEST_F(NoteAtWork, EveryFlashEndsEvenWhenBothTimersAreBusy)
{
    // Three notes flash at once, and one of them twice: more flashes than
    // there are timers.
    Tag* notes[] = {ShownNote(wxPoint(100, 100)), ShownNote(wxPoint(100, 300)),
                    ShownNote(wxPoint(100, 500))};
    // No events are handled between these calls, so all four requests are waiting before the first
    // flash starts.
    for (Tag* tag : notes)
        tag->Flash();
    notes[1]->Flash();
    ASSERT_TRUE(WaitFor([&] {
        return StripIsFlashing(notes[0]) && StripIsFlashing(notes[1]) && StripIsFlashing(notes[2]);
    }));
    EXPECT_TRUE(WaitFor(
        [&] {
            return !StripIsFlashing(notes[0]) && !StripIsFlashing(notes[1]) &&
                   !StripIsFlashing(notes[2]);
        },
        3000));
    // The timers are free again: the next flash ends too.
    notes[2]->Flash();
    // The start must be seen first. Flash only queues its request, so a wait for the end alone
    // would succeed at once, before anything had flashed.
    ASSERT_TRUE(WaitFor([&] { return StripIsFlashing(notes[2]); }));
    EXPECT_TRUE(WaitFor([&] { return !StripIsFlashing(notes[2]); }, 3000));
}

TEST_F(NoteAtWork, DeletingAFlashingNoteLeavesTheOtherFlashesRunning)
{
    Tag* doomed = ShownNote(wxPoint(100, 100));
    Tag* inner = ShownNote(wxPoint(600, 100));
    Tag* other = ShownNote(wxPoint(100, 400));
    doomed->SetOpen(true);
    inner->MoveTo(Tag::WindowToScreen(doomed->GetClipPanel(), wxPoint(0, 0)));
    // With one note nested in the other, a single Close destroys two notes whose flashes have been
    // requested, and the count falls from three to one.
    ASSERT_TRUE(doomed->Takein(inner, false));
    for (Tag* tag : {doomed, inner, other})
        tag->Flash();
    ASSERT_TRUE(WaitFor([&] { return StripIsFlashing(other); }));
    doomed->Close(true);
    ASSERT_TRUE(WaitFor([&] { return NoteBoard::Notes().GetCount() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return !StripIsFlashing(other); }, 3000));
    // Twice the length of a flash passes with events handled, so a timer started for one of the
    // destroyed notes would fire while this test is still running.
    wxtest::PumpFor(2 * Tag::kFlashMs);
}

TEST_F(NoteAtWork, ContextMenuShowsTheStayOnTopState)
{
    Tag* tag = ShownNote(wxPoint(300, 200));
    for (bool onTop : {false, true}) {
        // The state is set before the menu is built, and each round builds a new menu, so the
        // check mark is tested for both values.
        tag->StayOnTop(onTop);
        TagContextMenu menu(tag);
        ASSERT_EQ(menu.GetMenuItemCount(), 2u);
        EXPECT_EQ(menu.FindItemByPosition(0)->GetId(), CMD_STAY_ON_TOP);
        EXPECT_TRUE(menu.FindItemByPosition(0)->IsCheckable());
        EXPECT_EQ(menu.FindItemByPosition(0)->GetItemLabel(), wxString(Labels::MenuStayOnTop()));
        EXPECT_EQ(menu.FindItemByPosition(1)->GetId(), CMD_DELETE_TAG);
        EXPECT_EQ(menu.FindItemByPosition(1)->GetItemLabel(), wxString(Labels::MenuDelete()));
        EXPECT_EQ(menu.IsChecked(CMD_STAY_ON_TOP), onTop);
    }
}

TEST_F(NoteAtWork, RightClickOnTheStripOpensTheMenuAndItsCommandReachesTheNote)
{
    Tag* tag = ShownNote(wxPoint(300, 200));
    // The command is recognised by stay-on-top going from off to on. Were it on already, the last
    // wait would pass without any command.
    ASSERT_FALSE(tag->IsStayOnTop());
    // The chooser must exist before the click, because an open popup menu runs its own event loop
    // and something has to pick an item from there.
    wxtest::MenuChooser chooser(1, tag);
    Click(CentreOf(tag, Tag::Part::Strip), wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(WaitFor([&] { return chooser.Opened(); }));
    EXPECT_TRUE(WaitFor([&] { return tag->IsStayOnTop(); }));
}

TEST_F(NoteAtWork, DeletionAnsweredNoKeepsEverything)
{
    Tag* outer = ShownNote(wxPoint(100, 100));
    Tag* inner = ShownNote(wxPoint(600, 100));
    outer->SetOpen(true);
    inner->MoveTo(Tag::WindowToScreen(outer->GetClipPanel(), wxPoint(0, 0)));
    ASSERT_TRUE(outer->Takein(inner, false));
    // The expected answer holds for this block alone, so events are pumped inside it, while the
    // question can still be answered.
    wxTEST_DIALOG(
        {
            ForwardNoteCommand(outer, CMD_DELETE_TAG);
            Pump();
        },
        DeleteQuestion(wxID_NO));
    // Destruction is deferred, so a deletion started by mistake would show only after more events
    // have been handled.
    wxtest::PumpFor(50);
    EXPECT_TRUE(NoteBoard::Notes().Contains(outer));
    EXPECT_TRUE(NoteBoard::Notes().Contains(inner));
    EXPECT_TRUE(outer->IsShown());
}

TEST_F(NoteAtWork, DeletionAnsweredYesTakesEveryNestedNote)
{
    Tag* outer = ShownNote(wxPoint(100, 100));
    Tag* middle = ShownNote(wxPoint(600, 100));
    Tag* inner = ShownNote(wxPoint(600, 400));
    Tag* bystander = ShownNote(wxPoint(1000, 100));
    outer->SetOpen(true);
    outer->SetNoteSize(wxSize(500, 500));
    middle->SetOpen(true);
    middle->MoveTo(Tag::WindowToScreen(outer->GetClipPanel(), wxPoint(0, 0)));
    ASSERT_TRUE(outer->Takein(middle, false));
    // The middle note is already nested, so its area's place on the screen is read only now, after
    // it has moved and been taken in.
    inner->MoveTo(Tag::WindowToScreen(middle->GetClipPanel(), wxPoint(0, 0)));
    ASSERT_TRUE(middle->Takein(inner, false));
    wxTEST_DIALOG(
        {
            ForwardNoteCommand(outer, CMD_DELETE_TAG);
            Pump();
        },
        DeleteQuestion(wxID_YES));
    // One question covers the whole tree: four notes become one, though the innermost is two
    // levels below the note that got the command.
    ASSERT_TRUE(WaitFor([&] { return NoteBoard::Notes().GetCount() == 1; }));
    EXPECT_EQ(wxtest::NoteAt(0), bystander);
}

TEST_F(NoteAtWork, ForcedCloseNeverAsks)
{
    Tag* tag = ShownNote(wxPoint(300, 200));
    // With no expectation set, any question fails the test.
    {
        // The hook catches modal dialogs while it lives, so the events after Close are handled
        // inside its scope.
        wxTestingModalHook hook(__FILE__, __LINE__, __func__);
        tag->Close(true);
        Pump();
        hook.CheckUnmetExpectations();
    }
    EXPECT_TRUE(WaitFor([] { return NoteBoard::Notes().IsEmpty(); }));
}

// At the smallest size a note can have, folded or open, both buttons show
// whole and work, and the strip under them keeps room for its menu.
TEST_F(NoteAtWork, AtTheMinimumSizeTheButtonsAndTheStripsMenuStayUsable)
{
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "folded");
        // Each round makes its own note, with stay-on-top off. The one from the first round is
        // hidden at the end of it, so it does not cover the new one.
        Tag* tag = ShownNote(wxPoint(300, 200));
        tag->SetOpen(open);
        tag->SetNoteSize(wxSize(100, 60));
        Pump();
        ASSERT_EQ(tag->GetSize().x, 100);
        // The height of 60 is required of a folded note only; an open one also has to hold its
        // sash and area.
        if (!open) {
            ASSERT_EQ(tag->GetSize().y, 60);
        }
        // Pulling the sash up as far as it goes cuts nothing either.
        if (open) {
            const wxPoint sash = CentreOf(tag, Tag::Part::Sash);
            Drag(sash, sash - wxPoint(0, 200));
        }
        // The upper pane: between the border and the sash (or the bottom
        // border).
        const wxRect text = tag->GetPartRect(Tag::Part::Text);
        // In the note's own coordinates, this is what can be seen of the upper pane. A part
        // reaching even one pixel outside it would be cut off, and Contains would fail.
        const wxRect seen(NoteLayout::kBorder, NoteLayout::kBorder,
                          tag->GetSize().x - 2 * NoteLayout::kBorder, text.height);
        for (Tag::Part part : {Tag::Part::Fold, Tag::Part::Hide}) {
            const wxRect r = tag->GetPartRect(part);
            EXPECT_TRUE(seen.Contains(r))
                << r.y << "+" << r.height << " in " << seen.y << "+" << seen.height;
            // Lying inside the pane is not enough, since a squeezed button would too; its full
            // height is checked as well.
            EXPECT_EQ(r.height, TitleStrip::ButtonSize());
        }
        const wxRect strip = tag->GetPartRect(Tag::Part::Strip);
        EXPECT_TRUE(seen.Contains(strip));
        // Half the 20 px asked of a new note's strip is enough here, and the right click below
        // shows that the menu still opens from it.
        EXPECT_GE(strip.height, 10);

        wxtest::MenuChooser chooser(1, tag);
        Click(CentreOf(tag, Tag::Part::Strip), wxMOUSE_BTN_RIGHT);
        EXPECT_TRUE(WaitFor([&] { return chooser.Opened(); }));
        EXPECT_TRUE(WaitFor([&] { return tag->IsStayOnTop(); }));
        // Hiding comes last, as a hidden note can take no more clicks.
        Click(CentreOf(tag, Tag::Part::Hide));
        EXPECT_TRUE(WaitFor([&] { return !tag->IsShown(); }));
    }
}
