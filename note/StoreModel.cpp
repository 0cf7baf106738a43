/*
 * Turns the flat entries of the settings file into plain records and back. On loading, the bytes
 * are decoded to UTF-8 and parsed into a configuration object, from which the readers take each
 * value, putting a default or the nearest bound in place of a bad one. On saving, the writers
 * change entries in such an object, which then becomes CR LF bytes handed to StoreFile. Nothing is
 * remembered between calls. The view check is separate and works on rectangles alone.
 */
#include "note/StoreModel.h"

#include "note/StoreFile.h"
#include "note/StoreText.h"

#include <algorithm>
#include <climits>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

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
} // namespace Key

// The suffix brings its own dot: index 3 with ".x" gives "Tag3.x".
wxString NoteKey(int index, const char* suffix)
{
    return wxString::Format("Tag%d%s", index, suffix);
}

// Stored as plain decimal text, the one form ParseInt accepts when the value is read back.
void WriteInt(wxConfigBase& config, const wxString& key, int value)
{
    config.Write(key, wxString::Format("%d", value));
}

int Clamp(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

// The distance to move [start, start + extent) so that at least `reach` of
// it (or all of it, when shorter) lies within [low, high).
int ShiftInto(int start, int extent, int low, int high, int reach)
{
    // With reach 60, a note at -500 of width 400 ends at -100; on a display from 0 to 1920 it
    // moves by 160, so that its last 60 pixels show.
    const int need = std::min({extent, reach, high - low});
    if (start + extent < low + need)
        return low + need - (start + extent);
    if (start > high - need)
        return high - need - start;
    return 0;
}
} // namespace

// Compares field by field, so a field added to NoteRecord must be added here too, or a change in
// it goes unnoticed.
bool NoteRecord::operator==(const NoteRecord& o) const
{
    return x == o.x && y == o.y && w == o.w && h == o.h && clipHeight == o.clipHeight &&
           show == o.show && open == o.open && parent == o.parent && stayOnTop == o.stayOnTop;
}

bool StoreModel::ParseInt(const wxString& text, int* value)
{
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    // Rejects an empty text and a lone minus sign.
    if (i == text.length())
        return false;
    long long n = 0;
    for (; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c.GetValue() - '0');
        // Checked at each digit, so that a long row of digits cannot overflow n. One more than
        // INT_MAX passes here because "-2147483648" needs it; the range check after the sign is
        // applied refuses it as a positive number.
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

// A missing key and a malformed value such as "1.5" or "+5" both give the default. The result is
// not bounded; callers clamp it themselves.
int StoreModel::ReadInt(const wxConfigBase& config, const wxString& key, int defaultValue)
{
    wxString text;
    int value = defaultValue;
    if (config.Read(key, &text) && ParseInt(text, &value))
        return value;
    return defaultValue;
}

bool StoreModel::ReadBool(const wxConfigBase& config, const wxString& key, bool defaultValue)
{
    // Any integer but 0 counts as true; a word such as "true" is no integer and gives the default.
    return ReadInt(config, key, defaultValue ? 1 : 0) != 0;
}

PaletteRecord StoreModel::ReadPalette(const wxConfigBase& config)
{
    const PaletteRecord d;
    PaletteRecord p;
    p.x = Clamp(ReadInt(config, Key::kPaletteX, d.x), -kMaxCoord, kMaxCoord);
    p.y = Clamp(ReadInt(config, Key::kPaletteY, d.y), -kMaxCoord, kMaxCoord);
    // Any other negative extent would be a size the toolkit refuses; -1
    // keeps the palette's own.
    p.w = ReadInt(config, Key::kPaletteW, d.w);
    // For example, -7 becomes -1 and 20000 becomes 16000.
    p.w = p.w < 0 ? -1 : std::min(p.w, kMaxExtent);
    p.h = ReadInt(config, Key::kPaletteH, d.h);
    p.h = p.h < 0 ? -1 : std::min(p.h, kMaxExtent);
    p.show = ReadBool(config, Key::kPaletteShow, d.show);
    return p;
}

void StoreModel::WritePalette(wxConfigBase& config, const PaletteRecord& p)
{
    WriteInt(config, Key::kPaletteX, p.x);
    WriteInt(config, Key::kPaletteY, p.y);
    WriteInt(config, Key::kPaletteW, p.w);
    WriteInt(config, Key::kPaletteH, p.h);
    WriteInt(config, Key::kPaletteShow, p.show ? 1 : 0);
}

std::vector<NoteRecord> StoreModel::ReadNotes(const wxConfigBase& config)
{
    int count = ReadInt(config, Key::kCount, -1);
    if (count < 0)
        return {};
    // The count is cut before the vector is sized, so a damaged value cannot ask for memory for
    // billions of records.
    if (count > kMaxNotes) {
        wxLogWarning("The settings file counts %d notes; only the first %d are read.", count,
                     kMaxNotes);
        count = kMaxNotes;
    }
    const NoteRecord d;
    std::vector<NoteRecord> notes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        NoteRecord& r = notes[static_cast<size_t>(i)];
        r.x = Clamp(ReadInt(config, NoteKey(i, Key::kX), d.x), -kMaxCoord, kMaxCoord);
        r.y = Clamp(ReadInt(config, NoteKey(i, Key::kY), d.y), -kMaxCoord, kMaxCoord);
        r.w = Clamp(ReadInt(config, NoteKey(i, Key::kW), d.w), kMinWidth, kMaxExtent);
        r.h = Clamp(ReadInt(config, NoteKey(i, Key::kH), d.h), kMinHeight, kMaxExtent);
        r.clipHeight =
            Clamp(ReadInt(config, NoteKey(i, Key::kClipHeight), d.clipHeight), 0, kMaxExtent);
        r.show = ReadBool(config, NoteKey(i, Key::kShow), d.show);
        r.open = ReadBool(config, NoteKey(i, Key::kOpen), d.open);
        r.parent = ReadInt(config, NoteKey(i, Key::kParent), d.parent);
        // Checked against the count after any cut, so a parent beyond the notes read makes the
        // note a free one instead of an index past the vector's end.
        if (r.parent < -1 || r.parent >= count)
            r.parent = -1;
        r.stayOnTop = ReadBool(config, NoteKey(i, Key::kStayOnTop), d.stayOnTop);
    }
    return notes;
}

