/*
 * Walks the text once, word by word, trims punctuation from both ends of each word and keeps those
 * that begin with a known prefix. The ranges come out in text order without overlap, at most one
 * for each word.
 */
#include "note/model/TextLinks.h"

#include <glib.h>

namespace TextLinks {

namespace {
const char* const kPrefixes[] = {
    "http://", "ftp://",  "www.",      "ftp.",   "mailto://", "https://",    "file://",
    "nntp://", "news://", "telnet://", "mms://", "gopher://", "prospero://", "wais://",
};

bool IsBlank(wxUniChar c)
{
    return g_unichar_isspace(c.GetValue());
}

bool IsPunct(wxUniChar c)
{
    return g_unichar_ispunct(c.GetValue());
}

bool StartsAddress(const wxString& text, size_t start, size_t end)
{
    // The buffer refers to the string: kept alive beside it.
    const wxString mid = text.Mid(start, end - start);
    const wxScopedCharBuffer word = mid.utf8_str();
    for (const char* prefix : kPrefixes) {
        const size_t n = strlen(prefix);
        if (word.length() > n && g_ascii_strncasecmp(word.data(), prefix, n) == 0)
            return true;
    }
    return false;
}
} // namespace

std::vector<Range> Find(const wxString& text)
{
    std::vector<Range> found;
    const size_t length = text.length();
    size_t i = 0;
    while (i < length) {
        while (i < length && IsBlank(text[i]))
            ++i;
        size_t wordEnd = i;
        while (wordEnd < length && !IsBlank(text[wordEnd]))
            ++wordEnd;
        size_t start = i, end = wordEnd;
        while (start < end && IsPunct(text[start]))
            ++start;
        while (end > start && IsPunct(text[end - 1]) && text[end - 1] != '/')
            --end;
        if (start < end && StartsAddress(text, start, end))
            found.push_back({start, end});
        // Continues after the untrimmed word; going on from the trimmed end would scan its
        // trailing punctuation again as a word.
        i = wordEnd;
    }
    return found;
}

} // namespace TextLinks
