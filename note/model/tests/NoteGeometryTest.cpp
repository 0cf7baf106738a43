#include "note/model/NoteGeometry.h"

#include <gtest/gtest.h>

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
