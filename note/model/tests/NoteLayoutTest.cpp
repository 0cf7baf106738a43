// Where a note's parts lie and how its take-in area opens, closes and
// divides the note, without a display.
#include "note/model/NoteLayout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace NoteGeometry {
std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << r.x << "," << r.y << " " << r.w << "x" << r.h;
}
} // namespace NoteGeometry

namespace {
using Part = NoteLayout::Part;
using R = NoteLayout::Rect;
constexpr int kB = NoteLayout::kBorder;
// Strip buttons of 19 pixels, as 15 pixel images with their room.
constexpr int kButton = 19;
} // namespace

TEST(NoteLayout, PartsOfAClosedAndAnOpenNote)
{
    // 300 by 200, closed: the upper pane is everything inside the border.
    NoteLayout closed(kButton, 120);
    const struct
    {
        Part part;
        R rect;
    } closedParts[] = {
        {Part::Fold, {kB, kB, kButton, kButton}},
        {Part::Hide, {kB, kB + kButton, kButton, kButton}},
        {Part::Strip, {kB, kB + 2 * kButton, kButton, 192 - 2 * kButton}},
        {Part::Text, {kB + kButton, kB, 292 - kButton, 192}},
        {Part::Sash, {}},
        {Part::Area, {}},
        {Part::Border, {0, 0, 300, 200}},
    };
    for (const auto& c : closedParts)
        EXPECT_EQ(closed.PartRect(c.part, 300, 200), c.rect) << int(c.part);

    // Opened, it grows by the area; the upper pane keeps its 192 pixels.
    NoteLayout open = closed;
    ASSERT_EQ(open.Open(200), 320);
    const struct
    {
        Part part;
        R rect;
    } openParts[] = {
        {Part::Text, {kB + kButton, kB, 292 - kButton, 192}},
        {Part::Sash, {kB, kB + 192, 292, NoteLayout::kSash}},
        {Part::Area, {kB, kB + 192 + NoteLayout::kSash, 292, 120 - NoteLayout::kSash}},
    };
    for (const auto& c : openParts)
        EXPECT_EQ(open.PartRect(c.part, 300, 320), c.rect) << int(c.part);
    EXPECT_EQ(open.AreaHeight(320), 120);
    EXPECT_EQ(open.AreaRect(300, 320), open.PartRect(Part::Area, 300, 320));
}

