/*
 * Pure arithmetic on integer rectangles with no stored state, so the functions may be called in
 * any order. HitBorder turns a point into a mask of Edge bits, and ResizeRect takes such a mask
 * together with the drag distance. Of the two placement functions, BringIntoView changes only the
 * position and FitDesktop only the size, so neither does the other's work.
 */
#include "note/model/NoteGeometry.h"

#include <algorithm>

namespace NoteGeometry {

namespace {
// The distance to move [start, start + extent) so that at least `reach` of
// it (or all of it, when shorter) lies within [low, high).
int ShiftInto(int start, int extent, int low, int high, int reach)
{
    // Capping the need at the extent and at the room keeps both bounds reachable together. With
    // start -2000, extent 400, range 0 to 1600 and reach 60, the end at -1600 must get to 60: the
    // shift is 1660 and the start becomes -340.
    const int need = std::min({extent, reach, high - low});
    if (start + extent < low + need)
        return low + need - (start + extent);
    if (start > high - need)
        return high - need - start;
    return 0;
}
} // namespace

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
    // On a 20 by 20 note with corners of 16, the point (2, 12) is in reach of top and bottom; 12
    // is not below 10, so the bottom stays.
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
        // Derived from the width after the minimum is applied, otherwise the right edge would
        // drift. From x 100 and width 300, a drag of 500 with minimum 100 gives width 100 and x
        // 300: the right edge stays at 400.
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

Rect BringIntoView(const Rect& note, const std::vector<Rect>& displays)
{
    const auto overlaps = [&note](const Rect& d) {
        // Strict comparisons: a note that merely touches a display's edge shares no pixel with it
        // and counts as outside.
        return note.x < d.x + d.w && d.x < note.x + note.w && note.y < d.y + d.h &&
               d.y < note.y + note.h;
    };
    if (displays.empty() || std::any_of(displays.begin(), displays.end(), overlaps))
        return note;
    Rect best = note;
    long long bestDistance = -1;
    for (const Rect& d : displays) {
        const int dx = ShiftInto(note.x, note.w, d.x, d.x + d.w, kVisibleReach);
        const int dy = ShiftInto(note.y, note.h, d.y, d.y + d.h, kVisibleReach);
        // Squares order the same way as distances, and 64 bits hold products that would overflow
        // an int.
        const long long distance = 1LL * dx * dx + 1LL * dy * dy;
        // A negative best marks that no display has been tried yet; on a tie the earlier display
        // stays.
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = {note.x + dx, note.y + dy, note.w, note.h};
        }
    }
    return best;
}

Rect FitDesktop(const Rect& note, const std::vector<Rect>& displays)
{
    if (displays.empty())
        return note;
    // Seeded from the first display, not from zero, since the desktop need not include the origin.
    int left = displays[0].x, top = displays[0].y;
    int right = left + displays[0].w, bottom = top + displays[0].h;
    for (const Rect& d : displays) {
        left = std::min(left, d.x);
        top = std::min(top, d.y);
        right = std::max(right, d.x + d.w);
        bottom = std::max(bottom, d.y + d.h);
    }
    Rect fitted = note;
    // The minimum is applied last, so it wins over a desktop that is smaller still.
    fitted.w = std::max(kMinWidth, std::min(note.w, right - left));
    fitted.h = std::max(kMinHeight, std::min(note.h, bottom - top));
    return fitted;
}

} // namespace NoteGeometry
