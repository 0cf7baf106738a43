#include "note/model/NoteGeometry.h"

#include <algorithm>

namespace NoteGeometry {

int HitBorder(int w, int h, int x, int y, int border, int corner)
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return kNone;
    const bool onLeft = x < border, onRight = x >= w - border;
    const bool onTop = y < border, onBottom = y >= h - border;
    if (!onLeft && !onRight && !onTop && !onBottom)
        return kNone;

    int edges = kNone;
    if (onLeft || ((onTop || onBottom) && x < corner))
        edges |= kLeft;
    if (onRight || ((onTop || onBottom) && x >= w - corner))
        edges |= kRight;
    if (onTop || ((onLeft || onRight) && y < corner))
        edges |= kTop;
    if (onBottom || ((onLeft || onRight) && y >= h - corner))
        edges |= kBottom;
    // A note narrower or lower than two corners would grab opposite edges at
    // once; the nearer one wins.
    if ((edges & kLeft) && (edges & kRight))
        edges &= ~(x < w / 2 ? kRight : kLeft);
    if ((edges & kTop) && (edges & kBottom))
        edges &= ~(y < h / 2 ? kBottom : kTop);
    return edges;
}

Rect ResizeRect(const Rect& start, int edges, int dx, int dy, int minW, int minH)
{
    Rect r = start;
    if (edges & kRight)
        r.w = std::max(minW, start.w + dx);
    if (edges & kLeft) {
        r.w = std::max(minW, start.w - dx);
        r.x = start.x + start.w - r.w;
    }
    if (edges & kBottom)
        r.h = std::max(minH, start.h + dy);
    if (edges & kTop) {
        r.h = std::max(minH, start.h - dy);
        r.y = start.y + start.h - r.h;
    }
    return r;
}

} // namespace NoteGeometry
