#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/settings.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TagClipPanel.h"
#include "note/window/TagHolder.h"
#include "palette/MyFrame.h"
#include "tests/NoteFixture.h"
#include "ui/Labels.h"
#include "ui/ids.h"

using wxtest::Pump;
using wxtest::WaitFor;

namespace {

class NoteWindow : public NoteTest
{
protected:
    // For a free note this is its own holder; for a nested one it is the holder of the outermost
    // note around it. Comparing two results therefore tells whether notes share a window.
    static wxWindow* TopLevelOf(wxWindow* win) { return wxGetTopLevelParent(win); }
};

// How far apart two colours are to the eye, from 1 (the same) to 21 (black
// on white), as the Web's accessibility guidelines measure contrast.
double Luminance(const wxColour& c)
{
    auto channel = [](unsigned char v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.Red()) + 0.7152 * channel(c.Green()) + 0.0722 * channel(c.Blue());
}

double Contrast(const wxColour& a, const wxColour& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What the X server shows of `area` most unlike `paper`: the middle of the
// strokes of a text drawn there.
wxColour Inkiest(const wxRect& area, const wxColour& paper)
{
    const wxImage shot = wxtest::ScreenImage(area);
    wxColour inkiest = paper;
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x) {
            const wxColour c(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
            if (Contrast(c, paper) > Contrast(inkiest, paper))
                inkiest = c;
        }
    return inkiest;
}

} // namespace

// In the desktop's theme, light or dark (the tests run once more with
// GTK_THEME=Adwaita:dark): the take-in area is a shade apart from the note's
// paper and as dark or as light as the theme, and an address stands out
// from the paper in the theme's colour for links, drawn and while edited.
TEST_F(NoteWindow, AreaAndAddressesFollowTheTheme)
{
    const bool dark = wxSystemSettings::GetAppearance().IsDark();
    const wxColour paper = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    ASSERT_EQ(Luminance(paper) < 0.5, dark);
    Tag* tag = ShownNote(wxPoint(300, 200));
    // The caret goes to the last line, away from the address.
    tag->SetText("https://example.com/\n\n\n\n");
    tag->SetOpen(true);
    const wxRect area = PartOnScreen(tag, Tag::Part::Area);
    ASSERT_FALSE(area.IsEmpty());
    wxtest::PumpFor(300);
    const wxColour areaShown =
        wxtest::ScreenPixel(wxPoint(area.x + area.width / 2, area.y + area.height / 2));
    EXPECT_EQ(Luminance(areaShown) < 0.5, dark) << areaShown.GetAsString().utf8_string();
    EXPECT_GT(Contrast(areaShown, paper), 1.1) << areaShown.GetAsString().utf8_string();

    const wxRect text = PartOnScreen(tag, Tag::Part::Text);
    const wxRect firstLine(text.GetPosition(), wxSize(text.width, tag->GetCharHeight() * 3 / 2));
    const wxColour link = wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT);
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "while edited" : "drawn");
        if (editing) {
            tag->StartEditing(tag->ScreenToClient(text.GetBottomRight()) - wxPoint(2, 2));
            ASSERT_TRUE(WaitFor([&] { return tag->IsEditing(); }));
            wxtest::PumpFor(300);
        }
        const wxColour ink = Inkiest(firstLine, paper);
        EXPECT_GE(Contrast(ink, paper), 3.0) << ink.GetAsString().utf8_string();
        // The theme's link colour, not the text's.
        EXPECT_LT(std::abs(ink.Blue() - link.Blue()) + std::abs(ink.Green() - link.Green()), 40)
            << ink.GetAsString().utf8_string();
    }
}

TEST_F(NoteWindow, NewNoteIsHiddenRegisteredFoldedAndAnnounced)
{
    auto* tag = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
    EXPECT_FALSE(tag->IsShown());
    EXPECT_FALSE(TopLevelOf(tag)->IsShown());
    EXPECT_TRUE(NoteBoard::Notes().Contains(tag));
    EXPECT_EQ(tag->GetLevel(), 0);
    // Tells of the enclosing note, not of the parent window: the holder exists, yet the answer is
    // null.
    EXPECT_EQ(tag->GetParent(), nullptr);
    EXPECT_FALSE(tag->IsOpen());
    EXPECT_EQ(tag->GetSize().x, 400);
    EXPECT_GT(tag->GetClipHeight(), 0);
    // Open, a new note would be 400 px high; it starts folded and so lacks the height of its clip
    // area.
    EXPECT_EQ(tag->GetSize().y, 400 - tag->GetClipHeight());
    // The holder fits the note exactly.
    EXPECT_EQ(TopLevelOf(tag)->GetClientSize(), tag->GetSize());

    EXPECT_EQ(recorder->Count(wxEVT_MY_TAG_ADDED, tag), 0) << "queued, not sent";
    Pump();
    EXPECT_EQ(recorder->Count(wxEVT_MY_TAG_ADDED, tag), 1);
}

