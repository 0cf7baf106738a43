// Web addresses in a note's text, found as the note's text control finds them.
#include "note/model/TextLinks.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

TEST(TextLinks, FindsTheAddressesTheTextControlMarks)
{
    struct Case
    {
        const char* text;
        // Start and end, the end not included, counted in characters and not in UTF-8 bytes: in
        // the last case the address starts at 2, though four bytes precede it. A closing bracket
        // and full stop after an address stay outside.
        std::vector<std::pair<size_t, size_t>> links;
    } cases[] = {
        {"", {}},
        {"plain words, www and http: alone", {}},
        {"http://", {}},
        {"https://example.com/", {{0, 20}}},
        {"see (https://example.com/x). now", {{5, 26}}},
        {"www.example.org\nftp.example.org", {{0, 15}, {16, 31}}},
        {"HTTP://UPPER.example, mailto://a@b", {{0, 20}, {22, 34}}},
        {"file:///tmp/a\tnews://x", {{0, 13}, {14, 22}}},
        {"\xe6\x9c\xa8 https://\xe6\x97\xa5.jp \xe8\x93\xae", {{2, 14}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Pairs compare and print in gtest without help from Range.
        std::vector<std::pair<size_t, size_t>> found;
        for (const TextLinks::Range& r : TextLinks::Find(wxString::FromUTF8(c.text)))
            found.emplace_back(r.start, r.end);
        EXPECT_EQ(found, c.links);
    }
}
