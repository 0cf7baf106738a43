// The note store without windows: the settings file's lines, note texts in
// both encodings, and the notes folder through kills, hostile files and
// files the program has not read.
#include "note/store/NoteStore.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "note/store/SettingsFile.h"
#include "note/store/SettingsFormat.h"
#include "note/store/StoreFile.h"
#include "note/store/StoreText.h"
#include "note/store/SyncConflicts.h"

namespace {

// A fresh temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        char name[] = "/tmp/mokurenp-store-XXXXXX";
        _path = mkdtemp(name);
    }
    ~TempFolder()
    {
        const std::string remove = "chmod -R u+rwx '" + _path + "'; rm -rf '" + _path + "'";
        EXPECT_EQ(std::system(remove.c_str()), 0) << remove;
    }
    std::string File(const std::string& name) const { return _path + "/" + name; }
    const std::string& Path() const { return _path; }

private:
    std::string _path;
};

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every name in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder)
{
    wxArrayString names;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_DEFAULT); more;
         more = dir.GetNext(&name))
        names.push_back(name);
    names.Sort();
    std::vector<std::string> result;
    for (const wxString& n : names)
        result.push_back(n.ToStdString());
    return result;
}

SettingsFile Settings(const std::string& text)
{
    return SettingsFile::Parse(text);
}

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// A store of `count` notes, each telling who it is: note k's text begins
// with "K<k>" and its width is 150 + k, so that a text that landed on
// another note's entries shows.
StoreSnapshot NumberedStore(int count)
{
    StoreSnapshot s;
    for (int k = 0; k < count; ++k) {
        NoteRecord r;
        r.x = 10 * k;
        r.w = 150 + k;
        char uid[33];
        std::snprintf(uid, sizeof uid, "%032x", k + 1);
        r.uid = uid;
        s.notes.push_back(r);
        s.texts.push_back(std::make_shared<const std::string>("K" + std::to_string(k) + "\r\n" +
                                                              std::string(k % 7 * 50, 'x')));
    }
    return s;
}

// The numbers of the notes of a loaded store, after checking that each
// note's text belongs to its entries.
std::vector<int> NumbersOf(const LoadedStore& store)
{
    std::vector<int> numbers;
    for (size_t i = 0; i < store.notes.size(); ++i) {
        const std::string text = Utf8(store.texts[i]);
        EXPECT_EQ(text.rfind("K", 0), 0u) << "note " << i << ": " << text;
        const int k = std::atoi(text.c_str() + 1);
        EXPECT_EQ(store.notes[i].w, 150 + k) << "note " << i << " holds the text of K" << k;
        numbers.push_back(k);
    }
    return numbers;
}

StoreSnapshot SnapshotOf(const LoadedStore& store)
{
    StoreSnapshot s;
    s.notes = store.notes;
    for (const wxString& text : store.texts)
        s.texts.push_back(std::make_shared<const std::string>(StoreText::Encode(text)));
    return s;
}

// "日本語のメモ" in Shift_JIS, as a Japanese Windows system writes it.
const std::string kShiftJisNote = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x81\x83\x82";
const char* const kJapaneseNote = u8"日本語のメモ";

} // namespace

TEST(SettingsFileTest, EveryLineIsKeptAndNoneHidesTheEntries)
{
    // What random bytes, other programs and hand edits put into the file.
    const std::string text = "=5\r\n"
                             "[Group]\r\n"
                             "CtrlPanelX=10\r\n"
                             "# comment = 3\r\n"
                             "; another\r\n"
                             "no equals sign\r\n"
                             "  TagCount  =  2  \r\n"
                             "Memo=" +
                             kShiftJisNote +
                             "\r\n"
                             "Tag0.x=1\n"
                             "Tag0.x=2\r\n"
                             "\xff\xfe=\x01\r\n"
                             "[]\r\n"
                             "Tag1.y=-7";
    SettingsFile settings = Settings(text);
    std::string value;
    const std::pair<const char*, const char*> entries[] = {
        {"CtrlPanelX", "10"}, {"TagCount", "2"}, {"Tag0.x", "2"}, {"Tag1.y", "-7"}};
    for (const auto& [key, expected] : entries) {
        ASSERT_TRUE(settings.Get(key, &value)) << key;
        EXPECT_EQ(value, expected) << key;
    }
    EXPECT_FALSE(settings.Get("", &value));
    EXPECT_FALSE(settings.Get("# comment", &value));

    // Written back: the same lines, every one ending in CR LF; a changed
    // value is changed where it stood, a new key follows the last entry.
    settings.Set("Tag0.x", "3");
    settings.Set("Tag2.x", "4");
    std::string expected = text;
    expected.replace(expected.find("Tag0.x=1\n"), 9, "Tag0.x=1\r\n");
    expected.replace(expected.find("Tag0.x=2"), 8, "Tag0.x=3");
    expected += "\r\nTag2.x=4\r\n";
    EXPECT_EQ(settings.Bytes(), expected);
}

TEST(SettingsFileTest, NewKeysGoAfterTheLastEntry)
{
    SettingsFile settings = Settings("# notes\r\nA=1\r\n# end\r\n");
    settings.Set("B", "2");
    settings.Set("C", "3");
    EXPECT_EQ(settings.Bytes(), "# notes\r\nA=1\r\nB=2\r\nC=3\r\n# end\r\n");
    SettingsFile none = Settings("# only a comment");
    none.Set("A", "1");
    EXPECT_EQ(none.Bytes(), "A=1\r\n# only a comment\r\n");
}

TEST(SettingsFormatTest, BadNoteValuesTakeTheirDefaultsOrBounds)
{
    struct Case
    {
        const char* suffix;
        const char* value;
        std::function<int(const NoteRecord&)> field;
        int expected;
    };
    const auto x = [](const NoteRecord& r) { return r.x; };
    const auto w = [](const NoteRecord& r) { return r.w; };
    const auto h = [](const NoteRecord& r) { return r.h; };
    const auto clip = [](const NoteRecord& r) { return r.clipHeight; };
    const auto show = [](const NoteRecord& r) { return r.show ? 1 : 0; };
    const auto parent = [](const NoteRecord& r) { return r.parent; };
    const Case cases[] = {
        {".x", "-120", x, -120},
        {".x", "abc", x, 0},
        {".x", "+5", x, 0},
        {".x", "0x10", x, 0},
        {".x", "1e3", x, 0},
        {".x", "12abc", x, 0},
        {".x", "-", x, 0},
        {".x", "", x, 0},
        {".x", "2147483648", x, 0},
        {".x", "2147483647", x, SettingsFormat::kMaxCoord},
        {".x", "-2147483648", x, -SettingsFormat::kMaxCoord},
        {".w", "-400", w, NoteGeometry::kMinWidth},
        {".w", "99999", w, SettingsFormat::kMaxExtent},
        {".w", "four", w, 400},
        {".h", "0", h, NoteGeometry::kMinHeight},
        {".clipPanelHeight", "-3", clip, 0},
        {".clipPanelHeight", "x", clip, 50},
        {".show", "0", show, 0},
        {".show", "-7", show, 1},
        {".show", "false", show, 1},
        {".parent", "2", parent, 2},
        {".parent", "1", parent, 1},
        {".parent", "3", parent, -1},
        {".parent", "-2", parent, -1},
        {".parent", "one", parent, -1},
    };
    for (const Case& c : cases) {
        const SettingsFile settings =
            Settings(std::string("TagCount=3\nTag2.x=0\nTag1") + c.suffix + "=" + c.value + "\n");
        const std::vector<NoteRecord> notes = SettingsFormat::ReadNotes(settings);
        ASSERT_EQ(notes.size(), 3u);
        EXPECT_EQ(c.field(notes[1]), c.expected) << c.suffix << "=" << c.value;
    }
}

