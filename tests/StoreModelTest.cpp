// The note store without windows: reading and writing the settings, note
// texts in both encodings, and files that survive a kill during a save.
#include "note/StoreModel.h"

#include "note/StoreFile.h"
#include "note/StoreText.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {

// A fresh temporary folder, removed with everything in it.
class TempFolder
{
public:
    // The template is a writable array because mkdtemp replaces its trailing X's in place with the
    // name it picked. _path then holds the folder's full path, which File() and the destructor
    // build on.
    TempFolder()
    {
        char name[] = "/tmp/mokurenp-store-XXXXXX";
        _path = mkdtemp(name);
    }
    ~TempFolder() { std::system(("rm -rf '" + _path + "'").c_str()); }
    std::string File(const std::string& name) const { return _path + "/" + name; }
    const std::string& Path() const { return _path; }

private:
    std::string _path;
};

// A file that cannot be opened yields an empty string, so a missing file and an empty one look
// alike here. Tests that care about the difference look at FilesIn or stat instead.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement, and the
    // bytes can be read back as soon as the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A configuration read the way the program reads the settings file.
std::unique_ptr<wxFileConfig> ConfigOf(const std::string& text)
{
    // One folder serves all calls and goes away at normal exit. Each call overwrites the same
    // settings.txt, so a test must not count on that file still holding the text of an earlier
    // call.
    static TempFolder folder;
    WriteBytes(folder.File("settings.txt"), text);
    return StoreModel::OpenSettings(folder.File("settings.txt"));
}

// Every name in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder)
{
    wxArrayString names;
    wxDir dir(folder);
    wxString name;
    // An empty pattern matches every name, and wxDIR_DEFAULT takes in folders and hidden files
    // too, so a leftover temporary file shows up whatever it is called.
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_DEFAULT); more;
         more = dir.GetNext(&name))
        names.push_back(name);
    // wxDir gives names in no promised order. Sorting makes the list comparable and puts a name
    // before a longer one that starts with it.
    names.Sort();
    std::vector<std::string> result;
    for (const wxString& n : names)
        result.push_back(n.ToStdString());
    return result;
}

// "日本語のメモ" in Shift_JIS, as a Japanese Windows system writes it.
const std::string kShiftJisNote = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x81\x83\x82";
const char* const kJapaneseNote = u8"日本語のメモ";

} // namespace

// Each case puts a single entry into the middle one of three notes and reads it back through the
// field function. Text that is not wholly a decimal integer takes the default, while an integer
// out of range is moved to the nearest bound, except for a parent, which becomes -1.
TEST(StoreModelTest, BadNoteValuesTakeTheirDefaultsOrBounds)
{
    struct Case
    {
        const char* suffix;
        const char* value;
        // Picks the member under test out of a record. Flags are turned into 1 or 0 so that one
        // int column can hold each expectation.
        std::function<int(const NoteRecord&)> field;
        int expected;
    };
    const auto x = [](const NoteRecord& r) { return r.x; };
    const auto w = [](const NoteRecord& r) { return r.w; };
    const auto h = [](const NoteRecord& r) { return r.h; };
    const auto clip = [](const NoteRecord& r) { return r.clipHeight; };
    const auto show = [](const NoteRecord& r) { return r.show ? 1 : 0; };
    const auto parent = [](const NoteRecord& r) { return r.parent; };
    // An int that overflows counts as malformed: 2147483648 gives the default 0, but 2147483647
    // still fits and is cut to kMaxCoord. With three notes the valid parents are 0 to 2, so 2
    // stays and 3 becomes -1. Note 1 naming itself is kept, because reading checks only the range
    // and not for cycles.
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
        {".x", "2147483647", x, StoreModel::kMaxCoord},
        {".x", "-2147483648", x, -StoreModel::kMaxCoord},
        {".w", "-400", w, StoreModel::kMinWidth},
        {".w", "99999", w, StoreModel::kMaxExtent},
        {".w", "four", w, 400},
        {".h", "0", h, StoreModel::kMinHeight},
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
        // For the first case this is "TagCount=3", then "Tag1.x=-120". Notes 0 and 2 have no
        // entries at all, yet the count alone must bring them into being.
        const auto config =
            ConfigOf(std::string("TagCount=3\nTag1") + c.suffix + "=" + c.value + "\n");
        const std::vector<NoteRecord> notes = StoreModel::ReadNotes(*config);
        ASSERT_EQ(notes.size(), 3u);
        EXPECT_EQ(c.field(notes[1]), c.expected) << c.suffix << "=" << c.value;
    }
}

