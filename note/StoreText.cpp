#include "note/StoreText.h"

#include <glib.h>
#include <wx/strconv.h>

namespace {
// CR LF pairs become line breaks; a lone CR stays as it is.
wxString JoinLines(const wxString& text)
{
    wxString joined = text;
    joined.Replace("\r\n", "\n");
    return joined;
}

bool DecodeWith(const wxMBConv& conv, const std::string& bytes, wxString* text)
{
    if (bytes.empty()) {
        text->clear();
        return true;
    }
    *text = wxString(bytes.data(), conv, bytes.size());
    return !text->empty();
}
} // namespace

wxString StoreText::Decode(const std::string& bytes, Source* source)
{
    wxString text;
    Source from = Source::Utf8;
    // Strict: an invalid sequence fails the whole text instead of being
    // mapped to private characters.
    if (!DecodeWith(wxMBConvStrictUTF8(), bytes, &text)) {
        wxCSConv shiftJis(wxFONTENCODING_CP932);
        if (shiftJis.IsOk() && DecodeWith(shiftJis, bytes, &text)) {
            from = Source::ShiftJis;
        } else {
            from = Source::Undecodable;
            gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
            text = wxString::FromUTF8(valid);
            g_free(valid);
        }
    }
    if (source)
        *source = from;
    return JoinLines(text);
}

std::string StoreText::Encode(const wxString& text)
{
    wxString crlf = JoinLines(text);
    crlf.Replace("\n", "\r\n");
    const wxScopedCharBuffer utf8 = crlf.utf8_str();
    return std::string(utf8.data(), utf8.length());
}
