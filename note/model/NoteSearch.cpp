#include "note/model/NoteSearch.h"

#include <glib.h>

#include <cstring>
#include <iterator>
#include <memory>

namespace {
// Frees what GLib gave.
struct GFreeDeleter
{
    void operator()(gchar* p) const { g_free(p); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

// Katakana that have a hiragana twin lie 0x60 above it: ァ (U+30A1) to ヶ
// (U+30F6), and the iteration marks ヽ ヾ (U+30FD, U+30FE). The long vowel
// mark and the middle dot are shared by both and stay.
gunichar ToHiragana(gunichar c)
{
    if ((c >= 0x30A1 && c <= 0x30F6) || c == 0x30FD || c == 0x30FE)
        return c - 0x60;
    return c;
}
} // namespace

std::string NoteSearch::Fold(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    // Bytes that are not UTF-8 become U+FFFD first: GLib's normalisation
    // answers null for them.
    GText valid(g_utf8_make_valid(utf8.data(), static_cast<gssize>(utf8.size())));
    GText normal(g_utf8_normalize(valid.get(), -1, G_NORMALIZE_NFKC));
    if (!normal)
        return {};
    GText folded(g_utf8_casefold(normal.get(), -1));
    std::string out;
    out.reserve(strlen(folded.get()));
    for (const gchar* p = folded.get(); *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        // Only the kana change; every other character is copied as it is.
        const gunichar k = ToHiragana(c);
        if (k == c) {
            out.append(p, g_utf8_next_char(p) - p);
        } else {
            gchar buf[6];
            out.append(buf, g_unichar_to_utf8(k, buf));
        }
    }
    return out;
}

NoteSearch::Words NoteSearch::WordsOf(std::string_view query)
{
    const std::string folded = Fold(query);
    Words words;
    std::string word;
    for (const gchar* p = folded.c_str(); *p; p = g_utf8_next_char(p)) {
        if (g_unichar_isspace(g_utf8_get_char(p))) {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word.append(p, g_utf8_next_char(p) - p);
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

bool NoteSearch::HoldsAll(std::string_view folded, const Words& words)
{
    // Both are UTF-8: a whole character found as bytes is found as a
    // character.
    for (const std::string& word : words)
        if (folded.find(word) == std::string_view::npos)
            return false;
    return true;
}

bool NoteSearch::Matches(long id, unsigned version, const std::function<std::string()>& text,
                         const Words& words)
{
    if (words.empty())
        return true;
    return HoldsAll(_foldedText(id, version, text), words);
}

const std::string& NoteSearch::_foldedText(long id, unsigned version,
                                           const std::function<std::string()>& text)
{
    auto [it, added] = _folded.try_emplace(id);
    if (added || it->second.version != version) {
        it->second.version = version;
        it->second.folded = Fold(text());
    }
    return it->second.folded;
}

void NoteSearch::KeepOnly(const std::unordered_set<long>& ids)
{
    for (auto it = _folded.begin(); it != _folded.end();)
        it = ids.count(it->first) ? std::next(it) : _folded.erase(it);
}
