// A long text cut into the pieces its view lays out one at a time.
#include "note/model/TextPieces.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {
// Each start counts from the beginning of the whole text, not of the piece's paragraph.
std::vector<std::pair<size_t, size_t>> Spans(const TextPieces& pieces)
{
    std::vector<std::pair<size_t, size_t>> spans;
    for (size_t i = 0; i < pieces.Count(); ++i)
        spans.emplace_back(pieces[i].start, pieces[i].length);
    return spans;
}
} // namespace

TEST(TextPieces, ParagraphsAndPartsOfLongOnesCoverTheText)
{
    const size_t n = TextPieces::kLongest;
    // The blank sits at index n - 100, so the first piece keeps it and is n - 99 long; the 300
    // letters after it form the second.
    const wxString blanks = wxString('x', n - 100) + " " + wxString('y', 300);
    struct Case
    {
        const char* what;
        wxString text;
        // Line breaks belong to no piece: "a\nbc\n" has pieces at 0, 2 and 5, skipping indices 1
        // and 4. The empty last paragraph still gets a piece, and so does an empty text.
        std::vector<std::pair<size_t, size_t>> spans;
    } cases[] = {
        {"empty", "", {{0, 0}}},
        {"one line", "abc", {{0, 3}}},
        {"paragraphs and a last empty one", "a\nbc\n", {{0, 1}, {2, 2}, {5, 0}}},
        {"empty lines", "\n\n", {{0, 0}, {1, 0}, {2, 0}}},
        {"a long line without blanks", wxString('x', n + 10), {{0, n}, {n, 10}}},
        {"a long line cut after its blank", blanks, {{0, n - 99}, {n - 99, 300}}},
        {"exactly as long as a piece", wxString('x', n), {{0, n}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextPieces pieces;
        pieces.SetText(c.text);
        EXPECT_EQ(Spans(pieces), c.spans);
    }
    EXPECT_EQ(Spans(TextPieces()), (std::vector<std::pair<size_t, size_t>>{{0, 0}}))
        << "no text yet: as an empty one";

    // Any text: the pieces, joined by the line breaks between paragraphs,
    // are the text, and their widths add up to the text's.
    std::mt19937 random(7);
    // The fixed seed yields the same texts on every run, so the round number in a failure is
    // enough to find its text again.
    for (int round = 0; round < 50; ++round) {
        wxString text;
        const size_t length = random() % (3 * n);
        double ems = 0;
        for (size_t i = 0; i < length; ++i) {
            // Letters, some blanks and wide characters, and line breaks in
            // every other round only, so that paragraphs grow long.
            const int roll = static_cast<int>(random() % 1000);
            // In even rounds a roll of 0 or 1 falls through to the blank, so those texts are one
            // single paragraph.
            const wxUniChar c = roll < 2 && round % 2 ? wxUniChar('\n')
                                : roll < 5            ? wxUniChar(' ')
                                : roll < 60           ? wxUniChar(0x6728)
                                                      : wxUniChar('a');
            text += c;
            // Halves and ones add up exactly in a double, so summing by piece or by character
            // gives the same total.
            ems += c == '\n' ? 0 : (c.GetValue() > 0xff ? 1.0 : 0.5);
        }
        TextPieces pieces;
        pieces.SetText(text);
        wxString joined;
        double summed = 0;
        for (size_t i = 0; i < pieces.Count(); ++i) {
            ASSERT_EQ(pieces[i].start, joined.length()) << "round " << round;
            ASSERT_LE(pieces[i].length, n);
            joined += text.Mid(pieces[i].start, pieces[i].length);
            summed += pieces[i].ems;
            // A line break follows only a piece that ends its paragraph; after a cut inside a long
            // one, the next character is ordinary text. The last piece is left out because nothing
            // may stand at that index.
            if (i + 1 < pieces.Count() && text[joined.length()] == '\n')
                joined += '\n';
        }
        EXPECT_EQ(joined, text) << "round " << round;
        EXPECT_DOUBLE_EQ(summed, ems) << "round " << round;
    }
}

TEST(TextPieces, HeightsAreEstimatedUntilMeasuredAndForgottenWithTheWidth)
{
    TextPieces pieces;
    // 40 narrow characters (20 line heights wide), an empty line, 10 wide
    // characters (10 line heights wide).
    pieces.SetText(wxString('a', 40) + "\n\n" + wxString(wxUniChar(0x6728), 10));
    pieces.SetMetrics(100, 10);
    EXPECT_EQ(pieces.HeightOf(0), 20) << "200 pixels wide on lines of 100";
    EXPECT_EQ(pieces.HeightOf(1), 10) << "an empty line is a line";
    // Ten wide characters at 10 pixels fill the 100 pixel line exactly, which must not round up to
    // a second line.
    EXPECT_EQ(pieces.HeightOf(2), 10);
    EXPECT_EQ(pieces.Total(), 40);

    // The measured 30 replaces the estimate of 20, so the total grows by the difference, from 40
    // to 50.
    pieces.Measure(0, 30);
    EXPECT_EQ(pieces.HeightOf(0), 30);
    EXPECT_EQ(pieces.Total(), 50);
    int top = -1;
    struct Case
    {
        int y;
        size_t piece;
        // The top of the piece found, not the y asked for. With heights 30, 10 and 10 the tops are
        // 0, 30 and 40; a y on a boundary belongs to the lower piece, and one outside the text
        // goes to the first or last.
        int top;
    } cases[] = {{-5, 0, 0}, {0, 0, 0}, {29, 0, 0}, {30, 1, 30}, {45, 2, 40}, {500, 2, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(pieces.At(c.y, &top), c.piece);
        EXPECT_EQ(top, c.top);
    }

    pieces.SetMetrics(100, 10);
    EXPECT_EQ(pieces.HeightOf(0), 30) << "same metrics: kept";
    // At half the width, the 200 pixels of the first piece need four lines and the 100 of the last
    // need two. The measured 30 no longer counts.
    pieces.SetMetrics(50, 10);
    EXPECT_EQ(pieces.HeightOf(0), 40) << "narrower: estimated again";
    EXPECT_EQ(pieces.HeightOf(2), 20);
}
