/*
 * Finds the stretch of a text around a character offset, either from one boundary to the next or
 * as a bare word, sentence or line. Words and sentences rest on the attributes Pango computes for
 * the whole text, while lines need only a look for line feeds. The stretch at an offset is found
 * by stepping outwards from it until a boundary test holds, and the neighbouring stretches are
 * found by asking again from its two edges. Nothing is kept between calls, so a word or sentence
 * query analyses the text anew.
 */
#include <pango/pango.h>
#include <vector>

#include "ui/TextAt.h"

namespace TextAt {
namespace {

// Pango's boundaries of every position of `text` (one more than its
// characters).
std::vector<PangoLogAttr> AttrsOf(const wxString& text)
{
    // Pango takes the length in bytes but fills one attribute per character and one for the end,
    // hence the two different sizes.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    std::vector<PangoLogAttr> attrs(text.length() + 1);
    pango_get_log_attrs(utf8.data(), int(utf8.length()), -1, pango_language_from_string("ja"),
                        attrs.data(), int(attrs.size()));
    return attrs;
}

using Test = bool (*)(const std::vector<PangoLogAttr>&, const wxString&, long);

bool WordStart(const std::vector<PangoLogAttr>& a, const wxString&, long i)
{
    return a[size_t(i)].is_word_start;
}
bool WordEnd(const std::vector<PangoLogAttr>& a, const wxString&, long i)
{
    return a[size_t(i)].is_word_end;
}
bool SentenceStart(const std::vector<PangoLogAttr>& a, const wxString&, long i)
{
    return a[size_t(i)].is_sentence_start;
}
bool SentenceEnd(const std::vector<PangoLogAttr>& a, const wxString&, long i)
{
    return a[size_t(i)].is_sentence_end;
}
// A line starts at the text's start and after each line feed.
bool LineStart(const std::vector<PangoLogAttr>&, const wxString& t, long i)
{
    // The test for 0 must come first, as it keeps i - 1 from going below the text.
    return i == 0 || t[size_t(i - 1)] == '\n';
}
// A line ends before its line feed (and at the text's end).
bool LineEnd(const std::vector<PangoLogAttr>&, const wxString& t, long i)
{
    // Likewise the end is tested before the text is indexed there.
    return i == long(t.length()) || t[size_t(i)] == '\n';
}

// Char has no test and gives null, so At must answer it before it calls the result.
Test TestOf(Boundary b)
{
    switch (b) {
    case Boundary::WordStart:
        return WordStart;
    case Boundary::WordEnd:
        return WordEnd;
    case Boundary::SentenceStart:
        return SentenceStart;
    case Boundary::SentenceEnd:
        return SentenceEnd;
    case Boundary::LineStart:
        return LineStart;
    case Boundary::LineEnd:
        return LineEnd;
    case Boundary::Char:
        break;
    }
    return nullptr;
}

} // namespace

Range At(const wxString& text, long offset, Boundary boundary)
{
    const long n = long(text.length());
    if (offset < 0)
        offset = 0;
    if (offset >= n)
        return Range{n, n};
    if (boundary == Boundary::Char)
        return Range{offset, offset + 1};
    // The line tests never read the attributes, so an empty vector spares the analysis. A new test
    // that reads them must not take this branch.
    const std::vector<PangoLogAttr> attrs =
        boundary == Boundary::LineStart || boundary == Boundary::LineEnd
            ? std::vector<PangoLogAttr>()
            : AttrsOf(text);
    const Test is = TestOf(boundary);
    // From the last boundary at or before the offset to the next one after
    // it.
    long start = offset;
    while (start > 0 && !is(attrs, text, start))
        --start;
    // Starting one further on makes the stretch at least one character long, even when the offset
    // is itself a boundary. In "foo bar", offset 3 with WordEnd gives 3 to 7, " bar".
    long end = offset + 1;
    while (end < n && !is(attrs, text, end))
        ++end;
    return Range{start, end};
}

Range Before(const wxString& text, long offset, Boundary boundary)
{
    const Range at = At(text, offset, boundary);
    // An offset past the end still has a stretch before it: At gives n to n there, and n - 1 lies
    // in the last one.
    if (at.start <= 0)
        return Range{0, 0};
    return At(text, at.start - 1, boundary);
}

Range After(const wxString& text, long offset, Boundary boundary)
{
    const long n = long(text.length());
    const Range at = At(text, offset, boundary);
    if (at.end >= n)
        return Range{n, n};
    return At(text, at.end, boundary);
}

Range UnitAt(const wxString& text, long offset, Unit unit)
{
    const long n = long(text.length());
    if (offset < 0)
        offset = 0;
    if (offset >= n)
        return Range{n, n};
    switch (unit) {
    case Unit::Char:
        return Range{offset, offset + 1};
    case Unit::Line: {
        long start = offset;
        while (start > 0 && text[size_t(start - 1)] != '\n')
            --start;
        // Starts at the offset itself, so a line feed belongs to the line it ends and an empty
        // line gives an empty range.
        long end = offset;
        while (end < n && text[size_t(end)] != '\n')
            ++end;
        return Range{start, end};
    }
    case Unit::Word:
    case Unit::Sentence:
        break;
    }
    const std::vector<PangoLogAttr> attrs = AttrsOf(text);
    const bool word = unit == Unit::Word;
    const auto startsAt = [&](long i) {
        return word ? attrs[size_t(i)].is_word_start : attrs[size_t(i)].is_sentence_start;
    };
    const auto endsAt = [&](long i) {
        return word ? attrs[size_t(i)].is_word_end : attrs[size_t(i)].is_sentence_end;
    };
    long start = offset;
    while (start > 0 && !startsAt(start))
        --start;
    long end = offset + 1;
    while (end < n && !endsAt(end))
        ++end;
    return Range{start, end};
}

} // namespace TextAt
