/*
 * Translates between the entries of the settings file and plain records of the palette and the
 * notes, and makes and checks note identities and text file names. Reading notes takes two steps:
 * CountNotes decides which stored indices are notes, and ReadNotes turns them into records, with
 * numbers clamped and parents given as positions in the result. WriteNotes numbers the notes by
 * position again. The `asWritten` flag is handed through all the reads of a record and can only go
 * from true to false on the way.
 */
#include "note/store/SettingsFormat.h"

#include <glib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {
// Every key of the settings file, each spelled once.
namespace Key {
const char* const kPaletteX = "CtrlPanelX";
const char* const kPaletteY = "CtrlPanelY";
const char* const kPaletteW = "CtrlPanelW";
const char* const kPaletteH = "CtrlPanelH";
const char* const kPaletteShow = "CtrlPanelShow";
const char* const kCount = "TagCount";
const char* const kX = ".x";
const char* const kY = ".y";
const char* const kW = ".w";
const char* const kH = ".h";
const char* const kClipHeight = ".clipPanelHeight";
const char* const kShow = ".show";
const char* const kOpen = ".open";
const char* const kParent = ".parent";
const char* const kStayOnTop = ".stayOnTop";
const char* const kUid = ".uid";
} // namespace Key

// NoteEntryIndex accepts these suffixes alone, so a key with another one does not show that a note
// exists.
const char* const kNoteSuffixes[] = {Key::kX,          Key::kY,    Key::kW,    Key::kH,
                                     Key::kClipHeight, Key::kShow, Key::kOpen, Key::kParent,
                                     Key::kStayOnTop,  Key::kUid};

std::string NoteKey(int index, const char* suffix)
{
    return "Tag" + std::to_string(index) + suffix;
}

void WriteInt(SettingsFile& settings, const std::string& key, int value)
{
    settings.Set(key, std::to_string(value));
}

// The index of a note entry's key ("Tag12.x" gives 12), or -1: the index
// written as the program writes it (no sign, no leading zero).
int NoteEntryIndex(std::string_view key)
{
    if (key.substr(0, 3) != "Tag")
        return -1;
    // "TagCount" starts with "Tag" too, but has no dot and is refused here.
    const size_t dot = key.find('.', 3);
    if (dot == std::string_view::npos)
        return -1;
    const std::string_view digits = key.substr(3, dot - 3);
    // INT_MAX has 10 digits, so longer numbers cannot fit, and 10 digits cannot overflow the long
    // long below. "Tag0.x" passes, "Tag00.x" does not.
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0'))
        return -1;
    long long index = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        index = index * 10 + (c - '0');
    }
    if (index > INT_MAX)
        return -1;
    // The suffix runs from the first dot to the end, so "Tag1.x.y" is compared as ".x.y" and
    // matches nothing.
    const std::string_view suffix = key.substr(dot);
    for (const char* known : kNoteSuffixes)
        if (suffix == known)
            return static_cast<int>(index);
    return -1;
}

int Clamp(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

// The value of `key` within [low, high], or the default. `asWritten`, when
// given and true, turns false unless the key's line is what WriteInt writes
// for the value answered.
int ReadBounded(const SettingsFile& config, const std::string& key, int defaultValue, int low,
                int high, bool* asWritten)
{
    std::string text;
    bool asSet = false;
    int value = defaultValue;
    const bool read = config.Get(key, &text, &asSet) && SettingsFormat::ParseInt(text, &value);
    if (!read)
        value = defaultValue;
    // The default is clamped as well, so the answer lies within the bounds whatever the file
    // holds.
    value = Clamp(value, low, high);
    // Compares spellings, not numbers: "007" reads as 7 but is not "7", and an x of 99999 is cut
    // to 32000, which its text does not say. A flag that is already false is left alone, so one
    // bad entry decides for the whole record.
    if (asWritten && *asWritten)
        *asWritten = read && asSet && text == std::to_string(value);
    return value;
}

// The same for a flag, written as 1 or 0.
bool ReadFlag(const SettingsFile& config, const std::string& key, bool defaultValue,
              bool* asWritten)
{
    // The full range of int keeps clamping out of the way: "2" reads as true. It still has to
    // clear the flag below, since the writers put only 1 or 0.
    const int value = ReadBounded(config, key, defaultValue ? 1 : 0, INT_MIN, INT_MAX, asWritten);
    if (asWritten && value != 0 && value != 1)
        *asWritten = false;
    return value != 0;
}

} // namespace

