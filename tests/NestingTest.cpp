// Notes inside notes, and notes moved with the mouse.
#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TagClipPanel.h"
#include "note/window/TagTextCtrl.h"
#include "note/window/TitleStrip.h"
#include "tests/NoteFixture.h"
#include "ui/ids.h"

using wxtest::Pump;
using wxtest::StripIsFlashing;
using wxtest::WaitFor;

namespace {

class Nesting : public NoteTest
{
protected:
    // A shown note with an open take-in area of the given size.
    static Tag* Holder(const wxPoint& pos, const wxSize& size = wxSize(500, 500),
                       wxtest::CalledAt at = wxtest::CalledAt())
    {
        Tag* tag = ShownNote(pos, at);
        tag->SetOpen(true);
        tag->SetNoteSize(size);
        Pump();
        return tag;
    }

    // A shown small note.
    static Tag* Small(const wxPoint& pos, wxtest::CalledAt at = wxtest::CalledAt())
    {
        Tag* tag = ShownNote(pos, at);
        tag->SetNoteSize(wxSize(160, 80));
        Pump();
        return tag;
    }

    static wxRect AreaOnScreen(Tag* tag) { return PartOnScreen(tag, Tag::Part::Area); }

    // Drags `tag` by its strip so that its centre lands on `target`.
    static void DragCentreTo(Tag* tag, const wxPoint& target)
    {
        const wxRect r = tag->GetNoteScreenRect();
        const wxPoint grab = CentreOf(tag, Tag::Part::Strip);
        const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
        Drag(grab, grab + (target - centre));
    }
};

} // namespace

TEST_F(Nesting, DraggingByTheStripOrTheTextMovesByThePointersMovement)
{
    Tag* tag = ShownNote(wxPoint(300, 200));
    struct Case
    {
        const char* what;
        Tag::Part handle;
        wxPoint by;
    } cases[] = {
        {"strip", Tag::Part::Strip, wxPoint(120, 80)},
        {"text", Tag::Part::Text, wxPoint(-70, 45)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxPoint before = tag->GetScreenPosition();
        const wxPoint grab = CentreOf(tag, c.handle);
        Drag(grab, grab + c.by);
        EXPECT_EQ(tag->GetScreenPosition(), before + c.by);
        EXPECT_TRUE(WaitFor([&] { return RealPosition(tag) == before + c.by; }));
        EXPECT_FALSE(tag->HasCapture());
        EXPECT_EQ(tag->GetParent(), nullptr);
    }
    EXPECT_FALSE(tag->IsEditing());
}

// Motions from another client as fast as the X server takes them, while the
// note moves: the toolkit hands such a series on one motion at a time and
// may keep the last one back. The note still comes to where the pointer
// stopped while the button is held.
TEST_F(Nesting, NoteComesToThePointerAfterAQuickSeriesOfMotions)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    const wxPoint by(200, 100);
    wxUIActionSimulator sim;
    for (int drag = 0; drag < 20; ++drag) {
        SCOPED_TRACE(drag);
        const wxPoint before = tag->GetScreenPosition();
        const wxPoint way = drag % 2 == 0 ? by : -by;
        const wxPoint grab = CentreOf(tag, Tag::Part::Strip);
        // Not the second press of a double click, which starts no move.
        wxtest::PumpFor(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC) + 100);
        wxtest::MovePointer(grab);
        sim.MouseDown();
        wxtest::PumpFor(30);
        // One xdotool for all the motions, so that they come as one quick
        // series while the loop runs here.
        wxString motions = "xdotool";
        const int steps = 50;
        for (int i = 1; i <= steps; ++i) {
            const wxPoint at = grab + way * i / steps;
            motions += wxString::Format(" mousemove %d %d", at.x, at.y);
        }
        const long mover = wxExecute(motions, wxEXEC_ASYNC | wxEXEC_NODISABLE);
        ASSERT_GT(mover, 0);
        const bool followed = WaitFor([&] { return RealPosition(tag) == before + way; }, 3000);
        const wxPoint stands = RealPosition(tag);
        sim.MouseUp();
        Pump();
        ASSERT_TRUE(followed) << "the note stands at " << stands.x << "," << stands.y << ", not at "
                              << (before + way).x << "," << (before + way).y;
        EXPECT_EQ(tag->GetScreenPosition(), before + way);
    }
}