TEST(StoreModelTest, NoteCountDecidesWhetherThereIsAStore)
{
    // Absent, malformed, zero and negative counts all mean no notes. A count that is too large is
    // capped, which bounds how many records a damaged file can make the program create.
    const std::pair<const char*, size_t> cases[] = {
        {"", 0},
        {"TagCount=-1", 0},
        {"TagCount=-2", 0},
        {"TagCount=0", 0},
        {"TagCount=2", 2},
        {"TagCount=two", 0},
        {"TagCount=10001", StoreModel::kMaxNotes},
        {"TagCount=2147483647", StoreModel::kMaxNotes},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(StoreModel::ReadNotes(*ConfigOf(text)).size(), count) << text;
}

TEST(StoreModelTest, MissingEntriesGiveTheDefaultNote)
{
    const auto config = ConfigOf("TagCount=1\r\n");
    const std::vector<NoteRecord> notes = StoreModel::ReadNotes(*config);
    ASSERT_EQ(notes.size(), 1u);
    // Compares whole records, so the defaults used in reading cannot drift from those of a freshly
    // constructed NoteRecord.
    EXPECT_EQ(notes[0], NoteRecord());
    const PaletteRecord palette = StoreModel::ReadPalette(*config);
    EXPECT_EQ(palette.x, 50);
    EXPECT_EQ(palette.y, 50);
    EXPECT_EQ(palette.w, -1);
    EXPECT_EQ(palette.h, -1);
    EXPECT_TRUE(palette.show);
}

// Positions may be negative, since a palette can stand left of or above the origin. A negative
// size has no such meaning and falls back to -1, the same value a missing entry gives: -5 is read
// as -1.
TEST(StoreModelTest, PaletteValues)
{
    const auto palette = StoreModel::ReadPalette(*ConfigOf(
        "CtrlPanelX=-30\nCtrlPanelY=7\nCtrlPanelW=-5\nCtrlPanelH=300\nCtrlPanelShow=0\n"));
    EXPECT_EQ(palette.x, -30);
    EXPECT_EQ(palette.y, 7);
    EXPECT_EQ(palette.w, -1);
    EXPECT_EQ(palette.h, 300);
    EXPECT_FALSE(palette.show);
}

// With an empty configuration nothing dictates the order, so the lines come out as they were
// written. The palette therefore has to be written before the notes for the expected text to
// match.
TEST(StoreModelTest, NewFileHasEveryEntryInOrderWithCrLf)
{
    const auto config = ConfigOf("");
    StoreModel::WritePalette(*config, PaletteRecord());
    // Each flag here is the opposite of its default, and x is negative, so a writer that mixed up
    // two entries or wrote defaults would not produce the Tag1 lines below.
    NoteRecord nested;
    nested.x = -5;
    nested.parent = 0;
    nested.open = false;
    nested.stayOnTop = true;
    nested.show = false;
    StoreModel::WriteNotes(*config, {NoteRecord(), nested});
    EXPECT_EQ(StoreModel::SettingsBytes(*config),
              "CtrlPanelX=50\r\nCtrlPanelY=50\r\nCtrlPanelW=-1\r\nCtrlPanelH=-1\r\n"
              "CtrlPanelShow=1\r\nTagCount=2\r\n"
              "Tag0.x=0\r\nTag0.y=0\r\nTag0.w=400\r\nTag0.h=400\r\nTag0.clipPanelHeight=50\r\n"
              "Tag0.show=1\r\nTag0.open=1\r\nTag0.parent=-1\r\nTag0.stayOnTop=0\r\n"
              "Tag1.x=-5\r\nTag1.y=0\r\nTag1.w=400\r\nTag1.h=400\r\nTag1.clipPanelHeight=50\r\n"
              "Tag1.show=0\r\nTag1.open=0\r\nTag1.parent=0\r\nTag1.stayOnTop=1\r\n");
}

// Entries that exist are changed where they stand, and new ones go after the last line. Here
// TagCount goes from 3 to 1 and Tag0.x from 10 to 0 in place, the Tag2 lines stay, and Tag0.y,
// which the file lacked, is appended behind them.
TEST(StoreModelTest, ExistingFileKeepsItsLinesAndStaleEntries)
{
    // Written on Windows: CR LF, an unknown line in Shift_JIS, and a third
    // note left over from a run with more notes.
    const auto config = ConfigOf("Memo=" + kShiftJisNote +
                                 "\r\nTagCount=3\r\nTag0.x=10\r\nTag2.x=77\r\nTag2.w=300\r\n");
    StoreModel::WriteNotes(*config, {NoteRecord()});
    const std::string bytes = StoreModel::SettingsBytes(*config);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // remaining Tag0 entries that follow are not compared. The Memo line shows that text read as
    // Shift_JIS is written back in UTF-8.
    EXPECT_EQ(bytes.rfind(std::string("Memo=") + kJapaneseNote +
                              "\r\nTagCount=1\r\nTag0.x=0\r\n"
                              "Tag2.x=77\r\nTag2.w=300\r\nTag0.y=0\r\n",
                          0),
              0u)
        << bytes;
    // The stale note is ignored on reading.
    EXPECT_EQ(StoreModel::ReadNotes(*ConfigOf(bytes)).size(), 1u);
}

TEST(StoreModelTest, TextDecodingAndEncoding)
{
    struct Case
    {
        std::string bytes;
        wxString text;
        StoreText::Source source;
    };
    // Both strings with broken bytes are split before "end" because a hex escape runs on as long
    // as hex digits follow, and the "e" would be taken into it. Only CR LF becomes LF, so a lone
    // CR stays. When neither encoding fits, each bad byte turns into one U+FFFD: two bytes, two
    // marks.
    const Case cases[] = {
        {"", "", StoreText::Source::Utf8},
        {"a\r\nb\r\n", "a\nb\n", StoreText::Source::Utf8},
        {"a\nb", "a\nb", StoreText::Source::Utf8},
        {"a\rb", "a\rb", StoreText::Source::Utf8},
        {std::string(kJapaneseNote) + "\r\nx", wxString::FromUTF8(kJapaneseNote) + "\nx",
         StoreText::Source::Utf8},
        {kShiftJisNote + "\r\n" + kShiftJisNote,
         wxString::FromUTF8(kJapaneseNote) + "\n" + wxString::FromUTF8(kJapaneseNote),
         StoreText::Source::ShiftJis},
        {"ok\xff\xfe"
         "end",
         wxString::FromUTF8("ok\xef\xbf\xbd\xef\xbf\xbd"
                            "end"),
         StoreText::Source::Undecodable},
    };
    for (const Case& c : cases) {
        StoreText::Source source;
        EXPECT_EQ(StoreText::Decode(c.bytes, &source), c.text) << c.bytes;
        EXPECT_EQ(source, c.source) << c.bytes;
    }
    // Encoding has no source parameter: whatever a text was read from, it is written in UTF-8.
    // Each LF becomes CR LF, including those of empty lines, so "\n\nb\n" gives "\r\n\r\nb\r\n".
    EXPECT_EQ(StoreText::Encode(wxString::FromUTF8(kJapaneseNote) + "\n\nb\n"),
              std::string(kJapaneseNote) + "\r\n\r\nb\r\n");
    EXPECT_EQ(StoreText::Encode(""), "");
}

// The steps build on each other: each write starts from the bytes, mode and inode that the one
// before left behind.
TEST(StoreModelTest, WritesKeepPermissionsAndSkipEqualBytes)
{
    TempFolder folder;
    const std::string path = folder.File("Tag0.txt");
    EXPECT_EQ(StoreFile::Write(path, "one"), StoreFile::WriteResult::Written);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // A file that did not exist before is made readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The mode is changed by hand to something other than the 0600 of a new file. Only if the
    // write carries the old file's mode over to its replacement is 0644 still there afterwards.
    chmod(path.c_str(), 0644);
    EXPECT_EQ(StoreFile::Write(path, "two"), StoreFile::WriteResult::Written);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(ReadBytes(path), "two");

    // st was last filled after "two" had been written. Replacing a file by rename would give the
    // path another inode, so the same inode proves that equal bytes caused no replacement at all.
    const ino_t inode = st.st_ino;
    EXPECT_EQ(StoreFile::Write(path, "two"), StoreFile::WriteResult::Unchanged);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode);
    // A prefix of the old bytes is a change too.
    EXPECT_EQ(StoreFile::Write(path, "tw"), StoreFile::WriteResult::Written);
    EXPECT_EQ(ReadBytes(path), "tw");
    // After three real writes the folder holds just the target, so each temporary file was renamed
    // and none stayed behind.
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"Tag0.txt"});
}