bool NoteRecord::operator==(const NoteRecord& o) const
{
    return x == o.x && y == o.y && w == o.w && h == o.h && clipHeight == o.clipHeight &&
           show == o.show && open == o.open && parent == o.parent && stayOnTop == o.stayOnTop &&
           uid == o.uid;
}

std::string SettingsFormat::UidFrom(const std::string& seed)
{
    GChecksum* sum = g_checksum_new(G_CHECKSUM_MD5);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(seed.data()),
                      static_cast<gssize>(seed.size()));
    // The checksum owns the string it returns, so it is copied before the checksum is freed. It is
    // 32 lowercase hexadecimal digits, which IsUid accepts.
    std::string uid = g_checksum_get_string(sum);
    g_checksum_free(sum);
    return uid;
}

std::string SettingsFormat::StoredUid(int index, const std::string& text)
{
    std::string seed = "note " + std::to_string(index);
    // The zero byte keeps index and text apart: without it, index 1 with the text "2" and index 12
    // with an empty text would both give "note 12". Any change to this seed gives the same notes
    // other identities.
    seed.push_back('\0');
    return UidFrom(seed + text);
}

std::string SettingsFormat::NewUid()
{
    // The system's own randomness (getrandom), not a seeded generator: two
    // machines, or two starts, never make the same identity.
    static std::random_device source;
    static const char kDigits[] = "0123456789abcdef";
    std::string uid;
    uid.reserve(32);
    // Four words of 32 bits, eight digits of 4 bits from each, make the 32 digits that IsUid asks
    // for.
    for (int word = 0; word < 4; ++word) {
        std::uint32_t bits = source();
        for (int digit = 0; digit < 8; ++digit, bits >>= 4)
            uid.push_back(kDigits[bits & 0xf]);
    }
    return uid;
}

