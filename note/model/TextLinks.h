// Web addresses in a note's text, found as the note's text control finds
// them: a run of non-blank characters that starts (after any leading
// punctuation) with one of the address prefixes, up to its last character
// that is not punctuation (a slash stays).
#pragma once

#include <wx/string.h>

#include <vector>

namespace TextLinks {

struct Range
{
    // Character positions in the text: [start, end).
    size_t start;
    size_t end;
    bool operator==(const Range& o) const { return start == o.start && end == o.end; }
};

std::vector<Range> Find(const wxString& text);

} // namespace TextLinks
