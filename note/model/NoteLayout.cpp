/*
 * Divides a note by one stored height, and converts that height whenever the state changes between
 * closed and open. The note's own size is not kept: callers pass it in, and must apply the height
 * that Open or Close answers for the next calls to agree. PartRect places the parts, and both
 * HitPart and the open case of AreaRect read their rectangles from it.
 */
#include "note/model/NoteLayout.h"

#include <algorithm>

NoteLayout::NoteLayout(int button, int areaHeight) : _button(button), _pane(areaHeight) {}

int NoteLayout::AreaHeight(int height) const
{
    return IsOpen() ? height - 2 * kBorder - _pane : _pane;
}

int NoteLayout::MinUpperPane() const
{
    // With buttons of 19 pixels this is 2 * 19 + 12 = 50; the floor of kMinPane matters only for
    // very small buttons.
    return std::max(kMinPane, 2 * _button + kMinStrip);
}

int NoteLayout::MinHeight() const
{
    const int least = NoteGeometry::kMinHeight;
    return IsOpen() ? std::max(least, 2 * kBorder + MinUpperPane() + kSash + kMinPane) : least;
}

NoteLayout::Rect NoteLayout::PartRect(Part part, int w, int h) const
{
    const int inner = std::max(0, h - 2 * kBorder);
    const int width = std::max(0, w - 2 * kBorder);
    const bool open = IsOpen();
    // The stored pane can exceed a note that has shrunk without a call to Fit; the cap keeps the
    // upper pane inside the border.
    const int upper = open ? std::min(_pane, inner) : inner;
    const int button = _button;
    const int strip = std::min(button, width);
    switch (part) {
    case Part::Fold:
        return {kBorder, kBorder, strip, std::min(button, upper)};
    case Part::Hide:
        // Without the lower bound, an upper pane shorter than one button would give a negative
        // height.
        return {kBorder, kBorder + button, strip, std::max(0, std::min(button, upper - button))};
    case Part::Strip:
        return {kBorder, kBorder + 2 * button, strip, std::max(0, upper - 2 * button)};
    case Part::Text:
        return {kBorder + strip, kBorder, width - strip, upper};
    case Part::Sash:
        return open ? Rect{kBorder, kBorder + upper, width, std::min(kSash, inner - upper)}
                    : Rect{};
    case Part::Area:
        return open ? Rect{kBorder, kBorder + upper + kSash, width,
                           std::max(0, inner - upper - kSash)}
                    : Rect{};
    case Part::Border:
        return {0, 0, w, h};
    case Part::Nothing:
        break;
    }
    return {};
}

NoteLayout::Part NoteLayout::HitPart(int x, int y, int w, int h) const
{
    const auto contains = [x, y](const Rect& r) {
        return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
    };
    if (NoteGeometry::HitBorder(w, h, x, y, kBorder, kCornerReach) != NoteGeometry::kNone)
        return Part::Border;
    for (Part part : {Part::Fold, Part::Hide, Part::Strip, Part::Text, Part::Sash, Part::Area})
        if (contains(PartRect(part, w, h)))
            return part;
    return contains({0, 0, w, h}) ? Part::Border : Part::Nothing;
}

NoteLayout::Rect NoteLayout::AreaRect(int w, int h) const
{
    if (IsOpen())
        return PartRect(Part::Area, w, h);
    const int inner = h - 2 * kBorder;
    // The same formula as in Open, so the area does not move when it opens. At height 400 with an
    // area of 150, the upper pane is 392 - 150 = 242. A closed note instead places the area past
    // its present inner height, where growing will put it.
    const int upper =
        _area == Area::OpensWhenShown ? std::max(MinUpperPane(), inner - _pane) : inner;
    return {kBorder, kBorder + upper + kSash, w - 2 * kBorder, std::max(0, _pane - kSash)};
}

int NoteLayout::Open(int height)
{
    const int inner = height - 2 * kBorder;
    switch (_area) {
    case Area::Open:
        return height;
    case Area::OpensWhenShown:
        _pane = std::max(MinUpperPane(), inner - _pane);
        _area = Area::Open;
        return height;
    case Area::Closed:
        break;
    }
    // Taken before _pane is overwritten, as it still holds the area's height here. A note 200 high
    // with an area of 120 grows to 320 and keeps 192 as its upper pane.
    const int grown = height + _pane;
    _pane = inner;
    _area = Area::Open;
    return grown;
}

int NoteLayout::Close(int height)
{
    if (_area == Area::Closed)
        return height;
    // Brings a note that was yet to be shown into the open form, so one conversion serves both
    // states; neither changes the height, so the result can be dropped.
    Open(height);
    // Must come before the state changes: once closed, AreaHeight would answer the upper pane's
    // height unconverted.
    _pane = AreaHeight(height);
    _area = Area::Closed;
    return height - _pane;
}

void NoteLayout::Restore(bool open, int areaHeight)
{
    _pane = areaHeight;
    _area = open ? Area::OpensWhenShown : Area::Closed;
}

void NoteLayout::MoveSash(int upper, int height)
{
    if (!IsOpen())
        return;
    _pane = upper;
    Fit(height);
}

void NoteLayout::Fit(int height)
{
    // The outer maximum lets the upper pane win when both do not fit: at height 80 with a least of
    // 50, the limit is 37 and the result 50.
    if (IsOpen())
        _pane = std::max(MinUpperPane(), std::min(_pane, height - 2 * kBorder - kSash - kMinPane));
}
