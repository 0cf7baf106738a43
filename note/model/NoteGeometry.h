// Geometry of a note and the screens, kept apart from the windows so that it
// can be checked without a display: the note's resize border, and a note's
// place against the displays.
#pragma once

#include <vector>

namespace NoteGeometry {

// A note's least size.
constexpr int kMinWidth = 100;
constexpr int kMinHeight = 60;
// How much of a note brought back from outside every display shows.
constexpr int kVisibleReach = 60;

enum Edge
{
    kNone = 0,
    kLeft = 1,
    kTop = 2,
    kRight = 4,
    kBottom = 8,
};

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// Which edges a point at (x, y) of a note of size w by h grabs. The border is
// `border` pixels wide; within `corner` pixels of a corner along an edge the
// point grabs both edges of that corner.
int HitBorder(int w, int h, int x, int y, int border, int corner);

// The rectangle that results from dragging `edges` of `start` by (dx, dy),
// never smaller than minW by minH; the opposite edges stay where they were.
Rect ResizeRect(const Rect& start, int edges, int dx, int dy, int minW, int minH);

// `note` moved just far enough to show at least kVisibleReach pixels
// each way (or all of it, when smaller) on the nearest display; unchanged
// when any part of it lies on a display, or when there are no displays.
Rect BringIntoView(const Rect& note, const std::vector<Rect>& displays);
// `note` no wider and no taller than the desktop that `displays` span.
Rect FitDesktop(const Rect& note, const std::vector<Rect>& displays);

} // namespace NoteGeometry
