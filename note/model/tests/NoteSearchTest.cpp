// Finding notes by their text: the folded form, the words of a query, and the
// folded texts kept for each version of a note's text.
#include "note/model/NoteSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(NoteSearch, ATextHoldsAQueryRegardlessOfCaseWidthAndKana)
{
    struct Case
    {
        const char* what;
        const char* text;
        const char* query;
        bool holds;
    } cases[] = {
        {"no words", "anything", "", true},
        {"spaces only", "anything", " \t\xe3\x80\x80 ", true},
        {"an empty text", "", "a", false},
        {"case", "Shopping LIST", "shopping list", true},
        {"case, the other way", "milk", "MILK", true},
        {"case beyond ASCII", "\xc3\x84PFEL", "\xc3\xa4pfel", true},
        {"full-width letters in the text", "\xef\xbc\xa1\xef\xbc\xa2\xef\xbc\xa3", "abc", true},
        {"full-width digits in the query", "room 42", "\xef\xbc\x94\xef\xbc\x92", true},
        // ｶﾀｶﾅ (half-width) finds カタカナ and かたかな.
        {"half-width katakana", "\xe3\x82\xab\xe3\x82\xbf\xe3\x82\xab\xe3\x83\x8a",
         "\xef\xbd\xb6\xef\xbe\x80\xef\xbd\xb6\xef\xbe\x85", true},
        {"katakana query, hiragana text", "\xe3\x81\x8b\xe3\x81\x9f\xe3\x81\x8b\xe3\x81\xaa",
         "\xe3\x82\xab\xe3\x82\xbf\xe3\x82\xab\xe3\x83\x8a", true},
        // ｶﾞ (two half-width characters) is ガ, and so が.
        {"half-width voiced mark", "\xe3\x81\x8c\xe3\x81\xa3\xe3\x81\x93\xe3\x81\x86",
         "\xef\xbd\xb6\xef\xbe\x9e", true},
        {"the long vowel mark stays", "\xe3\x83\xa1\xe3\x83\xbc\xe3\x83\xab",
         "\xe3\x82\x81\xe3\x83\xbc\xe3\x82\x8b", true},
        {"a kana that differs", "\xe3\x81\x8b", "\xe3\x81\x8c", false},
        {"several words, all held, any order", "buy milk and eggs", "eggs MILK", true},
        {"several words, one missing", "buy milk and eggs", "milk bread", false},
        {"words split at the ideographic space", "\xe7\x89\x9b\xe4\xb9\xb3 and eggs",
         "eggs\xe3\x80\x80\xe7\x89\x9b\xe4\xb9\xb3", true},
        {"a word across a line break is not held", "milk\nshake", "milkshake", false},
        {"a word on a later line", "first line\nsecond line\nthird", "THIRD", true},
        {"a part of a word", "meeting", "eti", true},
        {"bytes that are not UTF-8 in the text",
         "ab\xff"
         "cd",
         "cd", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NoteSearch::HoldsAll(NoteSearch::Fold(c.text), NoteSearch::WordsOf(c.query)),
                  c.holds);
    }
}

TEST(NoteSearch, AQueryIsSplitIntoFoldedWords)
{
    using Words = NoteSearch::Words;
    EXPECT_EQ(NoteSearch::WordsOf(""), Words{});
    EXPECT_EQ(NoteSearch::WordsOf("  A\tbC \n"), (Words{"a", "bc"}));
    // The ideographic space, and full-width letters made plain.
    EXPECT_EQ(NoteSearch::WordsOf("\xef\xbc\xa1\xe3\x80\x80\xe3\x82\xa2"),
              (Words{"a", "\xe3\x81\x82"}));
}

TEST(NoteSearch, AFoldedTextIsMadeAgainOnlyForANewVersion)
{
    NoteSearch search;
    int asked = 0;
    std::string text = "Alpha";
    const auto get = [&] {
        ++asked;
        return text;
    };
    const NoteSearch::Words alpha = NoteSearch::WordsOf("alpha");
    const NoteSearch::Words beta = NoteSearch::WordsOf("beta");

    EXPECT_TRUE(search.Matches(7, 0, get, alpha));
    EXPECT_FALSE(search.Matches(7, 0, get, beta));
    EXPECT_EQ(asked, 1);

    // The text changed, with its version.
    text = "Beta";
    EXPECT_TRUE(search.Matches(7, 1, get, beta));
    EXPECT_FALSE(search.Matches(7, 1, get, alpha));
    EXPECT_EQ(asked, 2);

    // A query without words asks nothing.
    EXPECT_TRUE(search.Matches(8, 0, get, {}));
    EXPECT_EQ(asked, 2);

    // A note that is gone leaves nothing behind; one with its number later
    // is folded anew even at the same version.
    EXPECT_EQ(search.Kept(), 1u);
    search.Forget(7);
    EXPECT_EQ(search.Kept(), 0u);
    text = "Gamma";
    EXPECT_TRUE(search.Matches(7, 1, get, NoteSearch::WordsOf("gamma")));
    EXPECT_EQ(asked, 3);

    // Keeping only the notes that are still there.
    EXPECT_TRUE(search.Matches(9, 0, get, NoteSearch::WordsOf("gamma")));
    EXPECT_TRUE(search.Matches(10, 0, get, NoteSearch::WordsOf("gamma")));
    search.KeepOnly({7, 10});
    EXPECT_EQ(search.Kept(), 2u);
    EXPECT_TRUE(search.Matches(10, 0, get, NoteSearch::WordsOf("gamma")));
    EXPECT_TRUE(search.Matches(7, 1, get, NoteSearch::WordsOf("gamma")));
    EXPECT_EQ(asked, 5);

    // Folded beforehand, once for each version: the keystroke then asks
    // for nothing.
    search.Prepare(10, 0, get);
    search.Prepare(11, 0, get);
    EXPECT_EQ(asked, 6);
    EXPECT_TRUE(search.Matches(11, 0, get, NoteSearch::WordsOf("gamma")));
    EXPECT_EQ(asked, 6);
}