TEST_F(Nesting, DropOnAnOpenAreaNestsAtTheDropPlaceAndTheHolderFlashes)
{
    Tag* holder = Holder(wxPoint(100, 100));
    Tag* note = Small(wxPoint(800, 300));
    Pump();
    recorder->Clear();
    const wxRect area = AreaOnScreen(holder);
    // Where the note lands: its centre where the pointer took it.
    const wxPoint target = area.GetPosition() + wxPoint(150, 120);
    const wxPoint dropped = target - note->GetSize() / 2;
    DragCentreTo(note, target);

    ASSERT_EQ(note->GetParent(), holder);
    EXPECT_EQ(wxGetTopLevelParent(note), wxGetTopLevelParent(holder));
    EXPECT_EQ(note->GetScreenPosition(), dropped);
    EXPECT_TRUE(WaitFor([&] { return RealPosition(note) == dropped; }));
    EXPECT_EQ(note->GetLevel(), 1);
    EXPECT_TRUE(wxtest::ComesToShowImage(PartOnScreen(holder, Tag::Part::Fold), "btn_resize_full",
                                         holder->GetContentScaleFactor()));
    EXPECT_TRUE(WaitFor([&] { return StripIsFlashing(holder); }));
    Pump();
    EXPECT_EQ(recorder->Count(wxEVT_MY_TAG_REPARENTED, note), 1);
}