TEST_F(NoteWindow, IdsAreNeverReusedAndDeletionKeepsTheOrder)
{
    Tag* a = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
    Tag* b = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
    Tag* c = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
    EXPECT_EQ(b->GetNoteId(), a->GetNoteId() + 1);
    EXPECT_EQ(c->GetNoteId(), a->GetNoteId() + 2);
    // Kept as a number, because the note itself is gone by the time the id is compared.
    const int lastId = c->GetNoteId();

    a->Close(true);
    c->Close(true);
    // Destruction waits until the current event has been handled.
    EXPECT_TRUE(NoteBoard::Notes().Contains(a));
    ASSERT_TRUE(WaitFor([&] { return NoteBoard::Notes().GetCount() == 1; }));
    // From here on a and c point to destroyed notes: the pointers may still be compared with those
    // in the records, but nothing may be called through them.
    EXPECT_EQ(recorder->Count(wxEVT_MY_TAG_DELETED, a), 1);
    EXPECT_EQ(recorder->Count(wxEVT_MY_TAG_DELETED, c), 1);

    // The new note may get the memory of a deleted one and so the same address. Only the id tells
    // the two apart, which is why it must not be reused.
    Tag* d = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
    EXPECT_EQ(d->GetNoteId(), lastId + 1);
    ASSERT_EQ(NoteBoard::Notes().GetCount(), 2u);
    // The note that was in the middle moves up to the front, and the new one is added at the end.
    EXPECT_EQ(wxtest::NoteAt(0), b);
    EXPECT_EQ(wxtest::NoteAt(1), d);
}

TEST_F(NoteWindow, ShowAndStayOnTopActOnTheHolder)
{
    Tag* tag = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
    wxWindow* holder = TopLevelOf(tag);

    EXPECT_TRUE(tag->Show(true));
    EXPECT_TRUE(tag->IsShown());
    EXPECT_TRUE(holder->IsShown());
    // Show() returns whether anything changed, as in wxWidgets at large.
    EXPECT_FALSE(tag->Show(true)) << "already shown";
    EXPECT_TRUE(tag->Show(false));
    EXPECT_FALSE(holder->IsShown());
    EXPECT_TRUE(NoteBoard::Notes().Contains(tag));

    EXPECT_FALSE(tag->IsStayOnTop());
    tag->StayOnTop(true);
    EXPECT_TRUE(tag->IsStayOnTop());
    EXPECT_TRUE(holder->HasFlag(wxSTAY_ON_TOP));
    // Set twice on purpose: a call that toggled the flag would clear it here.
    tag->StayOnTop(true);
    EXPECT_TRUE(holder->HasFlag(wxSTAY_ON_TOP));
    tag->StayOnTop(false);
    EXPECT_FALSE(tag->IsStayOnTop());
    EXPECT_FALSE(holder->HasFlag(wxSTAY_ON_TOP));
}

// A note that the window manager or another program moves is where it was
// put from then on, for the program and in the store; the program's own
// moves stay its own.
TEST_F(NoteWindow, MovedFromOutsideTheNoteIsWhereItWasPut)
{
    Tag* tag = ShownNote(wxPoint(200, 200));
    wxWindow* holder = TopLevelOf(tag);
    ASSERT_TRUE(wxtest::MoveFromOutside(holder, wxPoint(420, 310))) << "needs xdotool";
    ASSERT_TRUE(WaitFor([&] { return RealPosition(holder) == wxPoint(420, 310); }));
    EXPECT_TRUE(WaitFor([&] { return tag->GetScreenPosition() == wxPoint(420, 310); }));
    EXPECT_EQ(wxPoint(tag->StoreRecord().x, tag->StoreRecord().y), wxPoint(420, 310));

    // Moved by the program through several places in a row, it ends where
    // the program put it last, not at a place on the way.
    for (int i = 1; i <= 5; ++i)
        tag->MoveTo(wxPoint(420 + 30 * i, 310 + 20 * i));
    ASSERT_TRUE(WaitFor([&] { return RealPosition(holder) == wxPoint(570, 410); }));
    Pump();
    EXPECT_EQ(tag->GetScreenPosition(), wxPoint(570, 410));
}

