#include "note/model/NoteGeometry.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace NoteGeometry;

TEST(NoteGeometry, BorderHitZones)
{
    // A 200 by 100 note with a 4 pixel border and 16 pixel corners.
    struct Case
    {
        int x, y, edges;
    } cases[] = {
        {100, 50, kNone},            // inside
        {0, 50, kLeft},              // left edge
        {3, 50, kLeft},              // last pixel of the left border
        {4, 50, kNone},              // first pixel inside
        {199, 50, kRight},           // right edge
        {196, 50, kRight},           // first pixel of the right border
        {195, 50, kNone},            //
        {100, 0, kTop},              //
        {100, 99, kBottom},          //
        {0, 0, kLeft | kTop},        // corner
        {10, 0, kLeft | kTop},       // along the top, near the left corner
        {199, 90, kRight | kBottom}, // along the right, near the bottom corner
        {184, 99, kRight | kBottom}, // last pixel of the corner reach
        {183, 99, kBottom},          // just past it
        {-1, 50, kNone},             // outside the note
        {200, 50, kNone},            //
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitBorder(200, 100, c.x, c.y, 4, 16), c.edges) << c.x << "," << c.y;
}

TEST(NoteGeometry, TinyNoteNeverGrabsOppositeEdges)
{
    // On a note lower than two corner reaches, a point on the left edge lies
    // within reach of both corners; the nearer one wins.
    EXPECT_EQ(HitBorder(20, 20, 2, 5, 4, 16), kLeft | kTop);
    EXPECT_EQ(HitBorder(20, 20, 2, 12, 4, 16), kLeft | kBottom);
    EXPECT_EQ(HitBorder(20, 20, 5, 18, 4, 16), kLeft | kBottom);
    EXPECT_EQ(HitBorder(20, 20, 12, 18, 4, 16), kRight | kBottom);
}

TEST(NoteGeometry, ResizeKeepsTheOppositeEdgesAndTheMinimum)
{
    const Rect start{100, 200, 300, 150};
    struct Case
    {
        int edges, dx, dy;
        Rect expected;
    } cases[] = {
        {kRight, 40, 99, {100, 200, 340, 150}},
        {kBottom, 99, -30, {100, 200, 300, 120}},
        {kLeft, 50, 0, {150, 200, 250, 150}},
        {kTop, 0, -20, {100, 180, 300, 170}},
        {kLeft | kTop, -10, -10, {90, 190, 310, 160}},
        {kRight | kBottom, -500, -500, {100, 200, 100, 60}},
        // Pushed past the minimum from the left: the right edge stays at 400.
        {kLeft, 500, 0, {300, 200, 100, 150}},
        {kTop, 0, 500, {100, 290, 300, 60}},
        {kNone, 30, 30, {100, 200, 300, 150}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResizeRect(start, c.edges, c.dx, c.dy, 100, 60), c.expected) << c.edges;
}

TEST(NoteGeometry, NotesOutsideEveryDisplayComeBackJustEnough)
{
    using R = Rect;
    const std::vector<R> displays = {{0, 0, 1600, 1200}, {1600, 0, 1024, 768}};
    const int reach = kVisibleReach;
    const std::pair<R, R> cases[] = {
        {{100, 100, 400, 400}, {100, 100, 400, 400}},     // on the first display
        {{-399, 1199, 400, 400}, {-399, 1199, 400, 400}}, // one pixel on it
        {{-2000, 100, 400, 400}, {reach - 400, 100, 400, 400}},
        {{3000, 100, 400, 400}, {2624 - reach, 100, 400, 400}},
        {{2000, 900, 400, 400}, {2000, 768 - reach, 400, 400}}, // below the smaller display
        {{100, -5000, 400, 30}, {100, 0, 400, 30}},             // shorter than the reach
    };
    for (const auto& [note, expected] : cases)
        EXPECT_EQ(BringIntoView(note, displays), expected) << note.x << "," << note.y;
    EXPECT_EQ(BringIntoView({-9000, 0, 100, 100}, {}), (R{-9000, 0, 100, 100}));

    // No note is larger than the desktop the displays span together.
    const std::pair<R, R> sizes[] = {
        {{0, 0, 16000, 16000}, {0, 0, 2624, 1200}},
        {{5, 5, 400, 400}, {5, 5, 400, 400}},
        {{0, 0, 2624, 1201}, {0, 0, 2624, 1200}},
    };
    for (const auto& [note, expected] : sizes)
        EXPECT_EQ(FitDesktop(note, displays), expected) << note.w << "x" << note.h;
}
