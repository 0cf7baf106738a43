// Geometry of a note's own resize border, kept apart from the windows so that
// it can be checked without a display.
#pragma once

namespace NoteGeometry {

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

} // namespace NoteGeometry