TEST_F(Nesting, DropsThatMustNotNestGoOnSearching)
{
    struct Case
    {
        const char* what;
        bool closeArea, hideHolder, ontoOwnChild;
    } cases[] = {
        {"closed area", true, false, false},
        {"hidden note", false, true, false},
        {"area of a note the dragged note holds", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A second candidate under the drop point, older than the first, so
        // that the search meets it only after it has passed the first.
        Tag* backstop = Holder(wxPoint(1150, 700), wxSize(300, 300));
        const auto underTheDropToo = [&](const wxPoint& at) {
            backstop->MoveTo(backstop->GetNoteScreenRect().GetPosition() + at - wxPoint(15, 15) -
                             AreaOnScreen(backstop).GetPosition());
            Pump();
        };
        Tag* under = Holder(wxPoint(100, 100));
        Tag* dragged = Holder(wxPoint(700, 100), wxSize(400, 600));
        Tag* target = under;
        if (c.ontoOwnChild) {
            // A held note whose open area lies under the dragged note's centre.
            Tag* child = Holder(wxPoint(0, 0), wxSize(380, 300));
            child->MoveTo(AreaOnScreen(dragged).GetPosition() - wxPoint(0, 150));
            ASSERT_TRUE(dragged->Takein(child));
            target = child;
        }
        const wxPoint dropAt = AreaOnScreen(target).GetPosition() + wxPoint(20, 20);
        if (c.closeArea)
            under->SetOpen(false);
        if (c.hideHolder)
            under->Show(false);
        if (c.ontoOwnChild) {
            // The held note moves along, so the dragged note's centre stays
            // over the held note's area wherever it is dropped.
            ASSERT_TRUE(target->IsinClipPanel(dragged->GetNoteScreenRect()));
            const wxRect r = dragged->GetNoteScreenRect();
            underTheDropToo(wxPoint(r.x + r.width / 2 + 50, r.y + r.height / 2 + 30));
            const wxPoint grab = CentreOf(dragged, Tag::Part::Strip);
            Drag(grab, grab + wxPoint(50, 30));
            EXPECT_EQ(target->GetParent(), dragged);
        } else {
            underTheDropToo(dropAt);
            DragCentreTo(dragged, dropAt);
        }
        // Passed by the first candidate, taken by the second.
        EXPECT_EQ(dragged->GetParent(), backstop);
        for (Tag* tag : NoteBoard::Notes())
            tag->Close(true);
        ASSERT_TRUE(WaitFor([] { return NoteBoard::Notes().IsEmpty(); }));
    }
}

TEST_F(Nesting, TheDeeperOfTwoOverlappingAreasWins)
{
    Tag* outer = Holder(wxPoint(100, 100), wxSize(600, 600));
    Tag* inner = Holder(wxPoint(800, 100), wxSize(400, 350));
    const wxRect outerArea = AreaOnScreen(outer);
    inner->MoveTo(outerArea.GetPosition() + wxPoint(10, 10));
    ASSERT_TRUE(outer->Takein(inner));
    Pump();
    Tag* note = Small(wxPoint(1000, 700));
    DragCentreTo(note, AreaOnScreen(inner).GetPosition() + wxPoint(30, 30));
    EXPECT_EQ(note->GetParent(), inner);
    EXPECT_EQ(note->GetLevel(), 2);
}

TEST_F(Nesting, HitTestTakesTheFirstPixelAndMissesOnePast)
{
    Tag* holder = Holder(wxPoint(100, 100));
    const wxRect area = AreaOnScreen(holder);
    // A 10 by 10 rectangle has its centre 5 pixels in.
    auto at = [](int cx, int cy) { return wxRect(cx - 5, cy - 5, 10, 10); };
    struct Case
    {
        int cx, cy;
        bool hit;
    } cases[] = {
        {area.x, area.y, true},
        {area.x - 1, area.y, false},
        {area.x, area.y - 1, false},
        {area.x + area.width - 1, area.y + area.height - 1, true},
        {area.x + area.width, area.y + 5, false},
        {area.x + 5, area.y + area.height, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(holder->IsinClipPanel(at(c.cx, c.cy)), c.hit) << c.cx << "," << c.cy;
    holder->SetOpen(false);
    EXPECT_FALSE(holder->IsinClipPanel(at(area.x + 5, area.y + 5)));
}

// A held note's area takes notes in only where it shows: not where it
// reaches past the edge of the area that holds it.
TEST_F(Nesting, AnAreaTakesInOnlyWhereItShows)
{
    Tag* outer = Holder(wxPoint(100, 100), wxSize(500, 500));
    Tag* inner = Holder(wxPoint(800, 100), wxSize(400, 400));
    const wxRect outerArea = AreaOnScreen(outer);
    inner->MoveTo(outerArea.GetPosition() + wxPoint(200, outerArea.height - 250));
    ASSERT_TRUE(outer->Takein(inner));
    Pump();
    const wxRect innerArea = AreaOnScreen(inner);
    ASSERT_LT(innerArea.y, outerArea.GetBottom());
    ASSERT_GT(innerArea.GetBottom(), outerArea.GetBottom());
    ASSERT_GT(innerArea.GetRight(), outerArea.GetRight());
    auto at = [](int cx, int cy) { return wxRect(cx - 5, cy - 5, 10, 10); };
    struct Case
    {
        int cx, cy;
        bool hit;
    } cases[] = {
        {innerArea.x + 5, innerArea.y + 5, true},
        {innerArea.x + 5, outerArea.GetBottom(), true},
        {innerArea.x + 5, outerArea.GetBottom() + 1, false},
        {outerArea.GetRight(), innerArea.y + 5, true},
        {outerArea.GetRight() + 1, innerArea.y + 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inner->IsinClipPanel(at(c.cx, c.cy)), c.hit) << c.cx << "," << c.cy;
    // Dropped there, a note stays free.
    Tag* note = Small(wxPoint(1000, 700));
    DragCentreTo(note, wxPoint(innerArea.x + 20, outerArea.GetBottom() + 20));
    EXPECT_TRUE(note->IsFree());
}

TEST_F(Nesting, PressingANestedNoteReleasesItAndAStillClickGivesItBack)
{
    Tag* holder = Holder(wxPoint(100, 100));
    Tag* note = Small(wxPoint(800, 300));
    note->MoveTo(AreaOnScreen(holder).GetPosition() + wxPoint(40, 40));
    ASSERT_TRUE(holder->Takein(note));
    const wxPoint place = note->GetScreenPosition();
    Pump();
    recorder->Clear();

    Click(CentreOf(note, Tag::Part::Strip));
    EXPECT_TRUE(WaitFor([&] { return note->GetParent() == holder; }));
    EXPECT_EQ(note->GetScreenPosition(), place);
    Pump();
    EXPECT_EQ(recorder->Count(wxEVT_MY_TAG_REPARENTED, note), 2);

    // Dragged out of the area, it stays free where it was dropped. (Not at
    // once: a press there so soon after the click is a double click, which
    // starts no drag.)
    wxtest::PumpFor(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC) + 100);
    const wxPoint grab = CentreOf(note, Tag::Part::Strip);
    Drag(grab, grab + wxPoint(700, 0));
    EXPECT_EQ(note->GetParent(), nullptr);
    EXPECT_EQ(note->GetScreenPosition(), place + wxPoint(700, 0));
    EXPECT_TRUE(wxtest::ComesToShowImage(PartOnScreen(holder, Tag::Part::Fold), "btn_resize",
                                         holder->GetContentScaleFactor()));
}

TEST_F(Nesting, TakeInKeepsTheScreenPlaceAndPushesInFromTheLeftAndTop)
{
    Tag* holder = Holder(wxPoint(200, 150));
    const wxRect area = AreaOnScreen(holder);
    struct Case
    {
        const char* what;
        wxPoint offset;   // from the area's origin
        wxPoint expected; // from the area's origin
    } cases[] = {
        {"inside", wxPoint(30, 40), wxPoint(30, 40)},
        {"sticking out left", wxPoint(-50, 40), wxPoint(0, 40)},
        {"sticking out above", wxPoint(30, -20), wxPoint(30, 0)},
        {"sticking out right and below", wxPoint(area.width - 40, area.height - 30),
         wxPoint(area.width - 40, area.height - 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tag* note = Small(wxPoint(900, 100));
        note->MoveTo(area.GetPosition() + c.offset);
        ASSERT_TRUE(holder->Takein(note));
        EXPECT_EQ(note->GetScreenPosition(), area.GetPosition() + c.expected);
        // The area can scroll to every note it holds.
        const wxSize virt = holder->GetClipPanel()->GetVirtualSize();
        EXPECT_GE(virt.x, c.expected.x + note->GetSize().x - 1);
        EXPECT_GE(virt.y, c.expected.y + note->GetSize().y - 1);
        note->Close(true);
        ASSERT_TRUE(WaitFor([&] { return !NoteBoard::Notes().Contains(note); }));
    }
}

TEST_F(Nesting, TakeInIntoAScrolledAreaLandsWhereDropped)
{
    Tag* holder = Holder(wxPoint(200, 150));
    const wxRect area = AreaOnScreen(holder);
    // A note far down makes the area scrollable; scroll it by 100 pixels.
    Tag* far = Small(wxPoint(900, 100));
    far->MoveTo(area.GetPosition() + wxPoint(10, area.height + 300));
    ASSERT_TRUE(holder->Takein(far));
    holder->GetClipPanel()->Scroll(0, 100);
    Pump();
    int viewX = 0, viewY = 0;
    holder->GetClipPanel()->GetViewStart(&viewX, &viewY);
    ASSERT_EQ(viewY, 100);

    Tag* note = Small(wxPoint(900, 400));
    const wxPoint dropAt = area.GetPosition() + wxPoint(50, 60);
    note->MoveTo(dropAt);
    ASSERT_TRUE(holder->Takein(note));
    EXPECT_EQ(note->GetScreenPosition(), dropAt);
    EXPECT_TRUE(WaitFor([&] { return RealPosition(note) == dropAt; }));
    // Scrolled back, the note sits 100 pixels further down.
    holder->GetClipPanel()->Scroll(0, 0);
    Pump();
    EXPECT_TRUE(WaitFor([&] { return RealPosition(note) == dropAt + wxPoint(0, 100); }));
}

// The area scrolls over exactly what it holds, whatever a held note does:
// grow (unfolding, a resize), shrink (folding), move or go.
TEST_F(Nesting, TheAreaScrollsOverWhatItHoldsAfterEveryChangeOfAHeldNote)
{
    Tag* holder = Holder(wxPoint(200, 150));
    TagClipPanel* area = holder->GetClipPanel();
    const wxSize client = area->GetClientSize();
    Tag* held = Small(wxPoint(900, 100));
    held->MoveTo(AreaOnScreen(holder).GetPosition() + wxPoint(20, client.y - 100));
    ASSERT_TRUE(holder->Takein(held));
    Pump();
    // Where the held note ends inside the area, unscrolled.
    const auto heldEnd = [&] {
        const wxRect r = held->GetNoteScreenRect();
        return Tag::ScreenToWindow(area, r.GetBottomRight() + wxPoint(1, 1));
    };
    // Scroll bars that come and go change the visible size.
    const auto expected = [&] {
        const wxPoint end = heldEnd();
        const wxSize seen = area->GetClientSize();
        return wxSize(std::max(seen.x, end.x), std::max(seen.y, end.y));
    };
    constexpr int kScrollBarRoom = 8;
    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool sticksOut;
    };
    const Step steps[] = {
        {"unfolded", [&] { held->SetOpen(true); }, true},
        {"folded", [&] { held->SetOpen(false); }, false},
        {"resized", [&] { held->SetNoteSize(wxSize(client.x + 150, 300)); }, true},
        {"moved up", [&] { held->MoveTo(AreaOnScreen(holder).GetPosition()); }, true},
        {"made small", [&] { held->SetNoteSize(wxSize(160, 80)); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Until scroll bars have come or gone.
        wxtest::PumpFor(150);
        ASSERT_TRUE(WaitFor([&] { return area->GetVirtualSize() == expected(); }))
            << area->GetVirtualSize().x << "x" << area->GetVirtualSize().y << " instead of "
            << expected().x << "x" << expected().y;
        EXPECT_EQ(area->GetVirtualSize() != area->GetClientSize(), step.sticksOut);
        // What sticks out can be scrolled to, and hardly further: the toolkit
        // may leave the room of a scroll bar that came or went.
        const wxSize want = expected();
        area->Scroll(10000, 10000);
        Pump();
        int x = 0, y = 0;
        area->GetViewStart(&x, &y);
        const wxSize reach = wxSize(x, y) + area->GetClientSize();
        EXPECT_GE(reach.x, want.x);
        EXPECT_GE(reach.y, want.y);
        EXPECT_LE(reach.x, want.x + kScrollBarRoom);
        EXPECT_LE(reach.y, want.y + kScrollBarRoom);
        area->Scroll(0, 0);
        Pump();
    }
    // Deleted while it sticks out, the held note no longer counts: the
    // area scrolls over nothing and its holder's fold button shows it empty.
    held->SetNoteSize(wxSize(client.x + 150, 300));
    ASSERT_TRUE(WaitFor([&] { return area->GetVirtualSize() == expected(); }));
    ASSERT_NE(area->GetVirtualSize(), area->GetClientSize());
    held->Close(true);
    EXPECT_TRUE(WaitFor([&] { return !NoteBoard::Notes().Contains(held); }));
    EXPECT_EQ(area->GetVirtualSize(), area->GetClientSize());
    EXPECT_TRUE(wxtest::ComesToShowImage(PartOnScreen(holder, Tag::Part::Fold), "btn_resize",
                                         holder->GetContentScaleFactor()));
}

// One notch of the wheel over the area's own surface scrolls it by about a
// line of text.
TEST_F(Nesting, AWheelNotchScrollsTheAreaByAboutALine)
{
    Tag* holder = Holder(wxPoint(200, 150));
    TagClipPanel* area = holder->GetClipPanel();
    const wxRect onScreen = AreaOnScreen(holder);
    Tag* far = Small(wxPoint(900, 100));
    far->MoveTo(onScreen.GetPosition() + wxPoint(200, onScreen.height + 400));
    ASSERT_TRUE(holder->Takein(far));
    Pump();
    wxUIActionSimulator sim;
    sim.MouseMove(onScreen.GetPosition() + wxPoint(40, 40));
    Pump();
    ASSERT_TRUE(wxtest::TurnWheelDown(2)) << "needs xdotool";
    const int line = holder->GetLineHeight();
    int x = 0, y = 0;
    // The two notches may come one by one.
    WaitFor([&] {
        area->GetViewStart(&x, &y);
        return y >= 2 * line - 2;
    });
    Pump();
    area->GetViewStart(&x, &y);
    EXPECT_NEAR(y, 2 * line, 2) << "a line is " << line << " px";
    EXPECT_EQ(x, 0);
}

TEST_F(Nesting, LevelsFollowTakeInsAndTheSubtreeMovesAsOne)
{
    Tag* a = Holder(wxPoint(100, 100), wxSize(600, 600));
    Tag* b = Small(wxPoint(800, 100));
    Tag* c = Small(wxPoint(800, 300));
    Tag* d = Holder(wxPoint(100, 100), wxSize(900, 900));
    b->MoveTo(AreaOnScreen(a).GetPosition() + wxPoint(10, 10));
    c->MoveTo(AreaOnScreen(a).GetPosition() + wxPoint(200, 10));
    ASSERT_TRUE(a->Takein(b));
    ASSERT_TRUE(a->Takein(c));
    EXPECT_EQ(b->GetLevel(), 1);
    EXPECT_EQ(c->GetLevel(), 1);

    a->MoveTo(AreaOnScreen(d).GetPosition() + wxPoint(5, 5));
    ASSERT_TRUE(d->Takein(a));
    EXPECT_EQ(a->GetLevel(), 1);
    EXPECT_EQ(b->GetLevel(), 2);
    EXPECT_EQ(c->GetLevel(), 2);

    // A note cannot take in itself or a note above it; the refusal is
    // traced all the same.
    {
        wxtest::LogCapture log;
        EXPECT_FALSE(b->Takein(b));
        EXPECT_FALSE(b->Takein(a));
        EXPECT_FALSE(b->Takein(d));
        wxLog::FlushActive();
        const std::vector<wxString> expected = {
            wxString('-', 53),
            wxString::Format("Tag(%d)::Takein(%d) ", b->GetNoteId(), b->GetNoteId()),
            wxString('-', 53),
            wxString::Format("Tag(%d)::Takein(%d) ", b->GetNoteId(), a->GetNoteId()),
            wxString('-', 53),
            wxString::Format("Tag(%d)::Takein(%d) ", b->GetNoteId(), d->GetNoteId())};
        EXPECT_EQ(log.Lines(), expected);
    }

    // The subtree of four moves with its top note.
    const wxPoint before[] = {a->GetScreenPosition(), b->GetScreenPosition(),
                              c->GetScreenPosition()};
    const wxPoint delta = wxPoint(160, 130) - d->GetScreenPosition();
    d->MoveTo(wxPoint(160, 130));
    EXPECT_EQ(a->GetScreenPosition(), before[0] + delta);
    EXPECT_EQ(b->GetScreenPosition(), before[1] + delta);
    EXPECT_EQ(c->GetScreenPosition(), before[2] + delta);
    EXPECT_TRUE(WaitFor([&] { return RealPosition(c) == before[2] + delta; }));
}

TEST_F(Nesting, DeepChainsAndCrowdedAreasSurviveDragFoldAndDelete)
{
    // Fifty notes, each in the next.
    std::vector<Tag*> chain;
    for (int i = 0; i < 50; ++i) {
        Tag* tag = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
        tag->MoveTo(wxPoint(100 + i, 100 + i));
        tag->Show(true);
        tag->SetOpen(true);
        if (!chain.empty()) {
            ASSERT_TRUE(tag->Takein(chain.back()));
        }
        chain.push_back(tag);
    }
    EXPECT_EQ(chain.front()->GetLevel(), 49);
    // Three hundred notes in one holder.
    Tag* crowded = Holder(wxPoint(700, 100), wxSize(600, 600));
    const wxPoint origin = AreaOnScreen(crowded).GetPosition();
    for (int i = 0; i < 300; ++i) {
        auto* tag = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
        tag->MoveTo(origin + wxPoint((i % 20) * 25, (i / 20) * 25));
        tag->Show(true);
        ASSERT_TRUE(crowded->Takein(tag));
    }
    Pump();
    // A drag moves a holder with everything in it, however deep.
    const auto place = [](Tag* tag) { return tag->GetNoteScreenRect().GetPosition(); };
    const wxPoint outerBefore = place(chain.back()), innerBefore = place(chain.front());
    const wxPoint grab = CentreOf(chain.back(), Tag::Part::Strip);
    Drag(grab, grab + wxPoint(40, 40));
    EXPECT_TRUE(WaitFor([&] { return place(chain.back()) == outerBefore + wxPoint(40, 40); }));
    EXPECT_EQ(place(chain.front()), innerBefore + wxPoint(40, 40));
    EXPECT_EQ(chain.front()->GetLevel(), 49);
    // Folding shrinks the holder by its area; unfolding gives it back, with
    // the chain still inside.
    const wxSize open = chain.back()->GetSize();
    const int clip = chain.back()->GetClipHeight();
    chain.back()->SetOpen(false);
    EXPECT_EQ(chain.back()->GetSize(), wxSize(open.x, open.y - clip));
    EXPECT_EQ(chain[48]->GetParent(), chain.back());
    chain.back()->SetOpen(true);
    EXPECT_EQ(chain.back()->GetSize(), open);
    EXPECT_EQ(chain.front()->GetLevel(), 49);

    Tag* held = crowded->GetHeldNotes().back();
    const wxPoint crowdedBefore = place(crowded), heldBefore = place(held);
    Drag(CentreOf(crowded, Tag::Part::Strip),
         CentreOf(crowded, Tag::Part::Strip) + wxPoint(-30, 50));
    EXPECT_TRUE(WaitFor([&] { return place(crowded) == crowdedBefore + wxPoint(-30, 50); }));
    EXPECT_EQ(place(held), heldBefore + wxPoint(-30, 50));
    EXPECT_EQ(crowded->GetHeldNotes().size(), 300u);
    const wxSize crowdedOpen = crowded->GetSize();
    const int crowdedClip = crowded->GetClipHeight();
    crowded->SetOpen(false);
    EXPECT_EQ(crowded->GetSize(), wxSize(crowdedOpen.x, crowdedOpen.y - crowdedClip));
    chain.back()->Close(true);
    crowded->Close(true);
    EXPECT_TRUE(WaitFor([] { return NoteBoard::Notes().IsEmpty(); }, 30000));
}