TEST(SettingsFormatTest, NotesAreCountedByWhatIsThere)
{
    struct Case
    {
        const char* settings;
        std::vector<int> texts;
        std::vector<int> notes;
        bool recovered;
        int claimed;
    };
    const Case cases[] = {
        {"", {}, {}, false, -1},
        {"TagCount=-1", {}, {}, false, -1},
        {"TagCount=0", {0, 1}, {}, false, -1}, // texts left from an earlier run
        {"TagCount=2", {0, 1, 2}, {0, 1}, false, -1},
        {"TagCount=3\nTag2.w=5", {}, {0, 1, 2}, false, -1},
        {"TagCount=4", {1}, {0, 1}, false, 4},
        {"TagCount=2147483647\nTag0.x=5\nTag0.y=5", {}, {0}, false, 2147483647},
        {"TagCount=20000", {SettingsFormat::kMaxNotes + 5}, {}, false, 20000},
        // Without a usable count, every index with an entry or a text.
        {"TagCount=2x\nTag0.x=1\nTag5.y=2", {3}, {0, 3, 5}, true, -1},
        {"Tag4.parent=0", {}, {4}, true, -1},
        {"TagCount=-2", {7}, {7}, true, -1},
        {"Tag.x=1\nTag01.x=1\nTag-1.x=1\nTag+1.x=1\nTag1 .x=1\nTag2147483648.x=1\n"
         "Tag2.unknown=1\nTagX=1",
         {},
         {},
         false,
         -1},
    };
    for (const Case& c : cases) {
        const NoteCount count = SettingsFormat::CountNotes(Settings(c.settings), c.texts);
        std::vector<int> expected = c.notes;
        if (c.claimed == 20000)
            for (int i = 0; i < SettingsFormat::kMaxNotes; ++i)
                expected.push_back(i);
        EXPECT_EQ(count.indices, expected) << c.settings;
        EXPECT_EQ(count.recovered, c.recovered) << c.settings;
        EXPECT_EQ(count.claimed, c.claimed) << c.settings;
    }
    // Recovered notes keep their nesting across the gaps; those without a
    // place are fanned out instead of stacked.
    const SettingsFile settings = Settings("Tag3.parent=9\nTag9.x=40\nTag9.parent=3");
    const std::vector<NoteRecord> notes =
        SettingsFormat::ReadNotes(settings, SettingsFormat::CountNotes(settings, {1, 5}));
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[1].parent, 3);
    EXPECT_EQ(notes[3].parent, 1);
    EXPECT_EQ(notes[3].x, 40);
    EXPECT_EQ(notes[3].y, 0);
    std::set<std::pair<int, int>> places;
    for (size_t k = 0; k < 3; ++k)
        places.insert({notes[k].x, notes[k].y});
    EXPECT_EQ(places.size(), 3u);
}

TEST(SettingsFormatTest, MissingEntriesGiveTheDefaultNote)
{
    const SettingsFile settings = Settings("TagCount=1\r\n");
    const std::vector<NoteRecord> notes =
        SettingsFormat::ReadNotes(settings, SettingsFormat::CountNotes(settings, {0}));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], NoteRecord());
    const PaletteRecord palette = SettingsFormat::ReadPalette(settings);
    EXPECT_EQ(palette.x, 50);
    EXPECT_EQ(palette.y, 50);
    EXPECT_EQ(palette.w, -1);
    EXPECT_EQ(palette.h, -1);
    EXPECT_TRUE(palette.show);
}

TEST(SettingsFormatTest, PaletteValues)
{
    const auto palette = SettingsFormat::ReadPalette(
        Settings("CtrlPanelX=-30\nCtrlPanelY=7\nCtrlPanelW=-5\nCtrlPanelH=300\nCtrlPanelShow=0\n"));
    EXPECT_EQ(palette.x, -30);
    EXPECT_EQ(palette.y, 7);
    EXPECT_EQ(palette.w, -1);
    EXPECT_EQ(palette.h, 300);
    EXPECT_FALSE(palette.show);
}

