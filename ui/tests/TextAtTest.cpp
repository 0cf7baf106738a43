/*
 * Checks the stretches and units of TextAt against tables of short texts, and then offsets outside
 * the text. The tables state the expected text rather than the offsets, so a range is cut out of
 * its text before it is compared. Only the last test compares ranges themselves, because different
 * empty ranges would all read as "".
 */
#include "ui/TextAt.h"

#include <gtest/gtest.h>

namespace {

using TextAt::Boundary;
using TextAt::Range;
using TextAt::Unit;

wxString Of(const wxString& text, Range r)
{
    return text.Mid(size_t(r.start), size_t(r.end - r.start));
}

// 16 characters: the line feed is at 8 and "Baz" starts at 9.
const wxString kTwoLines = wxString::FromUTF8("foo bar.\nBaz qux");

// One query and the three texts expected for it: the stretch at the offset and its two neighbours,
// "" where there is none.
struct StretchCase
{
    const char* text;
    long offset;
    Boundary boundary;
    const char* at;
    const char* before;
    const char* after;
};

// What a screen reader asks for when it reads by character, word or line:
// each stretch reaches from one boundary to the next, the stretches before
// and after meet it, and offsets count characters, not bytes.
TEST(TextAtTest, StretchesReachFromBoundaryToBoundary)
{
    // Offset 16 is the end of the text: the stretch there is empty, yet the one before it is the
    // whole last line. The emoji's literal is split because a "b" right after \x80 would be read
    // as one more hex digit.
    const StretchCase cases[] = {
        {"foo bar.\nBaz qux", 0, Boundary::Char, "f", "", "o"},
        {"foo bar.\nBaz qux", 1, Boundary::WordStart, "foo ", "", "bar.\n"},
        {"foo bar.\nBaz qux", 3, Boundary::WordStart, "foo ", "", "bar.\n"},
        {"foo bar.\nBaz qux", 0, Boundary::WordEnd, "foo", "", " bar"},
        {"foo bar.\nBaz qux", 3, Boundary::WordEnd, " bar", "foo", ".\nBaz"},
        {"foo bar.\nBaz qux", 2, Boundary::LineStart, "foo bar.\n", "", "Baz qux"},
        {"foo bar.\nBaz qux", 12, Boundary::LineStart, "Baz qux", "foo bar.\n", ""},
        {"foo bar.\nBaz qux", 12, Boundary::LineEnd, "\nBaz qux", "foo bar.", ""},
        {"foo bar.\nBaz qux", 16, Boundary::LineStart, "", "Baz qux", ""},
        // Characters beyond the first 65536 and in several bytes of UTF-8.
        {"a\xF0\x9F\x98\x80"
         "b",
         1, Boundary::Char, "\xF0\x9F\x98\x80", "a", "b"},
        {"\xE4\xBB\x8A\xE6\x97\xA5\n\xE6\x98\x8E\xE6\x97\xA5", 3, Boundary::LineStart,
         "\xE6\x98\x8E\xE6\x97\xA5", "\xE4\xBB\x8A\xE6\x97\xA5\n", ""},
    };
    for (const StretchCase& c : cases) {
        const wxString text = wxString::FromUTF8(c.text);
        // Names the row in a failure's message, as the rows share the same checks.
        SCOPED_TRACE(wxString::Format("\"%s\" at %ld, boundary %d", text, c.offset, int(c.boundary))
                         .utf8_string());
        const Range at = TextAt::At(text, c.offset, c.boundary);
        EXPECT_EQ(Of(text, at), wxString::FromUTF8(c.at));
        // Holds for offsets from 0 on; a negative one is moved up to 0 and would fail here.
        EXPECT_LE(at.start, c.offset);
        EXPECT_EQ(Of(text, TextAt::Before(text, c.offset, c.boundary)),
                  wxString::FromUTF8(c.before));
        EXPECT_EQ(Of(text, TextAt::After(text, c.offset, c.boundary)), wxString::FromUTF8(c.after));
    }
}

TEST(TextAtTest, UnitsLeaveOutWhatLiesBetweenThem)
{
    struct Case
    {
        const char* text;
        long offset;
        Unit unit;
        const char* unitText;
    };
    // Offset 8 is the line feed itself, which counts to the first line but is left out of its
    // text. In the English sentence row, offset 7 lies in "Two", so the range runs from 5 to the
    // end at 15, without the space at 4.
    const Case cases[] = {
        {"foo bar.\nBaz qux", 5, Unit::Word, "bar"},
        {"foo bar.\nBaz qux", 12, Unit::Line, "Baz qux"},
        {"foo bar.\nBaz qux", 8, Unit::Line, "foo bar."},
        {"foo bar.\nBaz qux", 20, Unit::Line, ""},
        {"One. Two three.", 7, Unit::Sentence, "Two three."},
        // Sentences of Japanese end at their full stop.
        {"\xE9\x9B\xA8\xE3\x80\x82\xE6\x99\xB4\xE3\x82\x8C\xE3\x80\x82", 3, Unit::Sentence,
         "\xE6\x99\xB4\xE3\x82\x8C\xE3\x80\x82"},
    };
    for (const Case& c : cases) {
        const wxString text = wxString::FromUTF8(c.text);
        SCOPED_TRACE(wxString::Format("\"%s\" at %ld", text, c.offset).utf8_string());
        EXPECT_EQ(Of(text, TextAt::UnitAt(text, c.offset, c.unit)), wxString::FromUTF8(c.unitText));
    }
}

TEST(TextAtTest, OffsetsOutsideTheTextGiveEmptyStretches)
{
    // Past the end the range is empty at the text's length, not at the offset asked for.
    EXPECT_EQ(TextAt::At(kTwoLines, 99, Boundary::WordStart), (Range{16, 16}));
    // A negative offset counts as 0 and so gives the first character, not an empty range.
    EXPECT_EQ(TextAt::At(kTwoLines, -3, Boundary::Char), (Range{0, 1}));
    // In an empty text offset 0 is already the end, so no boundary is looked for.
    EXPECT_EQ(TextAt::At(wxString(), 0, Boundary::LineStart), (Range{0, 0}));
    EXPECT_EQ(TextAt::UnitAt(wxString(), 0, Unit::Word), (Range{0, 0}));
}

} // namespace