// Saving two notes over a store of five leaves the entries of Tag2 to Tag4 behind; ReadNotes stops
// at TagCount and does not see them. Should the store grow again, every field of those indices is
// overwritten.
void StoreModel::WriteNotes(wxConfigBase& config, const std::vector<NoteRecord>& notes)
{
    WriteInt(config, Key::kCount, static_cast<int>(notes.size()));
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
    }
}

wxString StoreModel::TextFileName(int index)
{
    return wxString::Format("Tag%d.txt", index);
}

std::unique_ptr<wxFileConfig> StoreModel::OpenSettings(const wxString& path)
{
    std::string bytes;
    const StoreFile::ReadResult result = StoreFile::Read(path, &bytes);
    if (result != StoreFile::ReadResult::Ok) {
        if (result != StoreFile::ReadResult::Missing)
            wxLogError("Could not read the settings file \"%s\".", path);
        // A failed read may have left part of the file in the buffer; parsing half a file would
        // mix stored values with defaults.
        bytes.clear();
    }
    // A file from a Japanese Windows system may hold Shift_JIS in lines the
    // program does not know; one such byte must not cost the whole file.
    const std::string utf8 = StoreText::Encode(StoreText::Decode(bytes));
    // Built from the bytes rather than from the file name, so that the
    // object never writes the file behind the program's back.
    wxMemoryInputStream in(utf8.data(), utf8.size());
    // The stream reads straight from utf8's memory, so that string must live until the constructor
    // has parsed everything.
    auto config = std::make_unique<wxFileConfig>(in, wxConvUTF8);
    // Values are numbers; "$HOME" in a value is not to be expanded.
    config->SetExpandEnvVars(false);
    return config;
}

std::string StoreModel::SettingsBytes(const wxFileConfig& config)
{
    wxMemoryOutputStream out;
    // Save is not a const method, hence the cast; its output goes to the memory stream, not to a
    // file.
    const_cast<wxFileConfig&>(config).Save(out, wxConvUTF8);
    const size_t size = out.GetLength();
    std::string lf(size, '\0');
    out.CopyTo(lf.data(), size);
    std::string crlf;
    // Room for one added CR per eight bytes; shorter lines merely make the string grow again.
    crlf.reserve(size + size / 8);
    for (char c : lf) {
        // Existing CRs are dropped first, so that a line already ending in CR LF does not end in
        // CR CR LF.
        if (c == '\r')
            continue;
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// Unchanged counts as success: the file already holds these bytes.
bool StoreModel::SaveSettings(const wxFileConfig& config, const wxString& path)
{
    return StoreFile::Write(path, SettingsBytes(config)) != StoreFile::WriteResult::Failed;
}

NoteGeometry::Rect StoreModel::BringIntoView(const NoteGeometry::Rect& note,
                                             const std::vector<NoteGeometry::Rect>& displays)
{
    // Edges that merely touch do not overlap: a note at x = 1920 lies outside a display covering 0
    // to 1919.
    const auto overlaps = [&note](const NoteGeometry::Rect& d) {
        return note.x < d.x + d.w && d.x < note.x + note.w && note.y < d.y + d.h &&
               d.y < note.y + note.h;
    };
    if (displays.empty() || std::any_of(displays.begin(), displays.end(), overlaps))
        return note;
    NoteGeometry::Rect best = note;
    // Negative means no display measured yet; real distances are never below 0.
    long long bestDistance = -1;
    for (const NoteGeometry::Rect& d : displays) {
        const int dx = ShiftInto(note.x, note.w, d.x, d.x + d.w, kVisibleReach);
        const int dy = ShiftInto(note.y, note.h, d.y, d.y + d.h, kVisibleReach);
        // Squared in long long, as a shift of 50000 pixels squared exceeds int. Comparing squares
        // gives the same order as comparing distances, without a root.
        const long long distance = 1LL * dx * dx + 1LL * dy * dy;
        // On a tie the display listed first wins.
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = {note.x + dx, note.y + dy, note.w, note.h};
        }
    }
    return best;
}
