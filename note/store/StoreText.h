// A note's text as the bytes of its text file, and back. Files are written
// in UTF-8 with CR LF line ends and no byte-order mark; files written on a
// Japanese Windows system (Shift_JIS, code page 932) are read as well.
#pragma once

#include <wx/string.h>

#include <string>

class StoreText
{
public:
    enum class Source
    {
        Utf8,
        ShiftJis,
        // Neither, or holding NUL bytes, which no text control shows:
        // invalid bytes and NULs became replacement characters.
        Undecodable,
    };

    // The text of a file's bytes; CR LF and LF both end a line. A UTF-8
    // sequence cut off at the end of the bytes is left out when `cutShort`.
    static wxString Decode(const std::string& bytes, Source* source = nullptr,
                           bool cutShort = false);
    // The file's bytes for a text.
    static std::string Encode(const wxString& text);
    // Whether `bytes`, decoded from `source` in whole, are what Encode
    // writes for their text: UTF-8 with every line ended by CR LF.
    static bool IsOwnForm(const std::string& bytes, Source source);
};
