// The notes folder: the one place that reads and writes the store's files.
//
// A save is all-or-nothing across files. The new version of every changed
// file is written beside the old one and synced; when more than one file
// changes, a small journal that lists the renames and removals is then made
// durable, and only after that do the new versions replace the old ones. A
// start that finds a journal finishes its renames, so a kill or a power cut
// at any moment leaves either the whole old store or the whole new one.
//
// A file is only replaced or removed when its content is what the program
// read or wrote there itself; anything else at that name (a file left from
// before, one the program could not read, one changed behind its back) is
// first kept under a backup name. A file is replaced in one exchange with
// the new one, and what that displaced is checked: a file that a sync tool
// put there after the save looked is kept as a conflict copy
// ("Tag3 (<machine>'s conflicted copy <date> <time>).txt"), which the
// program takes in as a note, like a sync tool's own copies.
#pragma once

#include <wx/string.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "note/store/SettingsFormat.h"
#include "note/store/StoreFile.h"
#include "note/store/StoreSnapshot.h"

// Something about the folder that the user should hear of.
struct StoreProblem
{
    enum class Kind
    {
        // A file could not be read; it is kept, and a backup is made before
        // its name is used again.
        Unreadable,
        // A text was not UTF-8 or Shift_JIS, or held NUL bytes; the note
        // shows it with replacement characters, the original is kept.
        Undecodable,
        // A text larger than a note takes; the note has its beginning, the
        // whole file is kept.
        TooLarge,
        // "TagCount" could not be used; the notes were found by their
        // entries and text files.
        Recovered,
        // "TagCount" claimed more notes than there are.
        CountCut,
        // A symbolic link stood for a store file; the save puts a file of
        // its own there and leaves the link's target as it was.
        Symlink,
        // A save that a kill interrupted was finished or undone.
        Interrupted,
    };
    Kind kind;
    // The file concerned, by name within the folder.
    std::string file;
    // Where the original is kept, when it is.
    std::string keptAs;
    // The system's reason, when there is one.
    std::string reason;

    // One line for the log.
    std::string Describe() const;
    // The same for the user, in the interface's language.
    std::string Told() const;
};

// The store as the folder held it at start.
struct LoadedStore
{
    bool hasSettings = false;
    PaletteRecord palette;
    std::vector<NoteRecord> notes;
    std::vector<wxString> texts;
    // The bytes of each text file where they are what the program writes
    // for its text (null elsewhere): the first save need not encode them.
    std::vector<std::shared_ptr<const std::string>> textBytes;
    // The trash's file, or null when there is none that could be read.
    std::shared_ptr<const std::string> trash;
    std::vector<StoreProblem> problems;
};

class NoteStore
{
public:
    // A text larger than this is not one the program wrote (its editor keeps
    // a text shorter, kMaxTextChars): it is cut short when loaded, and the
    // whole file kept aside.
    static constexpr size_t kMaxTextBytes = 16 * 1024 * 1024;
    // As many characters as always fit in kMaxTextBytes (four bytes each at
    // most, and a line break two).
    static constexpr size_t kMaxTextChars = kMaxTextBytes / 4;
    // From this many texts on, two threads read and decode them.
    static constexpr size_t kTextsForTwoThreads = 256;
    // A settings file larger than this is not one the program wrote.
    static constexpr size_t kMaxSettingsBytes = 16 * 1024 * 1024;
    // The journal of a save, and the prefix of every temporary file.
    static const char* const kJournalName;
    static const char* const kTempPrefix;

    explicit NoteStore(std::string folder);
    ~NoteStore();
    NoteStore(const NoteStore&) = delete;
    NoteStore& operator=(const NoteStore&) = delete;

    const std::string& Folder() const { return _folder; }
    // The notes as the program last read or wrote them, each text in the
    // program's form: what a merge with changes from elsewhere starts from.
    // Empty before the first load or save.
    StoreSnapshot BaseSnapshot() const;
    // Whether the folder holds the notes as last saved with this palette:
    // then a save of unchanged notes writes nothing.
    bool HoldsPalette(bool hasPalette, const PaletteRecord& palette) const;
    // The store as the folder holds it (the bytes of every text shared, not
    // copied), for a save that changes the palette alone; without notes when
    // the folder's state is not wholly known.
    StoreSnapshot HeldSnapshot() const;

    // Holds a lock on the folder itself (no file is written for it) for as
    // long as this object lives. Busy when another process holds it; a
    // folder that cannot be locked at all counts as locked.
    enum class LockResult
    {
        Locked,
        Busy,
    };
    LockResult Lock();

    // Finishes a save that was cut off after its journal was complete,
    // undoes one that was cut off before, and removes the temporary files
    // that killed saves left behind. Answers what it did, for the log.
    std::vector<StoreProblem> Recover();

