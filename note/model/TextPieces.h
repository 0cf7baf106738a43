// A note's text cut into the pieces that its view lays out one at a time, so
// that a long text costs only what shows: its paragraphs, and a paragraph
// longer than kLongest characters in parts that end after a blank where
// one is near. Each piece's height is measured when it is first laid out
// at the view's width, and estimated until then from its characters (a
// wide character as one line height, any other as half of one).
#pragma once

#include <wx/string.h>

#include <vector>

class TextPieces
{
public:
    static constexpr size_t kLongest = 4096;

    struct Piece
    {
        // Character positions in the text: [start, start + length). The
        // line break that ends a paragraph belongs to no piece.
        size_t start = 0;
        size_t length = 0;
        // The piece's width laid out on one line, in line heights.
        double ems = 0;
        // Measured at the width the heights are for; -1 while estimated.
        int height = -1;
    };

    void SetText(const wxString& text);
    size_t Count() const { return _pieces.size(); }
    const Piece& operator[](size_t i) const { return _pieces[i]; }

    // The heights are for `width` with lines `lineHeight` high: a change of
    // either forgets what was measured.
    void SetMetrics(int width, int lineHeight);
    void Measure(size_t i, int height) { _pieces[i].height = height; }
    int HeightOf(size_t i) const;
    int Total() const;
    // The piece that holds the height `y` (the first at or above 0, the last
    // beyond the end), with its top in `top`.
    size_t At(int y, int* top) const;

private:
    // An empty text is one empty piece.
    std::vector<Piece> _pieces{Piece()};
    int _width = 1;
    int _lineHeight = 1;
};