TEST(StoreModelTest, FailedWriteLeavesNoTrace)
{
    TempFolder folder;
    // The folder "missing" does not exist, and the listing at the end shows that the write did not
    // create it either.
    EXPECT_EQ(StoreFile::Write(folder.File("missing/Tag0.txt"), "x"),
              StoreFile::WriteResult::Failed);
    // A folder standing where the file belongs cannot be replaced.
    mkdir(folder.File("Tag1.txt").c_str(), 0700);
    // A rename cannot put a plain file over a folder, so this failure comes late. The listing
    // below has no second name, which shows that no temporary file outlives it.
    EXPECT_EQ(StoreFile::Write(folder.File("Tag1.txt"), "x"), StoreFile::WriteResult::Failed);
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"Tag1.txt"});
}

TEST(StoreModelTest, KillBeforeTheRenameLeavesTheOldFileWhole)
{
    TempFolder folder;
    const std::string path = folder.File("settings.txt");
    // Old and new contents differ in both length and letter, so a cut, mixed or half-written file
    // could not pass for either of them.
    const std::string old(100000, 'o');
    WriteBytes(path, old);
    // The write runs in a child so that the kill ends only that process. The hook is likewise set
    // only in the child's copy of memory and does not reach later tests.
    const pid_t child = fork();
    if (child == 0) {
        // SIGKILL cannot be caught, so no handler, destructor or cleanup gets a chance to run
        // between the finished temporary file and the rename.
        StoreFile::SetBeforeRenameHookForTesting([] { raise(SIGKILL); });
        StoreFile::Write(path, std::string(200000, 'n'));
        // Reached only if the hook did not fire, in which case the parent's check for a signal
        // fails. _exit skips the static destructors, which in this copied process would remove
        // ConfigOf's folder while the parent may still use it.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(ReadBytes(path), old);
    // The new bytes were complete in the temporary file when the kill came.
    const std::vector<std::string> names = FilesIn(folder.Path());
    ASSERT_EQ(names.size(), 2u);
    // "settings.txt" sorts before any longer name beginning with it, so names[0] is the old file
    // and names[1] the temporary one.
    EXPECT_EQ(names[1].rfind("settings.txt.", 0), 0u);
    EXPECT_EQ(ReadBytes(folder.File(names[1])), std::string(200000, 'n'));
}

// KeepBackup returns the name it used. The same bytes give the name of the copy already there,
// while other bytes get a new name, so saving repeatedly neither piles up copies nor loses an
// earlier original.
TEST(StoreModelTest, BackupsAreNeverOverwritten)
{
    TempFolder folder;
    const std::string path = folder.File("Tag0.txt");
    const wxString first = StoreFile::KeepBackup(path, "\xff one");
    EXPECT_EQ(StoreFile::KeepBackup(path, "\xff one"), first);
    const wxString second = StoreFile::KeepBackup(path, "\xff two");
    EXPECT_NE(second, first);
    EXPECT_EQ(ReadBytes(std::string(first.fn_str())), "\xff one");
    EXPECT_EQ(ReadBytes(std::string(second.fn_str())), "\xff two");
}

TEST(StoreModelTest, ReadingRefusesWhatIsNotAFile)
{
    TempFolder folder;
    std::string bytes;
    EXPECT_EQ(StoreFile::Read(folder.File("none"), &bytes), StoreFile::ReadResult::Missing);
    // A pipe without a writer would block an ordinary open for reading, so a reader that did not
    // guard against this would hang the test here rather than fail it.
    mkfifo(folder.File("pipe").c_str(), 0600);
    EXPECT_EQ(StoreFile::Read(folder.File("pipe"), &bytes), StoreFile::ReadResult::Unreadable);
    EXPECT_EQ(StoreFile::Read(folder.Path(), &bytes), StoreFile::ReadResult::Unreadable);
    WriteBytes(folder.File("big"), "0123456789");
    EXPECT_EQ(StoreFile::Read(folder.File("big"), &bytes, 4), StoreFile::ReadResult::TooLarge);
    // A file over the limit still delivers its beginning: with a limit of 4, the ten bytes are cut
    // to the first four and the result tells the caller so.
    EXPECT_EQ(bytes, "0123");
}

TEST(StoreModelTest, NotesOutsideEveryDisplayComeBackJustEnough)
{
    using R = NoteGeometry::Rect;
    // The rectangles are x, y, width, height. The second display covers x 1600 to 2623 and y 0 to
    // 767, which leaves a gap below it, beside the lower part of the first.
    const std::vector<R> displays = {{0, 0, 1600, 1200}, {1600, 0, 1024, 768}};
    const int reach = StoreModel::kVisibleReach;
    // A note that overlaps a display by even one pixel stays put. Otherwise it moves only along
    // the axis that needs it, until reach pixels show: from x -2000, a 400 wide note goes to reach
    // - 400, and from x 3000 to 1600 + 1024 - reach. A note lower than the reach is shown in its
    // full height, hence y 0.
    const std::pair<R, R> cases[] = {
        {{100, 100, 400, 400}, {100, 100, 400, 400}},     // on the first display
        {{-399, 1199, 400, 400}, {-399, 1199, 400, 400}}, // one pixel on it
        {{-2000, 100, 400, 400}, {reach - 400, 100, 400, 400}},
        {{3000, 100, 400, 400}, {2624 - reach, 100, 400, 400}},
        {{2000, 900, 400, 400}, {2000, 768 - reach, 400, 400}}, // below the smaller display
        {{100, -5000, 400, 30}, {100, 0, 400, 30}},             // shorter than the reach
    };
    for (const auto& [note, expected] : cases)
        EXPECT_EQ(StoreModel::BringIntoView(note, displays), expected) << note.x << "," << note.y;
    // Without displays there is nothing to move towards, and the note stays where it is. The
    // parentheses around R{...} are needed because the macro would otherwise split its arguments
    // at the commas inside the braces.
    EXPECT_EQ(StoreModel::BringIntoView({-9000, 0, 100, 100}, {}), (R{-9000, 0, 100, 100}));
}

// Generated stores with some lines damaged: every note whose lines are whole
// comes back exactly, and every value stays within its bounds.
TEST(StoreModelTest, DamagedStoresKeepEveryWholeNote)
{
    // The fixed seed makes each run generate the same stores, so a round named in a failure
    // message can be repeated.
    std::mt19937 random(20240501);
    const auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Contains neither CR nor LF, so junk can spoil the line it is put in but never break it into
    // two or touch the next. The high bytes can also leave the file as a whole invalid as UTF-8.
    const std::string junkChars = "=-+0123456789abcxyz .\t\"\\$%\x82\xa0\xff";
    const auto junk = [&]() {
        std::string s;
        for (int i = between(0, 12); i > 0; --i)
            s += junkChars[static_cast<size_t>(between(0, static_cast<int>(junkChars.size()) - 1))];
        return s;
    };
    wxLogNull quiet; // junk lines are reported
    for (int round = 0; round < 200; ++round) {
        const int count = between(1, 12);
        std::vector<NoteRecord> notes(static_cast<size_t>(count));
        // All values are drawn from within the permitted ranges, so reading has no cause to
        // correct them and an undamaged note must come back equal. A parent may be the note itself
        // or form a ring, which reading lets through.
        for (NoteRecord& r : notes) {
            r.x = between(-StoreModel::kMaxCoord, StoreModel::kMaxCoord);
            r.y = between(-3000, 3000);
            r.w = between(StoreModel::kMinWidth, 3000);
            r.h = between(StoreModel::kMinHeight, 3000);
            r.clipHeight = between(0, 500);
            r.show = between(0, 1);
            r.open = between(0, 1);
            r.parent = between(-1, count - 1);
            r.stayOnTop = between(0, 1);
        }
        const auto config = ConfigOf("");
        StoreModel::WriteNotes(*config, notes);
        std::istringstream lines(StoreModel::SettingsBytes(*config));
        std::string text, line;
        std::vector<bool> damaged(notes.size(), false);
        while (std::getline(lines, line)) {
            line.pop_back(); // CR
            // atoi stops at the dot, so "Tag10.x=5" belongs to note 10. The "C" check singles out
            // TagCount, which gets -1. No palette was written, so these are the only two kinds of
            // line.
            const int index =
                line.rfind("Tag", 0) == 0 && line[3] != 'C' ? std::atoi(&line[3]) : -1;
            // Of ten draws, one damages the value, one drops the line and one puts an unknown line
            // before it. The other seven leave the line alone apart from its ending.
            switch (between(0, 9)) {
            case 0: // a damaged value
                // Keeps the name and the equals sign. The junk may by chance be a valid value, but
                // the note counts as damaged all the same and is then checked only for its bounds.
                line = line.substr(0, line.find('=') + 1) + junk();
                break;
            case 1: // a lost line
                line.clear();
                break;
            case 2: // an unknown line before it
                text += "x" + junk() + "\r\n";
                [[fallthrough]];
            default:
                // Puts the CR back on about half of the whole lines, so files with mixed line
                // endings are read too.
                line += between(0, 1) ? "\r" : "";
                text += line + "\n";
                // Continues the while loop and so skips the marking below, which is meant only for
                // damaged and lost lines.
                continue;
            }
            if (index >= 0)
                damaged[static_cast<size_t>(index)] = true;
            else
                std::fill(damaged.begin(), damaged.end(), true); // the count itself
            text += line + "\n";
        }
        const std::vector<NoteRecord> read = StoreModel::ReadNotes(*ConfigOf(text));
        for (size_t i = 0; i < read.size(); ++i) {
            const NoteRecord& r = read[i];
            // Holds for damaged notes too, and for however many notes a damaged count produces: a
            // parent is -1 or the index of a note that was read.
            EXPECT_TRUE(r.parent >= -1 && r.parent < static_cast<int>(read.size()));
            EXPECT_TRUE(r.w >= StoreModel::kMinWidth && r.h >= StoreModel::kMinHeight);
            if (i < notes.size() && !damaged[i] &&
                notes[i].parent < static_cast<int>(read.size())) {
                EXPECT_EQ(r, notes[i]) << "round " << round << " note " << i << "\n" << text;
            }
        }
    }
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The configuration, folder and string classes need wxWidgets initialised, and this object
    // keeps it so until main returns. If that fails no test runs, and the exit code 2 differs from
    // the 1 of failed tests.
    wxInitializer toolkit;
    return toolkit.IsOk() ? RUN_ALL_TESTS() : 2;
}