// At a start the holders of the shown notes map a slice at a time, each
// slice once the one before it is drawn; a note hidden or deleted while it
// waits never maps, every other one comes up, and once all have, a note
// shown maps at once.
TEST_F(NoteWindow, ShownAtAStartTheHoldersMapASliceAtATime)
{
    // A failure before the slices are mapped must not leave the next tests'
    // notes waiting.
    struct Slices
    {
        Slices() { TagHolder::WaitForSlices(); }
        ~Slices() { TagHolder::MapWaiting(); }
    } slices;
    std::vector<Tag*> notes;
    for (int i = 0; i < 120; ++i) {
        auto* tag =
            new Tag(nullptr, wxEmptyString, wxPoint(40 + (i % 30) * 20, 40 + (i / 30) * 20));
        tag->Show(true);
        notes.push_back(tag);
    }
    EXPECT_EQ(TagHolder::Waiting(), 120u);
    EXPECT_TRUE(notes[0]->IsShown()) << "the note is shown, only its holder waits";
    EXPECT_FALSE(TopLevelOf(notes[0])->IsShown());
    notes[5]->Show(false);
    notes[7]->Close(true);
    notes[7] = nullptr;
    ASSERT_TRUE(WaitFor([&] { return NoteBoard::Notes().GetCount() == 119; }));
    EXPECT_EQ(TagHolder::Waiting(), 118u);

    TagHolder::MapWaiting();
    const auto mapped = [&] {
        return std::count_if(notes.begin(), notes.end(),
                             [&](Tag* tag) { return tag && TopLevelOf(tag)->IsShown(); });
    };
    EXPECT_EQ(mapped(), 50) << "the first slice";
    ASSERT_TRUE(WaitFor([] { return TagHolder::Waiting() == 0; }, 20000));
    EXPECT_EQ(mapped(), 118);
    EXPECT_FALSE(TopLevelOf(notes[5])->IsShown());

    Tag* late = new Tag(nullptr, wxEmptyString, wxPoint(700, 500));
    late->Show(true);
    EXPECT_TRUE(TopLevelOf(late)->IsShown());
    EXPECT_EQ(TagHolder::Waiting(), 0u);
}

TEST_F(NoteWindow, FreeNoteHasNoTitleBarAndStandsWhereItWasMoved)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    EXPECT_EQ(tag->GetScreenPosition(), wxPoint(200, 150));

    // The window manager frames the holder without any decoration.
    EXPECT_EQ(wxtest::XProperty(TopLevelOf(tag), "_NET_FRAME_EXTENTS"),
              "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0");

    tag->MoveTo(wxPoint(260, 310));
    // The window manager moves the holder in its own time, so the real position is awaited. The
    // note's own position, checked next, has to agree with it.
    EXPECT_TRUE(WaitFor([&] { return RealPosition(tag) == wxPoint(260, 310); }));
    EXPECT_EQ(tag->GetScreenPosition(), wxPoint(260, 310));
}

