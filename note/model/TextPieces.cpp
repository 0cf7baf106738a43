/*
 * Cuts a text into pieces in one pass while adding up their estimated widths, then answers heights
 * and positions from them. SetText leaves every piece unmeasured, and SetMetrics supplies the
 * width and line height that the estimates need. Total and At both add up HeightOf, so measuring a
 * piece shifts the ones below it.
 */
#include "note/model/TextPieces.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

void TextPieces::SetText(const wxString& text)
{
    _pieces.clear();
    // How near the end of a long part a blank is looked for.
    constexpr size_t kBlankReach = 256;
    Piece piece;
    const auto finish = [&](size_t end) {
        piece.length = end - piece.start;
        _pieces.push_back(piece);
        // The fresh piece starts at 0, so a caller that goes on must set its start.
        piece = Piece();
    };
    size_t i = 0;
    for (auto it = text.begin(); it != text.end(); ++it, ++i) {
        const wxUniChar c = *it;
        if (c == '\n') {
            finish(i);
            piece.start = i + 1;
            continue;
        }
        if (i - piece.start == kLongest) {
            // Cut after the last blank near the end, else here.
            size_t cut = i;
            for (size_t back = 1; back < kBlankReach; ++back)
                if (g_unichar_isspace(text[i - back].GetValue())) {
                    // The blank stays with the earlier piece. If it lies 10 characters back, 9
                    // move on and the piece keeps 4087.
                    cut = i - back + 1;
                    break;
                }
            // What follows the cut counts for the next piece.
            double moved = 0;
            for (size_t k = cut; k < i; ++k)
                moved += g_unichar_iswide(text[k].GetValue()) ? 1.0 : 0.5;
            piece.ems -= moved;
            finish(cut);
            piece.start = cut;
            piece.ems = moved;
        }
        piece.ems += g_unichar_iswide(c.GetValue()) ? 1.0 : 0.5;
    }
    // Runs for an empty text and after a final line break too, so there is always a last piece,
    // possibly empty.
    finish(i);
}

void TextPieces::SetMetrics(int width, int lineHeight)
{
    width = std::max(1, width);
    lineHeight = std::max(1, lineHeight);
    if (width == _width && lineHeight == _lineHeight)
        return;
    _width = width;
    _lineHeight = lineHeight;
    for (Piece& p : _pieces)
        p.height = -1;
}

int TextPieces::HeightOf(size_t i) const
{
    const Piece& p = _pieces[i];
    if (p.height >= 0)
        return p.height;
    const double lines = std::ceil(p.ems * _lineHeight / _width);
    return std::max(1, static_cast<int>(lines)) * _lineHeight;
}

int TextPieces::Total() const
{
    long total = 0;
    for (size_t i = 0; i < _pieces.size(); ++i)
        total += HeightOf(i);
    return static_cast<int>(std::min<long>(total, 1L << 30));
}

size_t TextPieces::At(int y, int* top) const
{
    int reached = 0;
    size_t i = 0;
    // Stops short of the last piece, which takes any height beyond the end. A height exactly on a
    // boundary belongs to the lower piece.
    for (; i + 1 < _pieces.size(); ++i) {
        const int h = HeightOf(i);
        if (reached + h > y)
            break;
        reached += h;
    }
    *top = reached;
    return i;
}
