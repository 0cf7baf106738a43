// A note's text as the note draws it outside editing: laid out with Pango as
// the note's text control lays it out (wrapped at words, else at characters,
// in the control's font and colours, web addresses as links), scrolled by
// the wheel, with a thin scroll bar when it is longer than the note. A long
// text is laid out piece by piece (TextPieces), only where it shows.
//
// Not a window: the note gives it the rectangle the text fills and its own
// window for the font and the paint.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <utility>
#include <vector>

#include "note/model/TextPieces.h"

class wxDC;
class wxWindow;
typedef struct _PangoLayout PangoLayout;

class TagTextView
{
public:
    TagTextView() = default;
    ~TagTextView();
    TagTextView(const TagTextView&) = delete;
    TagTextView& operator=(const TagTextView&) = delete;

    void SetText(const wxString& text);
    const wxString& GetText() const { return _text; }

    // Paints the text into `area` of `win`, with its scroll bar.
    void Paint(wxDC& dc, wxWindow* win, const wxRect& area);

    // Scrolls by `dy` pixels, kept within the text; whether it moved.
    bool ScrollBy(wxWindow* win, const wxRect& area, int dy);
    int GetScroll() const { return _scroll; }
    void SetScroll(int scroll) { _scroll = scroll; }
    // The height of the whole text laid out across `area` (of the pieces
    // not laid out yet, as estimated).
    int ContentHeight(wxWindow* win, const wxRect& area);
    // The character position nearest to the point `at` of `area`.
    long PositionAt(wxWindow* win, const wxRect& area, const wxPoint& at);
    // Where the character at `offset` is drawn in `win` (its box in the
    // text as laid out across `area` and scrolled; a line break's box is
    // where the caret stands before it).
    wxRect RectOf(wxWindow* win, const wxRect& area, long offset);
    // The height of a line in `win`'s font.
    static int LineHeight(const wxWindow* win);
    // Drops the laid-out text (it is laid out again when next needed).
    void Forget();

private:
    // The piece `i` laid out at the width of `area` (its height measured).
    PangoLayout* _layoutOf(wxWindow* win, size_t i);
    void _setMetrics(wxWindow* win, const wxRect& area);

    wxString _text;
    TextPieces _pieces;
    // The pieces laid out at the last paint, by index.
    std::vector<std::pair<size_t, PangoLayout*>> _laidOut;
    int _width = -1;
    int _scroll = 0;
};