    // Reads the settings and every note's text. Recover first.
    LoadedStore Load();

    // What the folder holds now, when something other than this program (a
    // sync tool, another machine's program, a person) changed a store file
    // since the program last read or wrote it; nothing when every store
    // file is as the program left it. The notes as a load reads them, each
    // text's bytes in the program's form; a file that did not change is not
    // read again. What it reads counts as read: a save may then replace it.
    // `names`, when given, are the only files that may have changed (as a
    // watch of the folder saw them).
    std::optional<StoreSnapshot> ReadChanges(const std::vector<std::string>* names = nullptr,
                                             std::vector<StoreProblem>* problems = nullptr);

    // Writes `snapshot`: every file whose bytes differ, all at once, and
    // removes the text files of notes that are gone (those the program read
    // or wrote; older ones stay). False with `error` set ("<file>: <reason>")
    // when the folder was left as it was before. A file the program read or
    // wrote that changed since is never written over: the save then writes
    // nothing and MetChanges() says so, until the changes are read.
    bool Save(const StoreSnapshot& snapshot, std::string* error = nullptr);
    bool MetChanges() const { return _metChanges; }

    // A sync tool delivers the files of a change one at a time. A text that
    // arrives before the settings file that gives it its note, while its
    // bytes are another note's text (that note moved into this note's place
    // on the other machine), is held back: ReadChanges gives the note the
    // text it had, and a save leaves the file as it is, until the settings
    // come or this long has passed; then the text is taken as it is.
    static constexpr int kSettingsWaitMs = 30000;
    // Milliseconds until a text held back now is taken as it is; -1 when
    // none is.
    int HeldBackMs() const;
    void SetSettingsWaitForTesting(int ms) { _settingsWaitMs = ms; }

    // Stages of a save at which a test may end the process.
    enum class Stage
    {
        NewFilesWritten,
        JournalWritten,
        Renamed,
    };
    static void SetStageHookForTesting(std::function<void(Stage)> hook);

private:
    struct Known
    {
        StoreFile::Identity identity;
        // The bytes the file holds, when the program wrote or read them whole.
        std::shared_ptr<const std::string> bytes;
    };

    // What the folder holds since the last save: a snapshot equal to it
    // needs no save, and one that differs only in the palette only the
    // settings file. Known after a load only when the folder holds what a
    // save of the store read would write: a store another program or an
    // older one wrote (other line ends, encodings, missing entries) is made
    // the program's own by its first save.
    struct Held
    {
        bool hasPalette = false;
        PaletteRecord palette;
        std::vector<NoteRecord> notes;
    };

    std::string PathOf(const std::string& name) const;
    // Whether the folder holds every note and text of `snapshot`.
    bool HoldsNotes(const StoreSnapshot& snapshot) const;
    // Whether the folder holds the trash of `snapshot` (or it has none).
    bool HoldsTrash(const StoreSnapshot& snapshot) const;
    void Remember(const std::string& name, std::shared_ptr<const std::string> bytes);
    bool IsKnown(const std::string& name, const StoreFile::Identity& now) const;
    // Whether a file the program read or wrote changed since (of the
    // settings file alone, when `settingsOnly`).
    bool ChangedElsewhere(bool settingsOnly) const;
    bool RollForward(const std::string& journal, std::vector<StoreProblem>* done);
    // After a save that left the folder holding `snapshot` with `settings`.
    void Saved(SettingsFile settings, const StoreSnapshot& snapshot);

    std::string _folder;
    int _lockFd = -1;
    std::unordered_map<std::string, Known> _known;
    // The settings file as last read or written, with every line it holds.
    SettingsFile _settings;
    std::optional<Held> _held;
    StoreSnapshot _base;
    // The notes and texts as the program last read them from the folder, or
    // wrote them there: what a file that did not change since holds.
    StoreSnapshot _asRead;
    bool _metChanges = false;
    // The texts held back, by name: what stood there, and since when.
    struct HeldBack
    {
        StoreFile::Identity identity;
        std::chrono::steady_clock::time_point since;
    };
    std::unordered_map<std::string, HeldBack> _heldBack;
    int _settingsWaitMs = kSettingsWaitMs;
    // Whether the file `name`, which stands as `now`, is a text held back.
    bool IsHeldBack(const std::string& name, const StoreFile::Identity& now) const;
    // Holds the file `name`, which stands as `now`, back from `when` on (or
    // goes on holding it): true while the wait lasts, false once it is over
    // (the file is then no longer held back).
    bool HoldBack(const std::string& name, const StoreFile::Identity& now,
                  std::chrono::steady_clock::time_point when);
    std::chrono::steady_clock::time_point HeldUntil(const HeldBack& held) const;
};