bool SettingsFormat::IsUid(const std::string& text)
{
    // Uppercase digits are refused, so one identity has one spelling and can be compared as text.
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

const char* const SettingsFormat::kSettingsName = "settings.txt";

bool SettingsFormat::ParseInt(const std::string& text, int* value)
{
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    // Refuses an empty text and a minus sign alone.
    if (i == text.length())
        return false;
    long long n = 0;
    for (; i < text.length(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
        // One more than INT_MAX is let through because -2147483648 needs it; without the minus
        // sign it fails the range check at the end. Stopping here also keeps a long row of digits
        // from overflowing n.
        if (n > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        n = -n;
    if (n < INT_MIN || n > INT_MAX)
        return false;
    *value = static_cast<int>(n);
    return true;
}

// Unlike ReadBounded, neither clamps nor looks at how the line is written.
int SettingsFormat::ReadInt(const SettingsFile& config, const std::string& key, int defaultValue)
{
    std::string text;
    int value = defaultValue;
    if (config.Get(key, &text) && ParseInt(text, &value))
        return value;
    return defaultValue;
}

PaletteRecord SettingsFormat::ReadPalette(const SettingsFile& config, bool* asWritten)
{
    // A record as constructed holds the defaults, so they are stated once, in the struct.
    const PaletteRecord d;
    PaletteRecord p;
    p.x = ReadBounded(config, Key::kPaletteX, d.x, -kMaxCoord, kMaxCoord, asWritten);
    p.y = ReadBounded(config, Key::kPaletteY, d.y, -kMaxCoord, kMaxCoord, asWritten);
    // Any other negative extent would be a size the toolkit refuses; -1
    // keeps the palette's own.
    p.w = ReadBounded(config, Key::kPaletteW, d.w, -1, kMaxExtent, asWritten);
    p.h = ReadBounded(config, Key::kPaletteH, d.h, -1, kMaxExtent, asWritten);
    p.show = ReadFlag(config, Key::kPaletteShow, d.show, asWritten);
    return p;
}

void SettingsFormat::WritePalette(SettingsFile& config, const PaletteRecord& p)
{
    WriteInt(config, Key::kPaletteX, p.x);
    WriteInt(config, Key::kPaletteY, p.y);
    WriteInt(config, Key::kPaletteW, p.w);
    WriteInt(config, Key::kPaletteH, p.h);
    WriteInt(config, Key::kPaletteShow, p.show ? 1 : 0);
}

// Gathers every index that shows up in a text file name or an entry key, then lets the stored
// count choose among them. With a usable count the result runs from 0 without gaps; without one it
// is the gathered indices themselves.
NoteCount SettingsFormat::CountNotes(const SettingsFile& config,
                                     const std::vector<int>& textIndices)
{
    std::vector<int> present;
    // Drops negative numbers, such as the -1 that TextFileIndex answers for other names.
    for (int i : textIndices)
        if (i >= 0)
            present.push_back(i);
    config.ForEachKey([&present](std::string_view key) {
        if (const int i = NoteEntryIndex(key); i >= 0)
            present.push_back(i);
    });
    // A note usually shows up once for each of its entries and once for its text. Sorted and
    // without repeats, the list has each index once and the highest at its end.
    std::sort(present.begin(), present.end());
    present.erase(std::unique(present.begin(), present.end()), present.end());

    NoteCount count;
    // A missing or unreadable count becomes -1 and so takes the same way as a stored negative one.
    const int stored = ReadInt(config, Key::kCount, -1);
    if (stored >= 0) {
        // Indices in between with nothing at all still give a note, as they
        // always have; beyond the last index with something there is none.
        const int last = present.empty() ? -1 : *present.rbegin();
        // With a count of 5 and something at 0 and 2, n is min(5, 3, 10000) = 3: notes 0, 1 and 2,
        // with 5 kept as the claim. With a count of 2 and something at 4, n is 2 and index 4 is no
        // note.
        int n = std::min({stored, last + 1, kMaxNotes});
        if (n < stored)
            count.claimed = stored;
        for (int i = 0; i < n; ++i)
            count.indices.push_back(i);
        return count;
    }
    // Without a usable count, every index that has something is a note.
    count.recovered = !present.empty();
    // Gaps are not filled here: 0 and 3 give two notes, not four. The list is sorted, so the limit
    // keeps the lowest indices.
    for (int i : present) {
        if (static_cast<int>(count.indices.size()) == kMaxNotes)
            break;
        count.indices.push_back(i);
    }
    return count;
}

std::vector<NoteRecord> SettingsFormat::ReadNotes(const SettingsFile& config,
                                                  const NoteCount& count, bool* asWritten)
{
    const NoteRecord d;
    const size_t n = count.indices.size();
    // Written, the notes are numbered from 0, with their count.
    if (asWritten && *asWritten) {
        *asWritten = !count.recovered && count.claimed < 0;
        // Writing would renumber the notes if a stored index differed from its position, and so
        // change lines.
        for (size_t k = 0; k < n && *asWritten; ++k)
            *asWritten = count.indices[k] == static_cast<int>(k);
        // Called for the flag alone. With both bounds at n the value always comes out as n, so the
        // flag survives only if the entry says exactly that.
        ReadBounded(config, Key::kCount, -1, static_cast<int>(n), static_cast<int>(n), asWritten);
    }
    // Stored parent index to position among the created notes.
    std::unordered_map<int, int> position;
    std::unordered_set<std::string> uids;
    // Filled before any record is read, because a note's parent may come after it. With the
    // indices 0, 3 and 7, a stored parent of 7 becomes position 2.
    for (size_t k = 0; k < n; ++k)
        position.emplace(count.indices[k], static_cast<int>(k));
    std::vector<NoteRecord> notes(n);
    for (size_t k = 0; k < n; ++k) {
        const int i = count.indices[k];
        NoteRecord& r = notes[k];
        r.x = ReadBounded(config, NoteKey(i, Key::kX), d.x, -kMaxCoord, kMaxCoord, asWritten);
        r.y = ReadBounded(config, NoteKey(i, Key::kY), d.y, -kMaxCoord, kMaxCoord, asWritten);
        std::string unused;
        // Both coordinates must be missing; one stored coordinate is enough to leave the place as
        // read. The steps run from 30 for the first note to 600 for the twentieth, then start at
        // 30 again.
        if (count.recovered && !config.Get(NoteKey(i, Key::kX), &unused) &&
            !config.Get(NoteKey(i, Key::kY), &unused)) {
            // Notes found by their texts alone are fanned out, so that each
            // can be seen.
            r.x = r.y = kRecoveredStep * (1 + static_cast<int>(k) % 20);
        }
        r.w = ReadBounded(config, NoteKey(i, Key::kW), d.w, NoteGeometry::kMinWidth, kMaxExtent,
                          asWritten);
        r.h = ReadBounded(config, NoteKey(i, Key::kH), d.h, NoteGeometry::kMinHeight, kMaxExtent,
                          asWritten);
        r.clipHeight = ReadBounded(config, NoteKey(i, Key::kClipHeight), d.clipHeight, 0,
                                   kMaxExtent, asWritten);
        r.show = ReadFlag(config, NoteKey(i, Key::kShow), d.show, asWritten);
        r.open = ReadFlag(config, NoteKey(i, Key::kOpen), d.open, asWritten);
        // Works on a copy, so that the spelling of the entry and the mapping of its index can be
        // judged together below.
        bool parentAsWritten = asWritten && *asWritten;
        const int parent = ReadBounded(config, NoteKey(i, Key::kParent), d.parent, INT_MIN, INT_MAX,
                                       &parentAsWritten);
        // CountNotes gives no negative index, so a stored -1 is never found and stays -1, as
        // written. A parent of 9 that was not counted also becomes -1, but differs from what is
        // stored and clears the flag.
        const auto found = position.find(parent);
        r.parent = found == position.end() ? -1 : found->second;
        if (asWritten)
            *asWritten = parentAsWritten && r.parent == parent;
        r.stayOnTop = ReadFlag(config, NoteKey(i, Key::kStayOnTop), d.stayOnTop, asWritten);
        bool uidAsSet = false;
        // The insertion comes last, so only well-formed identities are remembered, and of two
        // notes with the same one the earlier keeps it. Get may have put a bad text into the
        // record by then, which is why the other branch clears it.
        if (config.Get(NoteKey(i, Key::kUid), &r.uid, &uidAsSet) && IsUid(r.uid) &&
            uids.insert(r.uid).second) {
            if (asWritten && !uidAsSet)
                *asWritten = false;
        } else {
            r.uid.clear();
            if (asWritten)
                *asWritten = false;
        }
    }
    return notes;
}

std::vector<NoteRecord> SettingsFormat::ReadNotes(const SettingsFile& config)
{
    // Without text file numbers, only entries show which notes exist.
    return ReadNotes(config, CountNotes(config, {}));
}

void SettingsFormat::WriteNotes(SettingsFile& config, const std::vector<NoteRecord>& notes)
{
    WriteInt(config, Key::kCount, static_cast<int>(notes.size()));
    // A note's position becomes its stored index. Parents are positions too, so they need no
    // mapping: notes read from 0, 3 and 7 are written as 0, 1 and 2 with their parents still
    // right.
    for (size_t n = 0; n < notes.size(); ++n) {
        const int i = static_cast<int>(n);
        const NoteRecord& r = notes[n];
        WriteInt(config, NoteKey(i, Key::kX), r.x);
        WriteInt(config, NoteKey(i, Key::kY), r.y);
        WriteInt(config, NoteKey(i, Key::kW), r.w);
        WriteInt(config, NoteKey(i, Key::kH), r.h);
        WriteInt(config, NoteKey(i, Key::kClipHeight), r.clipHeight);
        WriteInt(config, NoteKey(i, Key::kShow), r.show ? 1 : 0);
        WriteInt(config, NoteKey(i, Key::kOpen), r.open ? 1 : 0);
        WriteInt(config, NoteKey(i, Key::kParent), r.parent);
        WriteInt(config, NoteKey(i, Key::kStayOnTop), r.stayOnTop ? 1 : 0);
        // An empty identity writes nothing, and an entry already under that key stays.
        if (!r.uid.empty())
            config.Set(NoteKey(i, Key::kUid), r.uid);
    }
}

std::string SettingsFormat::TextFileName(int index)
{
    return "Tag" + std::to_string(index) + ".txt";
}

int SettingsFormat::TextFileIndex(const std::string& name)
{
    const size_t size = name.size();
    // "Tag0.txt", with 8 characters, is the shortest name possible. The length is checked first
    // because size - 4 and size - 7 rely on it.
    if (size < 8 || name.compare(0, 3, "Tag") != 0 || name.compare(size - 4, 4, ".txt") != 0)
        return -1;
    const std::string digits = name.substr(3, size - 7);
    int index = -1;
    // Writing the number back must give the same digits: "01" gives "1" and "-0" gives "0", so
    // both are refused. Thus no two names share an index, and TextFileName gives back the name
    // that was read.
    if (!ParseInt(digits, &index) || index < 0 || std::to_string(index) != digits)
        return -1;
    return index;
}
