#include "note/store/StoreText.h"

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

const char kReplacement[] = "\xEF\xBF\xBD";

// `bytes` as valid UTF-8 without NULs, each run of invalid bytes and NULs
// one replacement character: a file of zeros (what a crash can leave) shows
// as one mark, not as a million, which a text control lays out for minutes.
std::string Sanitized(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    bool inRun = false;
    while (p < end) {
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == 0 || c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            if (!inRun)
                out += kReplacement;
            inRun = true;
            ++p;
            continue;
        }
        const char* next = g_utf8_next_char(p);
        out.append(p, next);
        p = next;
        inRun = false;
    }
    return out;
}

// The length of `bytes` without a UTF-8 sequence that the end cut off.
size_t WholeUtf8Length(const std::string& bytes)
{
    size_t start = bytes.size();
    // A sequence is at most four bytes: its lead byte is among the last four.
    for (size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
        const unsigned char c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        start = bytes.size() - back;
        return need > back ? start : bytes.size();
    }
    return bytes.size();
}
} // namespace

wxString StoreText::Decode(const std::string& whole, Source* source, bool cutShort)
{
    const std::string bytes = cutShort ? whole.substr(0, WholeUtf8Length(whole)) : whole;
    wxString text;
    Source from = Source::Utf8;
    // Strict: an invalid sequence fails the whole text instead of being
    // mapped to private characters.
    if (!DecodeWith(wxMBConvStrictUTF8(), bytes, &text)) {
        // One converter for every text, made once: texts are decoded by
        // more than one thread at a time (it guards its own state).
        static const wxCSConv shiftJis(wxFONTENCODING_CP932);
        if (shiftJis.IsOk() && DecodeWith(shiftJis, bytes, &text)) {
            from = Source::ShiftJis;
        } else {
            from = Source::Undecodable;
            text = wxString::FromUTF8(Sanitized(bytes));
        }
    }
    // GTK's text buffer ends a text at its first NUL.
    if (text.find(wxUniChar(0)) != wxString::npos) {
        wxString clean;
        clean.reserve(text.length());
        bool inRun = false;
        for (const wxUniChar c : text) {
            if (c == 0 && inRun)
                continue;
            inRun = c == 0;
            clean += inRun ? wxUniChar(0xFFFD) : c;
        }
        text = clean;
        from = Source::Undecodable;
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

bool StoreText::IsOwnForm(const std::string& bytes, Source source)
{
    // Decoding joins CR LF into a line break and encoding splits it again;
    // a line break alone would come back as CR LF, and CR CR LF as CR LF
    // (encoding joins the CR LF that decoding left).
    if (source != Source::Utf8)
        return false;
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
        if (at == 0 || bytes[at - 1] != '\r' || (at >= 2 && bytes[at - 2] == '\r'))
            return false;
    return true;
}