TEST_F(NoteWindow, BorderDragResizesAFreeNote)
{
    // One drag per case. For the left edge the grab is 1 px inside and 50 px down, dragged by
    // (-50, 9): the rectangle moves 50 px left and grows 50 px wider, so the right edge stays. The
    // 9 px downwards change nothing, as a side edge follows only sideways movement.
    struct Case
    {
        const char* what;
        // Grab point relative to the note's rectangle (negative counts from
        // the right or bottom edge), how far to drag, and the expected change
        // of the rectangle.
        int grabX, grabY, dx, dy;
        int moveX, moveY, growW, growH;
    } cases[] = {
        {"right edge", -2, 50, 60, 9, 0, 0, 60, 0},
        {"left edge", 1, 50, -50, 9, -50, 0, 50, 0},
        {"bottom right corner", -1, -1, 30, 40, 0, 0, 30, 40},
        {"top edge", 200, 1, 7, -25, 0, -25, 0, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tag* tag = ShownNote(wxPoint(300, 200));
        tag->SetOpen(true);
        const wxRect before = tag->GetNoteScreenRect();
        // For a note 400 px wide at x 300, a grabX of -2 gives 300 + 400 - 2 = 698, the last
        // column but one, which still lies on the border.
        const wxPoint grab(before.x + (c.grabX < 0 ? before.width + c.grabX : c.grabX),
                           before.y + (c.grabY < 0 ? before.height + c.grabY : c.grabY));
        Drag(grab, grab + wxPoint(c.dx, c.dy));
        const wxRect expected(before.x + c.moveX, before.y + c.moveY, before.width + c.growW,
                              before.height + c.growH);
        EXPECT_TRUE(WaitFor([&] { return tag->GetNoteScreenRect() == expected; }))
            << "got " << tag->GetNoteScreenRect().x << "," << tag->GetNoteScreenRect().y << " "
            << tag->GetNoteScreenRect().width << "x" << tag->GetNoteScreenRect().height;
        EXPECT_EQ(TopLevelOf(tag)->GetClientSize(), expected.GetSize());
        // A capture kept after the drag would draw all later pointer input to this note.
        EXPECT_FALSE(tag->HasCapture());
        // The next case shows its note at the same place, so this one has to be out of the way of
        // the pointer first.
        tag->Close(true);
        Pump();
    }
}

TEST_F(NoteWindow, BorderDragStopsAtTheMinimumSize)
{
    Tag* tag = ShownNote(wxPoint(300, 200));
    const wxRect before = tag->GetNoteScreenRect();
    // Drag the left edge far past the right edge: the right edge stays put.
    Drag(wxPoint(before.x + 1, before.y + 50), wxPoint(before.x + 700, before.y + 50));
    // GetRight() is the last column inside the rectangle, hence the + 1. For a note 400 px wide at
    // x 300 it is 699, so the narrowed note starts at 699 + 1 - 100 = 600 and still ends at 699.
    const wxRect expected(before.GetRight() + 1 - 100, before.y, 100, before.height);
    EXPECT_TRUE(WaitFor([&] { return tag->GetNoteScreenRect() == expected; }));
}

TEST_F(NoteWindow, NestedNoteReadsScreenPositionsAndResizesByItsBorder)
{
    // In this test the holder is the outer note, not the top-level window that TopLevelOf()
    // returns.
    Tag* holder = ShownNote(wxPoint(100, 100));
    holder->SetOpen(true);
    holder->SetNoteSize(wxSize(500, 500));
    Pump();
    Tag* inner = ShownNote(wxPoint(700, 100));
    const wxPoint areaOrigin = Tag::WindowToScreen(holder->GetClipPanel(), wxPoint(0, 0));
    const wxPoint place = areaOrigin + wxPoint(20, 30);
    inner->SetNoteSize(wxSize(200, 90));
    inner->MoveTo(place);
    ASSERT_TRUE(holder->Takein(inner, false));
    EXPECT_EQ(TopLevelOf(inner), TopLevelOf(holder));
    EXPECT_EQ(inner->GetScreenPosition(), place);
    EXPECT_TRUE(WaitFor([&] { return RealPosition(inner) == place; }));

    // The grab is at column 199, the last of the 200, and goes 40 px right, so the width becomes
    // 240. A border drag must resize the nested note inside its panel and not pull it out.
    Drag(place + wxPoint(199, 45), place + wxPoint(239, 45));
    EXPECT_TRUE(WaitFor([&] { return inner->GetSize() == wxSize(240, 90); }));
    EXPECT_EQ(inner->GetScreenPosition(), place);
    EXPECT_EQ(TopLevelOf(inner), TopLevelOf(holder)) << "still nested";

    // Moving the holder carries the nested note along.
    holder->MoveTo(wxPoint(150, 120));
    // The outer note went from (100, 100) to (150, 120), so the nested one must have moved by (50,
    // 20) without a call of its own.
    EXPECT_TRUE(WaitFor([&] { return RealPosition(inner) == place + wxPoint(50, 20); }));
    EXPECT_EQ(inner->GetScreenPosition(), place + wxPoint(50, 20));
}

TEST_F(NoteWindow, StayOnTopIsKeptWhileNestedAndComesBackWithANewHolder)
{
    Tag* holder = ShownNote(wxPoint(100, 100));
    holder->SetOpen(true);
    Tag* inner = ShownNote(wxPoint(600, 100));
    inner->StayOnTop(true);
    const wxPoint place = Tag::WindowToScreen(holder->GetClipPanel(), wxPoint(5, 5));
    inner->MoveTo(place);
    ASSERT_TRUE(holder->Takein(inner, false));
    // The nested note has no holder of its own to carry the flag, so the note itself must remember
    // it.
    EXPECT_TRUE(inner->IsStayOnTop());

    holder->Discharge(inner);
    inner->MoveTo(wxPoint(640, 420));
    // Fetched only after Discharge(), which gives the note a top-level window of its own again.
    // The remembered flag has to be put on that new window.
    wxWindow* newHolder = TopLevelOf(inner);
    EXPECT_NE(newHolder, TopLevelOf(holder));
    EXPECT_TRUE(newHolder->HasFlag(wxSTAY_ON_TOP));
    EXPECT_TRUE(WaitFor([&] { return RealPosition(inner) == wxPoint(640, 420); }));
    EXPECT_EQ(inner->GetScreenPosition(), wxPoint(640, 420));
}

TEST_F(NoteWindow, DestroyingANoteTakesEveryNoteNestedInIt)
{
    Tag* outer = ShownNote(wxPoint(100, 100));
    outer->SetOpen(true);
    outer->SetNoteSize(wxSize(500, 500));
    Tag* middle = ShownNote(wxPoint(700, 100));
    middle->SetOpen(true);
    Tag* inner = ShownNote(wxPoint(700, 500));
    Tag* bystander = ShownNote(wxPoint(700, 700));
    middle->MoveTo(Tag::WindowToScreen(outer->GetClipPanel(), wxPoint(10, 10)));
    ASSERT_TRUE(outer->Takein(middle, false));
    inner->MoveTo(Tag::WindowToScreen(middle->GetClipPanel(), wxPoint(10, 10)));
    ASSERT_TRUE(middle->Takein(inner, false));
    Pump();
    // Drops the events from creating and nesting the notes, so that the total at the end counts
    // the destruction alone.
    recorder->Clear();

    outer->Close(true);
    EXPECT_EQ(NoteBoard::Notes().GetCount(), 4u) << "destruction is deferred";
    ASSERT_TRUE(WaitFor([&] { return NoteBoard::Notes().GetCount() == 1; }));
    EXPECT_EQ(wxtest::NoteAt(0), bystander);
    for (Tag* gone : {outer, middle, inner})
        EXPECT_EQ(recorder->Count(wxEVT_MY_TAG_DELETED, gone), 1);
    // One record for each destroyed note and none besides: nested notes go without a second report
    // or an event of another kind.
    EXPECT_EQ(recorder->Records().size(), 3u);
}

TEST_F(NoteWindow, ClosingANestedNoteLeavesItsHolder)
{
    Tag* outer = ShownNote(wxPoint(100, 100));
    outer->SetOpen(true);
    Tag* inner = ShownNote(wxPoint(700, 100));
    inner->MoveTo(Tag::WindowToScreen(outer->GetClipPanel(), wxPoint(0, 0)));
    ASSERT_TRUE(outer->Takein(inner, false));
    inner->Close(true);
    ASSERT_TRUE(WaitFor([&] { return !NoteBoard::Notes().Contains(inner); }));
    EXPECT_TRUE(NoteBoard::Notes().Contains(outer));
    // The closed note must also leave its parent's list of children, or the outer note would keep
    // a pointer to a destroyed window.
    EXPECT_TRUE(outer->GetClipPanel()->GetChildren().empty());
    EXPECT_TRUE(outer->IsShown());
}

TEST_F(NoteWindow, JapaneseLabelsReadBackUnchanged)
{
    // The strip's buttons are drawn: the note shows the tooltip of the one
    // under the pointer, and none elsewhere.
    Tag* tag = ShownNote(wxPoint(300, 200));
    wxtest::MovePointer(CentreOf(tag, Tag::Part::Fold));
    EXPECT_EQ(tag->GetToolTipText(), wxString(L"取り込みエリアの開閉"));
    wxtest::MovePointer(CentreOf(tag, Tag::Part::Hide));
    EXPECT_EQ(tag->GetToolTipText(), wxString(L"非表示"));
    wxtest::MovePointer(CentreOf(tag, Tag::Part::Text));
    EXPECT_EQ(tag->GetToolTipText(), wxString());

    auto* palette = new MyFrame(Labels::PaletteTitle(), wxPoint(50, 50), wxDefaultSize);
    EXPECT_EQ(palette->GetTitle(), wxString(L"コントロールパレット"));
    palette->Destroy();
}
