// Where the parts of a note lie in its client area, and where its take-in
// area is divided off: arithmetic over the note's size alone, so that it can
// be checked without a display.
//
// From the top left: the note's resize border all round; inside it, the
// strip down the left edge (the fold button, the hide button, the plain
// strip) and the text beside it: the upper pane. An open note adds the sash
// and the take-in area below the upper pane.
#pragma once

#include "note/model/NoteGeometry.h"

class NoteLayout
{
public:
    enum class Part
    {
        Nothing,
        Border,
        Fold,
        Hide,
        Strip,
        Text,
        Sash,
        Area
    };

    // The take-in area shows (Open) or not (Closed). A note from the store
    // that was saved open opens it only when first shown: until then its
    // height includes the area, which is not laid out.
    enum class Area
    {
        Closed,
        Open,
        OpensWhenShown
    };

    // Width of the note's own resize border.
    static constexpr int kBorder = 4;
    // Height of the sash between the upper pane and an open take-in area.
    static constexpr int kSash = 5;
    // A new note: its size, and its upper pane's height.
    static constexpr int kNewWidth = 400;
    static constexpr int kNewHeight = 400;
    static constexpr int kNewUpperPane = 100;
    // The least height of the take-in area, and of the strip under the
    // buttons (room enough to open the note's menu from).
    static constexpr int kMinPane = 30;
    static constexpr int kMinStrip = 12;
    // Within this many pixels of a corner, the border grabs both edges.
    static constexpr int kCornerReach = 16;

    using Rect = NoteGeometry::Rect;

    // A closed note whose strip buttons are `button` pixels square and whose
    // take-in area opens `areaHeight` high with its sash.
    NoteLayout(int button, int areaHeight);

    Area GetArea() const { return _area; }
    // Laid out open.
    bool IsOpen() const { return _area == Area::Open; }
    // Open, or to open when first shown: what the store keeps.
    bool IsStoredOpen() const { return _area != Area::Closed; }

    // The take-in area's height with its sash, for a note `height` high: as
    // it shows while open, as it will open otherwise.
    int AreaHeight(int height) const;
    // The least height of the upper pane: the strip's buttons and the strip
    // under them are never cut by the sash.
    int MinUpperPane() const;
    // The least height of a note laid out as this one is.
    int MinHeight() const;

    // Where `part` lies in a note of `width` by `height`; empty when it does
    // not show.
    Rect PartRect(Part part, int width, int height) const;
    // The part at (x, y).
    Part HitPart(int x, int y, int width, int height) const;
    // Where the take-in area lies, and while it does not show, where it will
    // open: the notes it holds keep their places on the screen.
    Rect AreaRect(int width, int height) const;

    // Opens the take-in area of a note `height` high and answers the note's
    // new height: a closed note grows by the area, one that opens when shown
    // opens within its height.
    int Open(int height);
    // Closes it and answers the note's new height, shorter by the area.
    int Close(int height);
    // As the store held it: closed, or open from the first showing on, the
    // area `areaHeight` high with its sash.
    void Restore(bool open, int areaHeight);
    // Puts the sash of an open note so that the upper pane is `upper` high,
    // within what leaves both panes their least.
    void MoveSash(int upper, int height);
    // After the note has become `height` high: the upper pane of an open note
    // keeps its height, within what leaves both panes their least.
    void Fit(int height);

private:
    int _button;
    Area _area = Area::Closed;
    // Open: the upper pane's height, which it keeps as the note is resized.
    // Otherwise: the take-in area's height with its sash, as it will open.
    int _pane;
};