TEST(SettingsFormatTest, AnIdentityIsReadOnlyWhenItIsOneAndNoEarlierNoteHasIt)
{
    const std::string a(32, 'a'), b = "0123456789abcdef0123456789abcdef";
    struct Case
    {
        const char* what;
        std::vector<std::string> stored; // per note; "-" for no entry
        std::vector<std::string> read;
    } cases[] = {
        {"two of them", {a, b}, {a, b}},
        {"none", {"-", b}, {"", b}},
        {"upper case", {"0123456789ABCDEF0123456789ABCDEF", b}, {"", b}},
        {"too short", {a.substr(1), b}, {"", b}},
        {"a folder copied into itself", {a, b, a}, {a, b, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsFile settings;
        settings.Set("TagCount", std::to_string(c.stored.size()));
        for (size_t i = 0; i < c.stored.size(); ++i)
            if (c.stored[i] != "-")
                settings.Set("Tag" + std::to_string(i) + ".uid", c.stored[i]);
        std::vector<std::string> read;
        for (const NoteRecord& r : SettingsFormat::ReadNotes(settings))
            read.push_back(r.uid);
        EXPECT_EQ(read, c.read);
    }
    // New ones are identities, and differ.
    const std::string made = SettingsFormat::NewUid();
    EXPECT_TRUE(SettingsFormat::IsUid(made)) << made;
    EXPECT_NE(made, SettingsFormat::NewUid());
}

TEST(SettingsFormatTest, NewFileHasEveryEntryInOrderWithCrLf)
{
    SettingsFile settings;
    SettingsFormat::WritePalette(settings, PaletteRecord());
    NoteRecord nested;
    nested.x = -5;
    nested.parent = 0;
    nested.open = false;
    nested.stayOnTop = true;
    nested.show = false;
    nested.uid = std::string(32, 'e');
    SettingsFormat::WriteNotes(settings, {NoteRecord(), nested});
    EXPECT_EQ(settings.Bytes(),
              "CtrlPanelX=50\r\nCtrlPanelY=50\r\nCtrlPanelW=-1\r\nCtrlPanelH=-1\r\n"
              "CtrlPanelShow=1\r\nTagCount=2\r\n"
              "Tag0.x=0\r\nTag0.y=0\r\nTag0.w=400\r\nTag0.h=400\r\nTag0.clipPanelHeight=50\r\n"
              "Tag0.show=1\r\nTag0.open=1\r\nTag0.parent=-1\r\nTag0.stayOnTop=0\r\n"
              "Tag1.x=-5\r\nTag1.y=0\r\nTag1.w=400\r\nTag1.h=400\r\nTag1.clipPanelHeight=50\r\n"
              "Tag1.show=0\r\nTag1.open=0\r\nTag1.parent=0\r\nTag1.stayOnTop=1\r\n"
              "Tag1.uid=eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee\r\n");
}

TEST(SettingsFormatTest, ExistingFileKeepsItsLinesAndStaleEntries)
{
    // Written on Windows: CR LF, an unknown line in Shift_JIS, and a third
    // note left over from a run with more notes.
    SettingsFile settings = Settings("Memo=" + kShiftJisNote +
                                     "\r\nTagCount=3\r\nTag0.x=10\r\nTag2.x=77\r\nTag2.w=300\r\n");
    SettingsFormat::WriteNotes(settings, {NoteRecord()});
    const std::string bytes = settings.Bytes();
    EXPECT_EQ(bytes.rfind("Memo=" + kShiftJisNote +
                              "\r\nTagCount=1\r\nTag0.x=0\r\n"
                              "Tag2.x=77\r\nTag2.w=300\r\nTag0.y=0\r\n",
                          0),
              0u)
        << bytes;
    // The stale note is ignored on reading.
    EXPECT_EQ(SettingsFormat::ReadNotes(Settings(bytes)).size(), 1u);
}

TEST(SettingsFormatTest, TextDecodingAndEncoding)
{
    struct Case
    {
        std::string bytes;
        wxString text;
        StoreText::Source source;
        bool cutShort;
    };
    const wxString replacement(wxUniChar(0xFFFD));
    const Case cases[] = {
        {"", "", StoreText::Source::Utf8, false},
        {"a\r\nb\r\n", "a\nb\n", StoreText::Source::Utf8, false},
        {"a\nb", "a\nb", StoreText::Source::Utf8, false},
        {"a\rb", "a\rb", StoreText::Source::Utf8, false},
        {"a\r\r\nb\r", "a\r\nb\r", StoreText::Source::Utf8, false},
        {"\r\n\n", "\n\n", StoreText::Source::Utf8, false},
        {std::string(kJapaneseNote) + "\r\nx", wxString::FromUTF8(kJapaneseNote) + "\nx",
         StoreText::Source::Utf8, false},
        {kShiftJisNote + "\r\n" + kShiftJisNote,
         wxString::FromUTF8(kJapaneseNote) + "\n" + wxString::FromUTF8(kJapaneseNote),
         StoreText::Source::ShiftJis, false},
        // A run of bad bytes or NULs is one mark: a text control would end
        // the text at the first NUL, and takes minutes for a long line of
        // marks.
        {"ok\xff\xfe"
         "end\x80",
         "ok" + replacement + "end" + replacement, StoreText::Source::Undecodable, false},
        {std::string("ab\0cd\0\0\0", 8), "ab" + replacement + "cd" + replacement,
         StoreText::Source::Undecodable, false},
        {std::string("\xff\0\0\xfe\0x", 6), replacement + "x", StoreText::Source::Undecodable,
         false},
        // The read stopped inside a character: the piece is left out.
        {"x\xe6\x97", "x", StoreText::Source::Utf8, true},
        {std::string(kJapaneseNote), wxString::FromUTF8(kJapaneseNote), StoreText::Source::Utf8,
         true},
    };
    for (const Case& c : cases) {
        StoreText::Source source;
        const wxString text = StoreText::Decode(c.bytes, &source, c.cutShort);
        EXPECT_EQ(text, c.text) << c.bytes;
        EXPECT_EQ(source, c.source) << c.bytes;
        // A file said to be in the program's own form is written back byte
        // for byte, and only such a file.
        if (!c.cutShort) {
            EXPECT_EQ(StoreText::IsOwnForm(c.bytes, source), StoreText::Encode(text) == c.bytes)
                << c.bytes;
        }
    }
    EXPECT_EQ(StoreText::Encode(wxString::FromUTF8(kJapaneseNote) + "\n\nb\n"),
              std::string(kJapaneseNote) + "\r\n\r\nb\r\n");
    EXPECT_EQ(StoreText::Encode(""), "");
}

TEST(SettingsFormatTest, ReadingRefusesWhatIsNotAFile)
{
    TempFolder folder;
    std::string bytes;
    EXPECT_EQ(StoreFile::Read(folder.File("none"), &bytes), StoreFile::ReadResult::Missing);
    mkfifo(folder.File("pipe").c_str(), 0600);
    EXPECT_EQ(StoreFile::Read(folder.File("pipe"), &bytes), StoreFile::ReadResult::Unreadable);
    EXPECT_EQ(StoreFile::Read(folder.Path(), &bytes), StoreFile::ReadResult::Unreadable);
    WriteBytes(folder.File("big"), "0123456789");
    EXPECT_EQ(StoreFile::Read(folder.File("big"), &bytes, 4), StoreFile::ReadResult::TooLarge);
    EXPECT_EQ(bytes, "0123");
}

// Generated stores with some lines damaged: every note whose lines are whole
// comes back exactly, and every value stays within its bounds.
TEST(SettingsFormatTest, DamagedStoresKeepEveryWholeNote)
{
    std::mt19937 random(20240501);
    const auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const std::string junkChars = "=-+0123456789abcxyz .\t\"\\$%[#;\x82\xa0\xff";
    const auto junk = [&]() {
        std::string s;
        for (int i = between(0, 12); i > 0; --i)
            s += junkChars[static_cast<size_t>(between(0, static_cast<int>(junkChars.size()) - 1))];
        return s;
    };
    for (int round = 0; round < 200; ++round) {
        const int count = between(1, 12);
        std::vector<NoteRecord> notes(static_cast<size_t>(count));
        for (NoteRecord& r : notes) {
            r.x = between(-SettingsFormat::kMaxCoord, SettingsFormat::kMaxCoord);
            r.y = between(-3000, 3000);
            r.w = between(NoteGeometry::kMinWidth, 3000);
            r.h = between(NoteGeometry::kMinHeight, 3000);
            r.clipHeight = between(0, 500);
            r.show = between(0, 1);
            r.open = between(0, 1);
            r.parent = between(-1, count - 1);
            r.stayOnTop = between(0, 1);
        }
        SettingsFile written;
        SettingsFormat::WriteNotes(written, notes);
        std::istringstream lines(written.Bytes());
        std::string text, line;
        std::vector<bool> damaged(notes.size(), false);
        while (std::getline(lines, line)) {
            line.pop_back(); // CR
            const int index =
                line.rfind("Tag", 0) == 0 && line[3] != 'C' ? std::atoi(&line[3]) : -1;
            switch (between(0, 9)) {
            case 0: // a damaged value
                line = line.substr(0, line.find('=') + 1) + junk();
                break;
            case 1: // a lost line
                line.clear();
                break;
            case 2: // an unknown line before it
                text += junk() + "\r\n";
                [[fallthrough]];
            default:
                line += between(0, 1) ? "\r" : "";
                text += line + "\n";
                continue;
            }
            if (index >= 0)
                damaged[static_cast<size_t>(index)] = true;
            else
                std::fill(damaged.begin(), damaged.end(), true); // the count itself
            text += line + "\n";
        }
        const std::vector<NoteRecord> read = SettingsFormat::ReadNotes(Settings(text));
        for (size_t i = 0; i < read.size(); ++i) {
            const NoteRecord& r = read[i];
            EXPECT_TRUE(r.parent >= -1 && r.parent < static_cast<int>(read.size()));
            EXPECT_TRUE(r.w >= NoteGeometry::kMinWidth && r.h >= NoteGeometry::kMinHeight);
            if (i < notes.size() && !damaged[i] &&
                notes[i].parent < static_cast<int>(read.size())) {
                EXPECT_EQ(r, notes[i]) << "round " << round << " note " << i << "\n" << text;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The notes folder

TEST(NoteStoreTest, SavesWhatChangedAndKeepsPermissions)
{
    TempFolder folder;
    NoteStore store(folder.Path());
    StoreSnapshot s = NumberedStore(2);
    ASSERT_TRUE(store.Save(s));
    struct stat st;
    ASSERT_EQ(stat(folder.File("Tag0.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FilesIn(folder.Path()),
              (std::vector<std::string>{"Tag0.txt", "Tag1.txt", "settings.txt"}));

    chmod(folder.File("Tag0.txt").c_str(), 0644);
    const StoreFile::Identity before1 = StoreFile::Identify(folder.File("Tag1.txt"));
    const StoreFile::Identity beforeSettings = StoreFile::Identify(folder.File("settings.txt"));
    s.texts[0] = std::make_shared<const std::string>("K0\r\nchanged");
    ASSERT_TRUE(store.Save(s));
    EXPECT_EQ(ReadBytes(folder.File("Tag0.txt")), "K0\r\nchanged");
    ASSERT_EQ(stat(folder.File("Tag0.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Untouched: not even rewritten with the same bytes.
    EXPECT_EQ(StoreFile::Identify(folder.File("Tag1.txt")), before1);
    EXPECT_EQ(StoreFile::Identify(folder.File("settings.txt")), beforeSettings);
    EXPECT_EQ(FilesIn(folder.Path()).size(), 3u);
}

// What the last save wrote is not written again, nor compared file by file:
// a text changed behind the program's back while no note changed stays as
// it was left, also when the palette moved. Once a note changes, the save
// writes nothing over that text until it has been read.
TEST(NoteStoreTest, UnchangedNotesWriteNothing)
{
    TempFolder folder;
    NoteStore store(folder.Path());
    StoreSnapshot s = NumberedStore(3);
    ASSERT_TRUE(store.Save(s));
    WriteBytes(folder.File("Tag1.txt"), "edited elsewhere");
    const std::vector<std::string> before = FilesIn(folder.Path());
    ASSERT_TRUE(store.Save(s));
    EXPECT_EQ(ReadBytes(folder.File("Tag1.txt")), "edited elsewhere");
    EXPECT_EQ(FilesIn(folder.Path()), before);

    // A moved palette rewrites the settings file alone.
    s.hasPalette = true;
    s.palette.x = 77;
    ASSERT_TRUE(store.Save(s));
    EXPECT_EQ(ReadBytes(folder.File("Tag1.txt")), "edited elsewhere");
    EXPECT_EQ(FilesIn(folder.Path()), before);
    {
        NoteStore again(folder.Path());
        const LoadedStore reread = again.Load();
        EXPECT_EQ(reread.palette.x, 77);
        EXPECT_EQ(reread.notes, s.notes);
    }

    s.notes[2].x += 5;
    EXPECT_FALSE(store.Save(s));
    EXPECT_TRUE(store.MetChanges());
    EXPECT_EQ(ReadBytes(folder.File("Tag1.txt")), "edited elsewhere");
    EXPECT_EQ(FilesIn(folder.Path()), before);
    ASSERT_TRUE(store.ReadChanges().has_value());
    ASSERT_TRUE(store.Save(s));
    EXPECT_FALSE(store.MetChanges());
    EXPECT_EQ(ReadBytes(folder.File("Tag1.txt")), *s.texts[1]);
    EXPECT_EQ(FilesIn(folder.Path()), before) << "nothing kept aside";
}

// A folder as a save of this program left it is known from the start: the
// first save writes nothing (a text changed behind the program's back then
// stays as it was left, as after any save). Anything a save would write
// otherwise (another program's line ends, blanks, a missing entry, a value
// out of bounds, a holder that is not there, a count too large, a text in
// Shift_JIS) makes the first save bring the folder to the program's form.
TEST(NoteStoreTest, AFolderAsTheProgramWroteItNeedsNoFirstSave)
{
    struct Case
    {
        const char* what;
        std::function<void(const TempFolder&)> change; // after the program's save
    };
    const auto replace = [](const TempFolder& f, const std::string& from, const std::string& to) {
        std::string bytes = ReadBytes(f.File("settings.txt"));
        const size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        bytes.replace(at, from.size(), to);
        WriteBytes(f.File("settings.txt"), bytes);
    };
    const Case cases[] = {
        {"as written", nullptr},
        {"LF line ends",
         [](const TempFolder& f) {
             std::string bytes = ReadBytes(f.File("settings.txt"));
             bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
             WriteBytes(f.File("settings.txt"), bytes);
         }},
        {"no line end at the end",
         [](const TempFolder& f) {
             const std::string bytes = ReadBytes(f.File("settings.txt"));
             WriteBytes(f.File("settings.txt"), bytes.substr(0, bytes.size() - 2));
         }},
        {"blanks", [&](const TempFolder& f) { replace(f, "Tag1.w=151", "Tag1.w = 151"); }},
        {"missing entry", [&](const TempFolder& f) { replace(f, "Tag1.stayOnTop=0\r\n", ""); }},
        {"out of bounds", [&](const TempFolder& f) { replace(f, "Tag2.h=400", "Tag2.h=5"); }},
        {"no such holder",
         [&](const TempFolder& f) { replace(f, "Tag0.parent=-1", "Tag0.parent=7"); }},
        {"count too large", [&](const TempFolder& f) { replace(f, "TagCount=3", "TagCount=9"); }},
        {"leading zero", [&](const TempFolder& f) { replace(f, "Tag0.x=0", "Tag0.x=00"); }},
        {"no identity",
         [&](const TempFolder& f) {
             replace(f, "Tag1.uid=00000000000000000000000000000002\r\n", "");
         }},
        {"an identity twice",
         [&](const TempFolder& f) {
             replace(f, "Tag2.uid=00000000000000000000000000000003",
                     "Tag2.uid=00000000000000000000000000000001");
         }},
        {"Shift_JIS text",
         [](const TempFolder& f) { WriteBytes(f.File("Tag2.txt"), kShiftJisNote); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder, reference;
        StoreSnapshot written = NumberedStore(3);
        written.hasPalette = true;
        ASSERT_TRUE(NoteStore(folder.Path()).Save(written));
        if (c.change)
            c.change(folder);
        std::map<std::string, StoreFile::Identity> before;
        for (const std::string& name : FilesIn(folder.Path()))
            before[name] = StoreFile::Identify(folder.File(name));

        NoteStore store(folder.Path());
        const LoadedStore loaded = store.Load();
        StoreSnapshot again = SnapshotOf(loaded);
        again.hasPalette = true;
        again.palette = loaded.palette;
        // The texts as the notes hand them over: the bytes read where they
        // are the program's own.
        for (size_t i = 0; i < again.texts.size(); ++i) {
            if (loaded.textBytes[i])
                again.texts[i] = loaded.textBytes[i];
        }
        // A note read without an identity makes itself one.
        for (NoteRecord& r : again.notes)
            if (r.uid.empty())
                r.uid = SettingsFormat::NewUid();
        if (!c.change)
            WriteBytes(folder.File("Tag1.txt"), "edited elsewhere");
        ASSERT_TRUE(store.Save(again));

        if (!c.change) {
            EXPECT_EQ(ReadBytes(folder.File("Tag1.txt")), "edited elsewhere");
            for (const auto& [name, identity] : before) {
                if (name != "Tag1.txt") {
                    EXPECT_EQ(StoreFile::Identify(folder.File(name)), identity) << name;
                }
            }
            EXPECT_EQ(FilesIn(folder.Path()).size(), before.size());
            continue;
        }
        // The lines a save of the notes read writes into an empty folder (a
        // line added to a file comes after the others), the texts as such a
        // save writes them.
        ASSERT_TRUE(NoteStore(reference.Path()).Save(again));
        const auto lines = [](const std::string& path) {
            std::vector<std::string> all;
            std::istringstream in(ReadBytes(path));
            for (std::string line; std::getline(in, line);)
                all.push_back(line);
            std::sort(all.begin(), all.end());
            return all;
        };
        EXPECT_EQ(lines(folder.File("settings.txt")), lines(reference.File("settings.txt")));
        for (const char* name : {"Tag0.txt", "Tag1.txt", "Tag2.txt"})
            EXPECT_EQ(ReadBytes(folder.File(name)), ReadBytes(reference.File(name))) << name;
    }
}

// A kill at any moment of a save that renumbers the notes (one deleted among
// fifty, another's text changed) leaves the whole old store or the whole new
// one; nothing lands on another note.
TEST(NoteStoreTest, KillAtAnyMomentOfASaveLeavesTheOldOrTheNewStore)
{
    struct Case
    {
        NoteStore::Stage stage;
        int occurrence; // kill at this occurrence of the stage; 0: no kill
    };
    const Case cases[] = {
        {NoteStore::Stage::NewFilesWritten, 1}, {NoteStore::Stage::JournalWritten, 1},
        {NoteStore::Stage::Renamed, 1},         {NoteStore::Stage::Renamed, 20},
        {NoteStore::Stage::Renamed, 45},        {NoteStore::Stage::Renamed, 0},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        ASSERT_TRUE(NoteStore(folder.Path()).Save(NumberedStore(50)));
        const pid_t child = fork();
        if (child == 0) {
            NoteStore store(folder.Path());
            store.Recover();
            StoreSnapshot s = SnapshotOf(store.Load());
            s.notes.erase(s.notes.begin() + 7);
            s.texts.erase(s.texts.begin() + 7);
            s.texts[2] = std::make_shared<const std::string>("K2\r\nnew");
            // The deleted note goes to the trash in the same save.
            s.trash = std::make_shared<const std::string>(
                "TagCount=1\r\nTag0.uid=" + std::string(32, '7') + "\r\n");
            int seen = 0;
            NoteStore::SetStageHookForTesting([&](NoteStore::Stage stage) {
                if (stage == c.stage && ++seen == c.occurrence)
                    raise(SIGKILL);
            });
            _exit(store.Save(s) ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(c.occurrence == 0, WIFEXITED(status) && WEXITSTATUS(status) == 0);

        NoteStore store(folder.Path());
        store.Recover();
        const LoadedStore loaded = store.Load();
        const std::vector<int> numbers = NumbersOf(loaded);
        std::set<int> distinct(numbers.begin(), numbers.end());
        EXPECT_EQ(distinct.size(), numbers.size());
        const bool isNew = numbers.size() == 49;
        EXPECT_TRUE(isNew || numbers.size() == 50) << numbers.size();
        EXPECT_EQ(isNew, !distinct.count(7));
        EXPECT_EQ(Utf8(loaded.texts[2]), isNew ? "K2\nnew" : "K2\n" + std::string(100, 'x'));
        EXPECT_EQ(loaded.trash != nullptr, isNew);
        // Killed before the journal was whole: the old store; after: the new.
        if (c.stage != NoteStore::Stage::NewFilesWritten)
            EXPECT_TRUE(isNew) << static_cast<int>(c.stage) << "/" << c.occurrence;
        else
            EXPECT_FALSE(isNew);
        // Nothing of the save is left beside the store.
        for (const std::string& name : FilesIn(folder.Path()))
            EXPECT_EQ(name.find(".mokurenp"), std::string::npos) << name;
        EXPECT_FALSE(StoreFile::Identify(folder.File("Tag49.txt")).exists && isNew);
    }
}

// A sync tool can put another machine's file in place in the very moment
// between the save's look at the folder and its renames: that file is never
// replaced unseen, but kept as a conflict copy beside the store (which the
// program takes in as a note), whether the save goes on or is killed right
// after its rename.
TEST(NoteStoreTest, AFileDeliveredDuringASaveIsKeptAsAConflictCopy)
{
    struct Case
    {
        const char* what;
        std::function<void(StoreSnapshot&)> change; // of a store of three notes
        std::string delivered;                      // the file the tool puts in place
        bool killed;                                // right after the first rename
    };
    const auto edit = [](StoreSnapshot& s) {
        s.texts[0] = std::make_shared<const std::string>("K0\r\nedited here");
    };
    const auto remove = [](StoreSnapshot& s) {
        s.notes.pop_back();
        s.texts.pop_back();
    };
    const auto add = [](StoreSnapshot& s) {
        NoteRecord r = s.notes[0];
        r.w = 153;
        r.uid = std::string(32, 'd');
        s.notes.push_back(r);
        s.texts.push_back(std::make_shared<const std::string>("K3\r\nmade here"));
    };
    const Case cases[] = {
        {"an edited note's text", edit, "Tag0.txt", false},
        {"an edited note's text, killed", edit, "Tag0.txt", true},
        {"a deleted note's text", remove, "Tag2.txt", false},
        {"a deleted note's text, killed", remove, "Tag2.txt", true},
        {"a new note's text", add, "Tag3.txt", false},
        {"the settings", add, "settings.txt", false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        ASSERT_TRUE(NoteStore(folder.Path()).Save(NumberedStore(3)));
        const std::string theirs = "K9\r\nfrom another machine";
        const pid_t child = fork();
        if (child == 0) {
            NoteStore store(folder.Path());
            store.Recover();
            StoreSnapshot s = SnapshotOf(store.Load());
            c.change(s);
            // As a sync tool delivers: a new file renamed into place.
            const std::string path = folder.File(c.delivered);
            NoteStore::SetStageHookForTesting([&](NoteStore::Stage stage) {
                if (stage == NoteStore::Stage::NewFilesWritten) {
                    WriteBytes(path + ".tool", theirs);
                    rename((path + ".tool").c_str(), path.c_str());
                } else if (stage == NoteStore::Stage::Renamed && c.killed) {
                    raise(SIGKILL);
                }
            });
            _exit(store.Save(s) ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(!c.killed, WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;

        NoteStore store(folder.Path());
        store.Recover();
        const LoadedStore loaded = store.Load();
        // The save went through ...
        StoreSnapshot wanted = NumberedStore(3);
        c.change(wanted);
        ASSERT_EQ(loaded.notes.size(), wanted.notes.size()) << c.what;
        for (size_t i = 0; i < wanted.texts.size(); ++i)
            EXPECT_EQ(StoreText::Encode(loaded.texts[i]), *wanted.texts[i]) << c.what;
        // ... and what arrived meanwhile is beside it, under a name that
        // says whose file it was a copy of.
        std::vector<std::string> copies;
        for (const std::string& name : FilesIn(folder.Path())) {
            EXPECT_EQ(name.find(".mokurenp"), std::string::npos) << c.what << ": " << name;
            if (!SyncConflicts::OriginalOf(name).empty()) {
                EXPECT_EQ(SyncConflicts::OriginalOf(name), c.delivered) << c.what;
                EXPECT_EQ(ReadBytes(folder.File(name)), theirs) << c.what;
                copies.push_back(name);
            }
        }
        EXPECT_EQ(copies.size(), 1u) << c.what;
    }
}

// A save that fails leaves the settings' lines as the file has them: what
// it would have written does not come back with a later save. (A folder
// that cannot be written holds only for a user other than root: a child
// process takes the identity of "nobody" in a folder that belongs to it.)
TEST(NoteStoreTest, AFailedSaveLeavesTheSettingsAsTheFileHasThem)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempFolder folder;
    const uid_t nobody = 65534;
    ASSERT_EQ(chown(folder.Path().c_str(), nobody, nobody), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(10);
        NoteStore store(folder.Path());
        if (!store.Save(NumberedStore(2)))
            _exit(11);
        chmod(folder.Path().c_str(), 0500);
        std::string error;
        if (store.Save(NumberedStore(3), &error) || error.empty())
            _exit(12);
        chmod(folder.Path().c_str(), 0700);
        StoreSnapshot one = NumberedStore(1);
        one.notes[0].x = 77;
        _exit(store.Save(one) ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string settings = ReadBytes(folder.File("settings.txt"));
    EXPECT_NE(settings.find("Tag0.x=77\r\n"), std::string::npos) << settings;
    // The second note's entries were in the file and stay; the third's
    // never were.
    EXPECT_NE(settings.find("Tag1.x="), std::string::npos) << settings;
    EXPECT_EQ(settings.find("Tag2."), std::string::npos) << settings;
}

// The texts of a large store are read by more than one thread: each still
// lands on its own note, what is wrong with them is told in the notes'
// order, and only texts already in the program's form keep their bytes.
TEST(NoteStoreTest, ManyTextsLandOnTheirNotes)
{
    TempFolder folder;
    const int n = static_cast<int>(NoteStore::kTextsForTwoThreads) + 44;
    WriteBytes(folder.File("settings.txt"), "TagCount=" + std::to_string(n) + "\r\n");
    const auto kind = [](int i) {
        return i % 7 == 3 ? "missing" : i == 20 || i == 250 ? "bad" : i % 5 == 1 ? "sjis" : "own";
    };
    for (int i = 0; i < n; ++i) {
        const std::string number = "K" + std::to_string(i) + "\r\nend";
        const std::string k = kind(i);
        if (k == "sjis")
            WriteBytes(folder.File("Tag" + std::to_string(i) + ".txt"), kShiftJisNote + number);
        else if (k == "bad")
            WriteBytes(folder.File("Tag" + std::to_string(i) + ".txt"), "ok\xff\xfe" + number);
        else if (k == "own")
            WriteBytes(folder.File("Tag" + std::to_string(i) + ".txt"), number);
    }
    NoteStore store(folder.Path());
    const LoadedStore loaded = store.Load();
    ASSERT_EQ(loaded.texts.size(), static_cast<size_t>(n));
    ASSERT_EQ(loaded.textBytes.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string number = "K" + std::to_string(i) + "\nend";
        const std::string k = kind(i);
        const std::string text = Utf8(loaded.texts[i]);
        if (k == "missing")
            EXPECT_EQ(text, "") << i;
        else if (k == "sjis")
            EXPECT_EQ(text, kJapaneseNote + number) << i;
        else if (k == "bad")
            EXPECT_EQ(text, "ok\xef\xbf\xbd" + number) << i;
        else
            EXPECT_EQ(text, number) << i;
        EXPECT_EQ(loaded.textBytes[i] != nullptr, k == "own") << i;
    }
    ASSERT_EQ(loaded.problems.size(), 2u);
    EXPECT_EQ(loaded.problems[0].file, "Tag20.txt");
    EXPECT_EQ(loaded.problems[1].file, "Tag250.txt");
}

TEST(NoteStoreTest, BrokenJournalsAndLeftoversAreDropped)
{
    TempFolder folder;
    ASSERT_TRUE(NoteStore(folder.Path()).Save(NumberedStore(2)));
    const std::string settings = ReadBytes(folder.File("settings.txt"));
    WriteBytes(folder.File(".mokurenp-tmp-Tag0.txt-abc123"), "K0 from a save never made");
    const std::string journals[] = {
        // Cut off before its end line.
        "mokurenp-commit 1\nrename .mokurenp-tmp-Tag0.txt-abc123\tTag0.txt\n",
        // Naming files that are not the store's.
        "mokurenp-commit 1\nrename .mokurenp-tmp-Tag0.txt-abc123\t../Tag0.txt\nend 1\n",
        "mokurenp-commit 1\nremove settings.txt.bak\nend 1\n",
        "mokurenp-commit 1\nrename elsewhere\tTag0.txt\nend 1\n",
        // A wrong count.
        "mokurenp-commit 1\nremove Tag1.txt\nend 2\n",
        // The second form's lines without what they must say of the files.
        "mokurenp-commit 2\nrename .mokurenp-tmp-Tag0.txt-abc123\tTag0.txt\nend 1\n",
        "mokurenp-commit 2\nrename .mokurenp-tmp-Tag0.txt-abc123\tTag0.txt\t1 x\t-\nend 1\n",
        "mokurenp-commit 2\nremove Tag1.txt\t1 0 2 3\nend 1\n",
        std::string("\0\xff\n", 3),
    };
    for (const std::string& journal : journals) {
        WriteBytes(folder.File(NoteStore::kJournalName), journal);
        WriteBytes(folder.File(".mokurenp-tmp-Tag0.txt-abc123"), "K0 from a save never made");
        NoteStore store(folder.Path());
        const std::vector<StoreProblem> done = store.Recover();
        ASSERT_EQ(done.size(), 1u) << journal;
        EXPECT_EQ(done[0].reason, "undone");
        EXPECT_EQ(FilesIn(folder.Path()),
                  (std::vector<std::string>{"Tag0.txt", "Tag1.txt", "settings.txt"}))
            << journal;
        EXPECT_EQ(ReadBytes(folder.File("settings.txt")), settings);
        EXPECT_EQ(Utf8(store.Load().texts[0]), "K0\n");
    }
}

// A journal that a sync tool brought from another machine (one that was
// killed in a save) names files that are not this folder's: a start does
// not take its steps to this folder's notes.
TEST(NoteStoreTest, AnotherMachinesJournalTouchesNothingHere)
{
    TempFolder folder;
    ASSERT_TRUE(NoteStore(folder.Path()).Save(NumberedStore(3)));
    const std::vector<std::string> before = FilesIn(folder.Path());
    const std::string tag2 = ReadBytes(folder.File("Tag2.txt"));
    WriteBytes(folder.File(NoteStore::kJournalName),
               "mokurenp-commit 2\n"
               "rename .mokurenp-tmp-Tag0.txt-abc123\tTag0.txt\t1 2\t1 0 1 3 4 5 6\n"
               "remove Tag2.txt\t1 0 1 7 8 9 10\n"
               "end 2\n");
    NoteStore store(folder.Path());
    store.Recover();
    EXPECT_EQ(FilesIn(folder.Path()), before);
    EXPECT_EQ(ReadBytes(folder.File("Tag2.txt")), tag2);
    EXPECT_EQ(store.Load().notes.size(), 3u);
}

TEST(NoteStoreTest, FilesTheProgramHasNotReadAreKeptBeforeTheirNamesAreUsed)
{
    TempFolder folder;
    WriteBytes(folder.File("settings.txt"), "TagCount=1\r\nTag0.w=150\r\n");
    WriteBytes(folder.File("Tag0.txt"), "K0\r\n");
    // Left from an earlier run with more notes.
    WriteBytes(folder.File("Tag1.txt"), "an old note");
    mkdir(folder.File("Tag2.txt").c_str(), 0700);
    NoteStore store(folder.Path());
    store.Recover();
    const LoadedStore loaded = store.Load();
    ASSERT_EQ(loaded.notes.size(), 1u);

    // Changed behind the program's back while it runs: read before a save
    // writes over it.
    WriteBytes(folder.File("Tag0.txt"), "K0\r\nedited elsewhere");
    StoreSnapshot s = NumberedStore(3);
    EXPECT_FALSE(store.Save(s));
    EXPECT_TRUE(store.MetChanges());
    ASSERT_TRUE(store.ReadChanges().has_value());
    ASSERT_TRUE(store.Save(s));
    EXPECT_FALSE(StoreFile::Identify(folder.File("Tag0.txt.bak")).exists);
    EXPECT_EQ(ReadBytes(folder.File("Tag1.txt.bak")), "an old note");
    struct stat st;
    EXPECT_TRUE(stat(folder.File("Tag2.txt.bak").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(ReadBytes(folder.File("Tag" + std::to_string(k) + ".txt")), *s.texts[k]);

    // Its own files are replaced without a backup, and one changed since is
    // read first; a second backup of the same name never replaces the
    // first.
    s.texts[1] = std::make_shared<const std::string>("K1 again");
    ASSERT_TRUE(store.Save(s));
    WriteBytes(folder.File("Tag1.txt"), "edited again");
    s.texts[1] = std::make_shared<const std::string>("K1 once more");
    EXPECT_FALSE(store.Save(s));
    ASSERT_TRUE(store.ReadChanges().has_value());
    ASSERT_TRUE(store.Save(s));
    EXPECT_EQ(ReadBytes(folder.File("Tag1.txt")), "K1 once more");
    EXPECT_EQ(ReadBytes(folder.File("Tag1.txt.bak")), "an old note");
    EXPECT_FALSE(StoreFile::Identify(folder.File("Tag1.txt.bak1")).exists);
    EXPECT_EQ(StoreFile::KeepBackup(folder.File("Tag1.txt")), folder.File("Tag1.txt.bak1"));
    EXPECT_EQ(ReadBytes(folder.File("Tag1.txt.bak")), "an old note");
    EXPECT_EQ(ReadBytes(folder.File("Tag1.txt.bak1")), "K1 once more");
}

TEST(NoteStoreTest, TextsOfNotesDeletedInThisRunGoButOlderFilesStay)
{
    TempFolder folder;
    ASSERT_TRUE(NoteStore(folder.Path()).Save(NumberedStore(4)));
    WriteBytes(folder.File("Tag9.txt"), "stale from before the start");
    NoteStore store(folder.Path());
    store.Recover();
    StoreSnapshot s = SnapshotOf(store.Load());
    // Note 3 is deleted, then note 0: their texts are nowhere any more.
    s.notes.pop_back();
    s.texts.pop_back();
    ASSERT_TRUE(store.Save(s));
    s.notes.erase(s.notes.begin());
    s.texts.erase(s.texts.begin());
    ASSERT_TRUE(store.Save(s));
    EXPECT_EQ(FilesIn(folder.Path()),
              (std::vector<std::string>{"Tag0.txt", "Tag1.txt", "Tag9.txt", "settings.txt"}));
    for (const std::string& name : FilesIn(folder.Path())) {
        const std::string bytes = ReadBytes(folder.File(name));
        EXPECT_EQ(bytes.find("K3"), std::string::npos) << name;
        EXPECT_EQ(bytes.find("K0"), std::string::npos) << name;
    }
    EXPECT_EQ(ReadBytes(folder.File("Tag9.txt")), "stale from before the start");
}

// The longest text the editor lets a note have, in the characters that take
// the most bytes, is saved and loaded back whole.
TEST(NoteStoreTest, TheLongestTextANoteCanHaveComesBackWhole)
{
    TempFolder folder;
    const wxString text(wxUniChar(0x1F5D2), NoteStore::kMaxTextChars);
    StoreSnapshot s = NumberedStore(1);
    s.texts[0] = std::make_shared<const std::string>(StoreText::Encode(text));
    ASSERT_EQ(s.texts[0]->size(), NoteStore::kMaxTextBytes);
    ASSERT_TRUE(NoteStore(folder.Path()).Save(s));
    NoteStore store(folder.Path());
    const LoadedStore loaded = store.Load();
    EXPECT_TRUE(loaded.problems.empty());
    ASSERT_EQ(loaded.texts.size(), 1u);
    EXPECT_TRUE(loaded.texts[0] == text);
}

TEST(NoteStoreTest, HostileTextsAreShownSafelyAndKept)
{
    TempFolder folder;
    WriteBytes(folder.File("settings.txt"), "TagCount=4\r\n");
    const std::string withNul("K0\0secret", 9);
    WriteBytes(folder.File("Tag0.txt"), withNul);
    // Two gigabytes, of which all but the lines at the start take no disk:
    // a note gets its beginning, and the whole file is kept without a copy.
    {
        std::string lines = "K1\r\n";
        while (lines.size() < NoteStore::kMaxTextBytes + 65536)
            lines += "a line of a long note\r\n";
        WriteBytes(folder.File("Tag1.txt"), lines);
        ASSERT_EQ(truncate(folder.File("Tag1.txt").c_str(), 2LL * 1024 * 1024 * 1024), 0);
    }
    mkfifo(folder.File("Tag2.txt").c_str(), 0600);
    TempFolder elsewhere;
    WriteBytes(elsewhere.File("target.txt"), "K3 through a link");
    ASSERT_EQ(symlink(elsewhere.File("target.txt").c_str(), folder.File("Tag3.txt").c_str()), 0);

    NoteStore store(folder.Path());
    store.Recover();
    const LoadedStore loaded = store.Load();
    ASSERT_EQ(loaded.texts.size(), 4u);
    EXPECT_EQ(loaded.texts[0], "K0" + wxString(wxUniChar(0xFFFD)) + "secret");
    EXPECT_TRUE(loaded.texts[1].StartsWith("K1\na line of a long note\n"));
    EXPECT_GT(loaded.texts[1].length(), NoteStore::kMaxTextBytes / 2);
    EXPECT_LE(loaded.texts[1].length(), NoteStore::kMaxTextBytes);
    EXPECT_TRUE(loaded.texts[2].empty());
    EXPECT_EQ(Utf8(loaded.texts[3]), "K3 through a link");
    std::multiset<StoreProblem::Kind> kinds;
    for (const StoreProblem& p : loaded.problems) {
        kinds.insert(p.kind);
        EXPECT_FALSE(p.Describe().empty());
    }
    EXPECT_EQ(kinds, (std::multiset<StoreProblem::Kind>{
                         StoreProblem::Kind::Undecodable, StoreProblem::Kind::TooLarge,
                         StoreProblem::Kind::Unreadable, StoreProblem::Kind::Symlink}));
    EXPECT_EQ(ReadBytes(folder.File("Tag0.txt.bak")), withNul);
    struct stat big, kept;
    ASSERT_EQ(stat(folder.File("Tag1.txt").c_str(), &big), 0);
    ASSERT_EQ(stat(folder.File("Tag1.txt.bak").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_ino, big.st_ino);

    StoreSnapshot s = SnapshotOf(loaded);
    s.texts[3] = std::make_shared<const std::string>("K3 changed");
    ASSERT_TRUE(store.Save(s));
    ASSERT_EQ(stat(folder.File("Tag1.txt.bak").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_size, 2LL * 1024 * 1024 * 1024);
    EXPECT_EQ(ReadBytes(folder.File("Tag0.txt.bak")), withNul);
    // The pipe was kept aside; the changed link became a file, its target
    // untouched.
    EXPECT_TRUE(stat(folder.File("Tag2.txt.bak").c_str(), &kept) == 0 && S_ISFIFO(kept.st_mode));
    EXPECT_FALSE(StoreFile::Identify(folder.File("Tag3.txt")).symlink);
    EXPECT_EQ(ReadBytes(folder.File("Tag3.txt")), "K3 changed");
    EXPECT_EQ(ReadBytes(elsewhere.File("target.txt")), "K3 through a link");
}

TEST(NoteStoreTest, NotesComeBackWhenTheSettingsCannotBeRead)
{
    TempFolder folder;
    mkdir(folder.File("settings.txt").c_str(), 0700);
    WriteBytes(folder.File("Tag0.txt"), "first");
    WriteBytes(folder.File("Tag2.txt"), "third");
    NoteStore store(folder.Path());
    store.Recover();
    const LoadedStore loaded = store.Load();
    ASSERT_EQ(loaded.texts.size(), 2u);
    EXPECT_EQ(Utf8(loaded.texts[0]), "first");
    EXPECT_EQ(Utf8(loaded.texts[1]), "third");
    ASSERT_TRUE(store.Save(SnapshotOf(loaded)));
    struct stat st;
    EXPECT_TRUE(stat(folder.File("settings.txt.bak").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_NE(ReadBytes(folder.File("settings.txt")).find("TagCount=2\r\n"), std::string::npos);
    // The second note's text moved to its new number; the old name is gone.
    EXPECT_EQ(ReadBytes(folder.File("Tag1.txt")), "third");
    EXPECT_FALSE(StoreFile::Identify(folder.File("Tag2.txt")).exists);
}

// Permissions hold only for a user other than root: a child process takes
// the identity of "nobody" in a folder that belongs to it.
TEST(NoteStoreTest, FilesThatCannotBeOpenedAreNeverOverwritten)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempFolder folder;
    const uid_t nobody = 65534;
    WriteBytes(folder.File("settings.txt"), "TagCount=2\r\nTag1.x=40\r\n");
    WriteBytes(folder.File("Tag0.txt"), "first");
    WriteBytes(folder.File("Tag1.txt"), "root's secret text");
    chmod(folder.File("settings.txt").c_str(), 0644);
    chmod(folder.File("Tag0.txt").c_str(), 0644);
    chmod(folder.File("Tag1.txt").c_str(), 0600);
    ASSERT_EQ(chown(folder.Path().c_str(), nobody, nobody), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(10);
        NoteStore store(folder.Path());
        store.Recover();
        const LoadedStore loaded = store.Load();
        if (loaded.texts.size() != 2 || !loaded.texts[1].empty() || loaded.problems.size() != 1 ||
            loaded.problems[0].kind != StoreProblem::Kind::Unreadable)
            _exit(11);
        StoreSnapshot s = SnapshotOf(loaded);
        s.texts[1] = std::make_shared<const std::string>("typed by nobody");
        _exit(store.Save(s) ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(folder.File("Tag1.txt.bak")), "root's secret text");
    EXPECT_EQ(ReadBytes(folder.File("Tag1.txt")), "typed by nobody");
}

TEST(NoteStoreTest, OneProcessAtATimeHoldsTheFolder)
{
    TempFolder folder;
    NoteStore first(folder.Path());
    EXPECT_EQ(first.Lock(), NoteStore::LockResult::Locked);
    {
        NoteStore second(folder.Path());
        EXPECT_EQ(second.Lock(), NoteStore::LockResult::Busy);
    }
    // Nothing is written for the lock.
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit;
    return toolkit.IsOk() ? RUN_ALL_TESTS() : 2;
}

// Addresses are found as the note's text control marks them: a blank-
// separated word with one of the address prefixes, without the punctuation
// around it (a closing slash stays).

// What others write into the folder while the program runs: the program
// tells it from its own saves, reads what changed as a load would, and may
// then replace it without keeping it aside.
TEST(NoteStoreTest, ChangesFromOutsideAreReadAndTheProgramsOwnAreNot)
{
    // A sync tool writes beside the file and renames it into place.
    const auto deliver = [](const TempFolder& f, const std::string& name,
                            const std::string& bytes) {
        WriteBytes(f.File(".syncthing." + name + ".tmp"), bytes);
        ASSERT_EQ(std::rename(f.File(".syncthing." + name + ".tmp").c_str(), f.File(name).c_str()),
                  0);
    };
    const auto texts = [](const StoreSnapshot& s) {
        std::vector<std::string> all;
        for (const auto& t : s.texts)
            all.push_back(*t);
        return all;
    };
    struct Case
    {
        const char* what;
        std::function<void(const TempFolder&)> change;
        std::vector<std::string> texts;
    } cases[] = {
        {"nothing but the program's own save", nullptr, {}},
        {"a text",
         [&](const TempFolder& f) { deliver(f, "Tag1.txt", "from elsewhere\r\n"); },
         {"K0\r\n", "from elsewhere\r\n", "K2\r\n" + std::string(100, 'x')}},
        {"a text in Shift_JIS",
         [&](const TempFolder& f) { deliver(f, "Tag0.txt", kShiftJisNote); },
         {std::string(u8"日本語のメモ"), "K1\r\n" + std::string(50, 'x'),
          "K2\r\n" + std::string(100, 'x')}},
        {"a note more",
         [&](const TempFolder& f) {
             std::string settings = ReadBytes(f.File("settings.txt"));
             settings.replace(settings.find("TagCount=3"), 10, "TagCount=4");
             settings += "Tag3.x=5\r\nTag3.uid=" + std::string(32, 'f') + "\r\n";
             deliver(f, "Tag3.txt", "made elsewhere");
             deliver(f, "settings.txt", settings);
         },
         {"K0\r\n", "K1\r\n" + std::string(50, 'x'), "K2\r\n" + std::string(100, 'x'),
          "made elsewhere"}},
        {"a note fewer",
         [&](const TempFolder& f) {
             std::string settings = ReadBytes(f.File("settings.txt"));
             settings.replace(settings.find("TagCount=3"), 10, "TagCount=2");
             deliver(f, "settings.txt", settings);
             ASSERT_EQ(std::remove(f.File("Tag2.txt").c_str()), 0);
         },
         {"K0\r\n", "K1\r\n" + std::string(50, 'x')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        NoteStore store(folder.Path());
        StoreSnapshot written = NumberedStore(3);
        ASSERT_TRUE(store.Save(written));
        if (c.change)
            c.change(folder);
        const std::optional<StoreSnapshot> theirs = store.ReadChanges();
        if (!c.change) {
            EXPECT_FALSE(theirs.has_value());
            continue;
        }
        ASSERT_TRUE(theirs.has_value());
        EXPECT_EQ(texts(*theirs), c.texts);
        EXPECT_EQ(theirs->notes[0].uid, written.notes[0].uid);
        EXPECT_FALSE(store.ReadChanges().has_value()) << "read once";
        // Read, a changed file is the program's to replace: nothing is kept
        // aside when a save writes over it.
        StoreSnapshot back = *theirs;
        back.texts[0] = std::make_shared<const std::string>("written here again");
        ASSERT_TRUE(store.Save(back));
        for (const std::string& name : FilesIn(folder.Path()))
            EXPECT_EQ(name.find(".bak"), std::string::npos) << name;
        EXPECT_EQ(ReadBytes(folder.File("Tag0.txt")), "written here again");
    }
}

// A file the program knew that changed and belongs to no note now (the
// other machine has fewer notes and wrote something else there) is no
// longer the program's: read once, it does not keep every save refusing.
TEST(NoteStoreTest, AChangedFileBeyondTheNotesIsLeftAloneOnceRead)
{
    TempFolder folder;
    NoteStore store(folder.Path());
    StoreSnapshot s = NumberedStore(3);
    ASSERT_TRUE(store.Save(s));
    std::string settings = ReadBytes(folder.File("settings.txt"));
    settings.replace(settings.find("TagCount=3"), 10, "TagCount=2");
    WriteBytes(folder.File("settings.txt"), settings);
    WriteBytes(folder.File("Tag2.txt"), "no note's any more");
    const std::optional<StoreSnapshot> theirs = store.ReadChanges();
    ASSERT_TRUE(theirs.has_value());
    EXPECT_EQ(theirs->notes.size(), 2u);
    EXPECT_FALSE(store.ReadChanges().has_value());
    ASSERT_TRUE(store.Save(*theirs));
    EXPECT_FALSE(store.MetChanges());
    EXPECT_EQ(ReadBytes(folder.File("Tag2.txt")), "no note's any more");
}

// The trash is a file of the store like the others: saved with the notes
// (all at once), written only when it changed, loaded back, and read again
// when it changed elsewhere.
TEST(NoteStoreTest, TheTrashIsSavedLoadedAndReadLikeTheOtherFiles)
{
    TempFolder folder;
    StoreSnapshot s = NumberedStore(2);
    s.trash = std::make_shared<const std::string>("TagCount=1\r\nTag0.uid=" + std::string(32, 'a') +
                                                  "\r\n");
    NoteStore store(folder.Path());
    ASSERT_TRUE(store.Save(s));
    EXPECT_EQ(ReadBytes(folder.File("trash.txt")), *s.trash);

    // Unchanged: nothing is written; the trash alone changed: it alone is.
    const auto identities = [&] {
        std::vector<StoreFile::Identity> all;
        for (const std::string& name : FilesIn(folder.Path()))
            all.push_back(StoreFile::Identify(folder.File(name)));
        return all;
    };
    const std::vector<StoreFile::Identity> before = identities();
    ASSERT_TRUE(store.Save(s));
    EXPECT_EQ(identities(), before);
    s.trash = std::make_shared<const std::string>(*s.trash + "Tag0.text=gone\r\n");
    ASSERT_TRUE(store.Save(s));
    const std::vector<StoreFile::Identity> after = identities();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i] == before[i], FilesIn(folder.Path())[i] != "trash.txt")
            << FilesIn(folder.Path())[i];
    // Without a trash to say, the snapshot leaves the file as it is.
    StoreSnapshot without = s;
    without.trash = nullptr;
    without.texts[0] = std::make_shared<const std::string>("K0 changed");
    ASSERT_TRUE(store.Save(without));
    EXPECT_EQ(ReadBytes(folder.File("trash.txt")), *s.trash);

    NoteStore again(folder.Path());
    const LoadedStore loaded = again.Load();
    ASSERT_TRUE(loaded.trash);
    EXPECT_EQ(*loaded.trash, *s.trash);
    EXPECT_FALSE(again.ReadChanges());
    const std::string there = *s.trash + "Tag0.deleted=5\r\n";
    WriteBytes(folder.File(".syncthing.trash.txt.tmp"), there);
    ASSERT_EQ(std::rename(folder.File(".syncthing.trash.txt.tmp").c_str(),
                          folder.File("trash.txt").c_str()),
              0);
    const std::optional<StoreSnapshot> read = again.ReadChanges();
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->trash);
    EXPECT_EQ(*read->trash, there);
    // Read, it may be written over.
    StoreSnapshot merged = *read;
    merged.trash = std::make_shared<const std::string>(there + "Tag0.holder=\r\n");
    EXPECT_TRUE(again.Save(merged));
}

// A sync tool delivers the files of a change one at a time. A note made
// elsewhere whose text has not arrived gets no empty file here that its
// text would then meet as a conflict; and when the settings of a deletion
// elsewhere arrive before the text file of the note that moved into the
// freed place, that note keeps its own text, not the deleted note's.
TEST(NoteStoreTest, HalfDeliveredChangesPairNoTextWithTheWrongNote)
{
    TempFolder folder;
    StoreSnapshot s = NumberedStore(3);
    NoteStore store(folder.Path());
    ASSERT_TRUE(store.Save(s));

    // An empty text needs no file, and the store still holds it.
    StoreSnapshot withEmpty = s;
    NoteRecord made;
    made.uid = std::string(32, 'e');
    withEmpty.notes.push_back(made);
    withEmpty.texts.push_back(std::make_shared<const std::string>());
    ASSERT_TRUE(store.Save(withEmpty));
    EXPECT_FALSE(StoreFile::Identify(folder.File("Tag3.txt")).exists);
    const StoreFile::Identity settings = StoreFile::Identify(folder.File("settings.txt"));
    ASSERT_TRUE(store.Save(withEmpty));
    EXPECT_EQ(StoreFile::Identify(folder.File("settings.txt")), settings) << "nothing to write";
    EXPECT_TRUE(NoteStore(folder.Path()).Load().texts[3].empty());
    // Its text arrives: it is read.
    WriteBytes(folder.File("Tag3.txt"), "arrived later");
    std::optional<StoreSnapshot> read = store.ReadChanges();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->texts.size(), 4u);
    EXPECT_EQ(*read->texts[3], "arrived later");
    ASSERT_TRUE(store.Save(*read));

    // Elsewhere K0 was deleted and the last note moved into its place; its
    // settings arrive first.
    StoreSnapshot there;
    for (size_t k : {3, 1, 2}) {
        there.notes.push_back(read->notes[k]);
        there.texts.push_back(read->texts[k]);
    }
    SettingsFile lines;
    SettingsFormat::WriteNotes(lines, there.notes);
    WriteBytes(folder.File("settings.txt"), lines.Bytes());
    read = store.ReadChanges();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->notes.size(), 3u);
    EXPECT_EQ(read->notes[0].uid, std::string(32, 'e'));
    EXPECT_EQ(*read->texts[0], "arrived later") << "its own text, not K0's";
    EXPECT_EQ(*read->texts[1], *s.texts[1]);
    EXPECT_EQ(*read->texts[2], *s.texts[2]);
}

// The other half: the moved note's text comes first. It is not the text of
// the note whose place it takes here: that note keeps its text, and a save
// leaves the file as it came, until the settings come; without them, once
// the wait is over, the text is taken as it is (the same text typed into
// two notes is not a move).
TEST(NoteStoreTest, ATextThatComesBeforeItsSettingsWaitsForThem)
{
    for (const bool settingsCome : {true, false}) {
        SCOPED_TRACE(settingsCome ? "the settings come" : "the settings never come");
        TempFolder folder;
        const StoreSnapshot s = NumberedStore(4);
        NoteStore store(folder.Path());
        store.SetSettingsWaitForTesting(settingsCome ? 60000 : 300);
        ASSERT_TRUE(store.Save(s));
        EXPECT_EQ(store.HeldBackMs(), -1);

        // Elsewhere K1 was deleted and K3 moved into its place.
        const auto deliver = [&](const std::string& name, const std::string& bytes) {
            WriteBytes(folder.File(name + ".tool"), bytes);
            ASSERT_EQ(rename(folder.File(name + ".tool").c_str(), folder.File(name).c_str()), 0);
        };
        deliver("Tag1.txt", *s.texts[3]);
        std::optional<StoreSnapshot> read = store.ReadChanges();
        if (read) {
            ASSERT_EQ(read->texts.size(), 4u);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(*read->texts[k], *s.texts[k]) << "note " << k;
        }
        EXPECT_GT(store.HeldBackMs(), 0);
        // Nothing changed here: the save leaves the file; a change of
        // another note is saved, and meets no change elsewhere.
        ASSERT_TRUE(store.Save(s));
        StoreSnapshot edited = s;
        edited.texts[2] = std::make_shared<const std::string>("K2\r\nedited here");
        ASSERT_TRUE(store.Save(edited));
        EXPECT_FALSE(store.MetChanges());
        EXPECT_EQ(ReadBytes(folder.File("Tag1.txt")), *s.texts[3]);

        if (settingsCome) {
            StoreSnapshot there;
            for (int k : {0, 3, 2}) {
                there.notes.push_back(s.notes[k]);
                there.texts.push_back(edited.texts[k]);
            }
            SettingsFile lines;
            SettingsFormat::WriteNotes(lines, there.notes);
            deliver("settings.txt", lines.Bytes());
            remove(folder.File("Tag3.txt").c_str());
            read = store.ReadChanges();
            ASSERT_TRUE(read);
            ASSERT_EQ(read->notes.size(), 3u);
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(read->notes[i].uid, there.notes[i].uid) << i;
                EXPECT_EQ(*read->texts[i], *there.texts[i]) << i;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(store.HeldBackMs() + 50));
            read = store.ReadChanges();
            ASSERT_TRUE(read);
            ASSERT_EQ(read->texts.size(), 4u);
            EXPECT_EQ(*read->texts[1], *s.texts[3]) << "taken as it is";
            EXPECT_EQ(*read->texts[3], *s.texts[3]);
        }
        EXPECT_EQ(store.HeldBackMs(), -1);
    }
}

// Two machines that take up a store written without identities at once
// (an older version's, say) give its notes the same identities, so that
// their saves meet as the same notes and not as twice as many.
TEST(NoteStoreTest, AStoreWithoutIdentitiesGetsTheSameOnesOnEveryMachine)
{
    TempFolder here, there;
    for (const TempFolder* f : {&here, &there}) {
        WriteBytes(f->File("settings.txt"), "TagCount=3\r\n");
        WriteBytes(f->File("Tag0.txt"), "same text");
        WriteBytes(f->File("Tag1.txt"), "same text");
        WriteBytes(f->File("Tag2.txt"), "another");
    }
    const LoadedStore a = NoteStore(here.Path()).Load();
    const LoadedStore b = NoteStore(there.Path()).Load();
    ASSERT_EQ(a.notes.size(), 3u);
    std::set<std::string> uids;
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(SettingsFormat::IsUid(a.notes[k].uid)) << a.notes[k].uid;
        EXPECT_EQ(a.notes[k].uid, b.notes[k].uid) << k;
        uids.insert(a.notes[k].uid);
    }
    EXPECT_EQ(uids.size(), 3u) << "two notes of the same text are two notes";
}