TEST(NoteLayout, HitsTakeTheFirstPixelOfAPartAndTheBorderWins)
{
    NoteLayout layout(kButton, 120);
    layout.Open(200);
    const int h = 320, w = 300;
    const struct
    {
        int x, y;
        Part part;
    } cases[] = {
        {0, 100, Part::Border},
        {kB - 1, 100, Part::Border},
        {kB, kB, Part::Fold},
        {kB + kButton - 1, kB + kButton - 1, Part::Fold},
        {kB, kB + kButton, Part::Hide},
        {kB, kB + 2 * kButton, Part::Strip},
        {kB + kButton, kB, Part::Text},
        {100, kB + 192, Part::Sash},
        {100, kB + 192 + NoteLayout::kSash - 1, Part::Sash},
        {100, kB + 192 + NoteLayout::kSash, Part::Area},
        {100, h - kB - 1, Part::Area},
        {100, h - kB, Part::Border},
        // Within a corner's reach along an edge, the border is the corner.
        {w - 1, NoteLayout::kCornerReach - 1, Part::Border},
        {w, 100, Part::Nothing},
        {-1, 100, Part::Nothing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout.HitPart(c.x, c.y, w, h), c.part) << c.x << "," << c.y;
}

TEST(NoteLayout, OpeningAndClosingGiveBackTheHeights)
{
    NoteLayout layout(kButton, 150);
    EXPECT_FALSE(layout.IsStoredOpen());
    EXPECT_EQ(layout.AreaHeight(108), 150);
    ASSERT_EQ(layout.Open(108), 258);
    EXPECT_TRUE(layout.IsOpen());
    EXPECT_EQ(layout.Open(258), 258) << "opening an open note changes nothing";
    // The user drags the sash up 40 pixels: the area grows by as much.
    layout.MoveSash(100 - 40, 258);
    EXPECT_EQ(layout.AreaHeight(258), 190);
    ASSERT_EQ(layout.Close(258), 68);
    EXPECT_EQ(layout.AreaHeight(68), 190) << "closed, the area keeps the height it will open at";
    EXPECT_EQ(layout.Close(68), 68) << "closing a closed note changes nothing";
    ASSERT_EQ(layout.Open(68), 258);
    EXPECT_EQ(layout.PartRect(Part::Sash, 300, 258).y, kB + 60);
}

TEST(NoteLayout, AStoredOpenNoteOpensWithinItsHeightWhenFirstShown)
{
    // Saved open at 400 pixels with a 150 pixel area.
    NoteLayout layout(kButton, 0);
    layout.Restore(true, 150);
    EXPECT_TRUE(layout.IsStoredOpen());
    EXPECT_FALSE(layout.IsOpen());
    EXPECT_EQ(layout.AreaHeight(400), 150);
    // Not laid out yet: the area waits where it will open, the upper pane
    // fills the note meanwhile.
    EXPECT_EQ(layout.PartRect(Part::Area, 300, 400), R{});
    EXPECT_EQ(layout.AreaRect(300, 400), (R{kB, kB + 242 + NoteLayout::kSash, 292, 145}));
    ASSERT_EQ(layout.Open(400), 400);
    EXPECT_EQ(layout.AreaHeight(400), 150);
    EXPECT_EQ(layout.PartRect(Part::Area, 300, 400), layout.AreaRect(300, 400));

    // Closed before it was ever shown, it loses the area as an open one would.
    NoteLayout hidden(kButton, 0);
    hidden.Restore(true, 150);
    EXPECT_EQ(hidden.Close(400), 250);
    EXPECT_EQ(hidden.AreaHeight(250), 150);
    hidden.Restore(false, 80);
    EXPECT_FALSE(hidden.IsStoredOpen());
    EXPECT_EQ(hidden.AreaHeight(250), 80);
}

TEST(NoteLayout, BothPanesKeepTheirLeast)
{
    NoteLayout layout(kButton, 150);
    const int least = layout.MinUpperPane();
    EXPECT_EQ(least, 2 * kButton + NoteLayout::kMinStrip);
    EXPECT_EQ(NoteLayout(5, 0).MinUpperPane(), NoteLayout::kMinPane);
    EXPECT_EQ(layout.MinHeight(), NoteGeometry::kMinHeight);
    layout.Open(200);
    EXPECT_EQ(layout.MinHeight(), 2 * kB + least + NoteLayout::kSash + NoteLayout::kMinPane);
    const struct
    {
        int upper, height, kept;
    } cases[] = {
        {0, 350, least}, // sash dragged to the top
        {1000, 350, 350 - 2 * kB - NoteLayout::kSash - NoteLayout::kMinPane}, // to the bottom
        {120, 350, 120},
        {120, 80, least}, // a note too small for both: the upper pane wins
    };
    for (const auto& c : cases) {
        layout.MoveSash(c.upper, c.height);
        EXPECT_EQ(layout.PartRect(Part::Sash, 300, c.height).y, kB + c.kept)
            << c.upper << " in " << c.height;
    }
    // Resized, the upper pane keeps its height while both panes fit.
    layout.MoveSash(120, 350);
    layout.Fit(500);
    EXPECT_EQ(layout.PartRect(Part::Sash, 300, 500).y, kB + 120);
    layout.Fit(150);
    EXPECT_EQ(layout.PartRect(Part::Sash, 300, 150).y,
              kB + 150 - 2 * kB - NoteLayout::kSash - NoteLayout::kMinPane);
    // A closed note's sash does not move.
    NoteLayout closed(kButton, 150);
    closed.MoveSash(40, 200);
    EXPECT_EQ(closed.AreaHeight(200), 150);
}
