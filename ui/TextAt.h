// Stretches of a text around a character offset, as assistive technology
// asks for them: a character, a word, a sentence or a line, with the
// boundaries that ATK names. Words and sentences are Pango's (Unicode's
// rules, as GTK's own text widgets have them), lines are the text's own
// lines. Offsets count characters; needs no display.
#pragma once

#include <wx/string.h>

namespace TextAt {

enum class Boundary
{
    Char,
    WordStart,
    WordEnd,
    SentenceStart,
    SentenceEnd,
    LineStart,
    LineEnd
};

// What a stretch is, for a stretch without the space around it.
enum class Unit
{
    Char,
    Word,
    Sentence,
    Line
};

struct Range
{
    long start = 0;
    long end = 0;
    bool operator==(const Range& o) const { return start == o.start && end == o.end; }
};

// The stretch of `text` at `offset` that reaches from one boundary to the
// next; empty at or after the end of the text.
Range At(const wxString& text, long offset, Boundary boundary);
// The stretch just before and just after the one at `offset`.
Range Before(const wxString& text, long offset, Boundary boundary);
Range After(const wxString& text, long offset, Boundary boundary);
// The word, sentence or line at `offset` without what lies between them.
Range UnitAt(const wxString& text, long offset, Unit unit);

} // namespace TextAt
