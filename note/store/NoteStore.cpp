#include "note/store/NoteStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "note/model/Translation.h"
#include "note/store/StoreText.h"
#include "note/store/SyncConflicts.h"
#include "note/store/Trash.h"

const char* const NoteStore::kJournalName = ".mokurenp-commit";
const char* const NoteStore::kTempPrefix = ".mokurenp-tmp-";

namespace {
std::function<void(NoteStore::Stage)> stageHook;

void ReachStage(NoteStore::Stage stage)
{
    if (stageHook)
        stageHook(stage);
}

std::string Reason(int error)
{
    return error ? std::strerror(error) : std::string("unknown error");
}

bool IsTempName(const std::string& name)
{
    return name.compare(0, std::strlen(NoteStore::kTempPrefix), NoteStore::kTempPrefix) == 0 &&
           name.find('/') == std::string::npos;
}

bool IsStoreName(const std::string& name)
{
    return name == SettingsFormat::kSettingsName || name == Trash::kFileName ||
           SettingsFormat::TextFileIndex(name) >= 0;
}

// One step of a save, as the journal lists it: a new file that replaces a
// store file, or a store file that goes.
struct Step
{
    std::string from; // empty for a removal
    std::string to;
    // What stood at `to` when the save looked (the program's own file, or
    // nothing), and the new file's inode: unknown in a journal of the first
    // form, which older versions wrote.
    bool checked = false;
    StoreFile::Identity expected;
    std::uint64_t device = 0;
    std::uint64_t placed = 0;
};

std::string IdentityText(const StoreFile::Identity& id)
{
    if (!id.exists)
        return "-";
    return std::to_string(id.regular) + " " + std::to_string(id.symlink) + " " +
           std::to_string(id.device) + " " + std::to_string(id.inode) + " " +
           std::to_string(id.size) + " " + std::to_string(id.modified.tv_sec) + " " +
           std::to_string(id.modified.tv_nsec);
}

bool ParseIdentity(const std::string& text, StoreFile::Identity* id)
{
    *id = StoreFile::Identity();
    if (text == "-")
        return true;
    unsigned regular = 0, symlink = 0;
    unsigned long long device = 0, inode = 0;
    long long size = 0, sec = 0, nsec = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%u %u %llu %llu %lld %lld %lld%c", &regular, &symlink, &device,
                    &inode, &size, &sec, &nsec, &end) != 7)
        return false;
    id->exists = true;
    id->regular = regular != 0;
    id->symlink = symlink != 0;
    id->device = device;
    id->inode = inode;
    id->size = size;
    id->modified.tv_sec = static_cast<time_t>(sec);
    id->modified.tv_nsec = static_cast<long>(nsec);
    return true;
}

std::string JournalText(const std::vector<Step>& steps)
{
    std::string text = "mokurenp-commit 2\n";
    for (const Step& s : steps)
        text += s.from.empty()
                    ? "remove " + s.to + "\t" + IdentityText(s.expected) + "\n"
                    : "rename " + s.from + "\t" + s.to + "\t" + std::to_string(s.device) + " " +
                          std::to_string(s.placed) + "\t" + IdentityText(s.expected) + "\n";
    text += "end " + std::to_string(steps.size()) + "\n";
    return text;
}

// The fields of `line` between tabs.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// The steps of a complete journal whose every name is one the program
// writes; false for anything else.
bool ParseJournal(const std::string& text, std::vector<Step>* steps)
{
    steps->clear();
    size_t start = 0;
    int version = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return false;
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!version) {
            if (line != "mokurenp-commit 1" && line != "mokurenp-commit 2")
                return false;
            version = line.back() - '0';
        } else if (line.compare(0, 7, "rename ") == 0) {
            const std::vector<std::string> f = Fields(line.substr(7));
            if (f.size() != (version == 1 ? 2u : 4u))
                return false;
            Step step;
            step.from = f[0];
            step.to = f[1];
            if (!IsTempName(step.from) || !IsStoreName(step.to))
                return false;
            if (version == 2) {
                unsigned long long device = 0, placed = 0;
                char rest = 0;
                if (std::sscanf(f[2].c_str(), "%llu %llu%c", &device, &placed, &rest) != 2 ||
                    !ParseIdentity(f[3], &step.expected))
                    return false;
                step.checked = true;
                step.device = device;
                step.placed = placed;
            }
            steps->push_back(std::move(step));
        } else if (line.compare(0, 7, "remove ") == 0) {
            const std::vector<std::string> f = Fields(line.substr(7));
            if (f.size() != (version == 1 ? 1u : 2u))
                return false;
            Step step;
            step.to = f[0];
            if (!IsStoreName(step.to) || (version == 2 && !ParseIdentity(f[1], &step.expected)))
                return false;
            step.checked = version == 2;
            steps->push_back(std::move(step));
        } else if (line == "end " + std::to_string(steps->size())) {
            return start == text.size();
        } else {
            return false;
        }
    }
    return false;
}

// Where a file a removal takes away waits while the removal checks it.
std::string AsideName(const std::string& name)
{
    return std::string(NoteStore::kTempPrefix) + "gone-" + name;
}

// A file that a step took from `name` in `folder`, now at `path`: gone when
// it is what the save found there, else someone else's that arrived in the
// very moment of the step, kept as a conflict copy (which the program takes
// in as a note). False with `error` set when it could not be kept.
bool SettleDisplaced(const std::string& folder, const std::string& path, const std::string& name,
                     const StoreFile::Identity& expected, int* error)
{
    const StoreFile::Identity now = StoreFile::Identify(path);
    if (!now.exists)
        return true;
    if (now == expected)
        return StoreFile::Remove(path, error) || *error == ENOENT;
    const std::string machine = StoreFile::MachineName();
    const std::string when = StoreFile::LocalTimeStamp();
    for (int n = 0; n < 1000; ++n) {
        if (StoreFile::RenameNew(
                path, folder + "/" + SyncConflicts::CopyName(name, machine, when, n), error))
            return true;
        if (*error != EEXIST)
            return false;
    }
    return false;
}

bool Holds(const StoreFile::Identity& id, const Step& step)
{
    return id.exists && id.device == step.device && id.inode == step.placed;
}

// Takes one step in `folder`. A new file replaces the old one in a single
// exchange, and what it displaced is then checked: a file a sync tool put
// there after the save looked is never lost. Taken again after a kill (from
// the journal), a step does what is left of it.
bool TakeStep(const std::string& folder, const Step& step, const std::function<void()>& placed,
              bool mine, int* error)
{
    const std::string to = folder + "/" + step.to;
    if (step.from.empty()) {
        if (!step.checked)
            return StoreFile::Remove(to, error) || *error == ENOENT;
        const std::string aside = folder + "/" + AsideName(step.to);
        if (!SettleDisplaced(folder, aside, step.to, step.expected, error))
            return false;
        // A journal that is not this folder's own (a sync tool may carry one
        // from another machine) removes nothing that is not as it says.
        if (!mine && StoreFile::Identify(to) != step.expected)
            return true;
        if (!StoreFile::RenameNew(to, aside, error)) {
            // Where the file system has no such renames, as before.
            if (*error == EINVAL)
                return StoreFile::Remove(to, error) || *error == ENOENT;
            return *error == ENOENT;
        }
        if (placed)
            placed();
        return SettleDisplaced(folder, aside, step.to, step.expected, error);
    }
    const std::string from = folder + "/" + step.from;
    if (!step.checked)
        return StoreFile::Rename(from, to, error);
    if (!Holds(StoreFile::Identify(to), step)) {
        if (!Holds(StoreFile::Identify(from), step))
            return true;
        if (StoreFile::RenameNew(from, to, error)) {
            if (placed)
                placed();
            return true;
        }
        const bool exchanged = *error == EEXIST && StoreFile::Exchange(from, to, error);
        // Where the file system has no such renames, as before.
        if (!exchanged)
            return *error == EINVAL && StoreFile::Rename(from, to, error);
        if (placed)
            placed();
    }
    return SettleDisplaced(folder, from, step.to, step.expected, error);
}
} // namespace

std::string StoreProblem::Describe() const
{
    switch (kind) {
    case Kind::Unreadable:
        return "Could not read \"" + file + "\" (" + reason +
               "); it stays as it is and is kept as a backup before its name is used again.";
    case Kind::Undecodable:
        return "The note text \"" + file +
               "\" is neither UTF-8 nor Shift_JIS, or holds NUL bytes; " +
               (keptAs.empty() ? "its original could not be kept (" + reason + ")."
                               : "the original is kept in \"" + keptAs + "\".");
    case Kind::TooLarge:
        return "The note text \"" + file + "\" is too large and was cut short; " +
               (keptAs.empty() ? "its original could not be kept (" + reason + ")."
                               : "the original is kept in \"" + keptAs + "\".");
    case Kind::Recovered:
        return "The settings file gives no usable note count; " + reason +
               " notes were recovered from their entries and text files.";
    case Kind::CountCut:
        return "The settings file counts " + reason +
               " notes, more than have entries or text files; only those up to the last one "
               "that has either were created.";
    case Kind::Symlink:
        return "\"" + file +
               "\" is a symbolic link; a save of a change puts a file of its own in its place "
               "and leaves the link's target as it is.";
    case Kind::Interrupted:
        return "A save that was cut off was " + reason + ".";
    }
    return std::string();
}

namespace {
// A text of the interface filled in with UTF-8 values.
std::string Fill(const char* format, const std::string& a, const std::string& b = std::string())
{
    return wxString::Format(wxString::FromUTF8(format), wxString::FromUTF8(a),
                            wxString::FromUTF8(b))
        .utf8_string();
}

// Where the original of a note text went, as the interface says it.
std::string KeptOriginal(const StoreProblem& problem)
{
    if (!problem.keptAs.empty())
        return Fill(Translation::Tr("元のファイルは「%s」に残してあります。"), problem.keptAs);
    const std::string reason = Translation::Reason(problem.reason);
    return reason.empty() ? Translation::Tr("元のファイルを残せませんでした。")
                          : Fill(Translation::Tr("元のファイルを残せませんでした（%s）。"), reason);
}
} // namespace

std::string StoreProblem::Told() const
{
    switch (kind) {
    case Kind::Unreadable: {
        const std::string told = Translation::Reason(reason);
        return told.empty()
                   ? Fill(Translation::Tr(
                              "「%s」を読めませんでした。そのまま残し、その名前を次に使う"
                              "前に控えを取ります。"),
                          file)
                   : Fill(Translation::Tr("「%s」を読めませんでした（%s）。そのまま残し、その名前を"
                                          "次に使う前に控えを取ります。"),
                          file, told);
    }
    case Kind::Undecodable:
        return Fill(Translation::Tr("ぴとの文字のファイル「%s」は UTF-8 でも Shift_JIS "
                                    "でもないか、NUL を含んでいます。"),
                    file) +
               KeptOriginal(*this);
    case Kind::TooLarge:
        return Fill(Translation::Tr(
                        "ぴとの文字のファイル「%s」が大きすぎるため、途中までにしました。"),
                    file) +
               KeptOriginal(*this);
    case Kind::Recovered:
        return Fill(Translation::Tr("設定ファイルに使えるぴとの数がありません。%s "
                                    "枚のぴとを、項目と文字のファイルから戻しました。"),
                    reason);
    case Kind::CountCut:
        return Fill(Translation::Tr("設定ファイルはぴとを %s "
                                    "枚としていますが、項目や文字のファイルがあるのはそれより少な"
                                    "いため、そのどちらかがある最後のぴとまでを作りました。"),
                    reason);
    case Kind::Symlink:
        return Fill(Translation::Tr("「%s」はシンボリックリンクです。変更を保存するときはその場所に"
                                    "このプログラムのファイルを置き、リンク先はそのままにします。"),
                    file);
    case Kind::Interrupted:
        return Describe();
    }
    return std::string();
}

void NoteStore::SetStageHookForTesting(std::function<void(Stage)> hook)
{
    stageHook = std::move(hook);
}

NoteStore::NoteStore(std::string folder) : _folder(std::move(folder))
{
    if (_folder.empty())
        _folder = ".";
}

NoteStore::~NoteStore()
{
    StoreFile::Unlock(_lockFd);
}

std::string NoteStore::PathOf(const std::string& name) const
{
    return _folder + "/" + name;
}

NoteStore::LockResult NoteStore::Lock()
{
    if (_lockFd >= 0)
        return LockResult::Locked;
    // A folder that cannot be locked at all is used without the lock.
    bool busy = false;
    _lockFd = StoreFile::LockFolder(_folder, &busy);
    return busy ? LockResult::Busy : LockResult::Locked;
}

void NoteStore::Remember(const std::string& name, std::shared_ptr<const std::string> bytes)
{
    _known[name] = Known{StoreFile::Identify(PathOf(name)), std::move(bytes)};
}

bool NoteStore::HoldsPalette(bool hasPalette, const PaletteRecord& a) const
{
    if (!_held)
        return false;
    if (!hasPalette)
        return true;
    const PaletteRecord& b = _held->palette;
    return _held->hasPalette && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h &&
           a.show == b.show;
}

StoreSnapshot NoteStore::HeldSnapshot() const
{
    StoreSnapshot held;
    if (!_held)
        return held;
    held.hasPalette = _held->hasPalette;
    held.palette = _held->palette;
    for (size_t i = 0; i < _held->notes.size(); ++i) {
        const auto found = _known.find(SettingsFormat::TextFileName(static_cast<int>(i)));
        if (found == _known.end() || !found->second.bytes)
            return StoreSnapshot();
        held.texts.push_back(found->second.bytes);
    }
    held.notes = _held->notes;
    return held;
}

bool NoteStore::HoldsNotes(const StoreSnapshot& snapshot) const
{
    if (!_held || snapshot.notes != _held->notes || snapshot.texts.size() != snapshot.notes.size())
        return false;
    for (size_t i = 0; i < snapshot.texts.size(); ++i) {
        const auto found = _known.find(SettingsFormat::TextFileName(static_cast<int>(i)));
        if (found == _known.end() || !found->second.bytes || !snapshot.texts[i])
            return false;
        const auto& held = found->second.bytes;
        if (held != snapshot.texts[i] && *held != *snapshot.texts[i])
            return false;
    }
    return true;
}

bool NoteStore::HoldsTrash(const StoreSnapshot& snapshot) const
{
    if (!snapshot.trash)
        return true;
    const auto found = _known.find(Trash::kFileName);
    return found != _known.end() && found->second.bytes &&
           (found->second.bytes == snapshot.trash || *found->second.bytes == *snapshot.trash);
}

bool NoteStore::IsKnown(const std::string& name, const StoreFile::Identity& now) const
{
    const auto found = _known.find(name);
    return found != _known.end() && found->second.identity == now;
}

bool NoteStore::RollForward(const std::string& journal, std::vector<StoreProblem>* done)
{
    std::vector<Step> steps;
    const bool complete = ParseJournal(journal, &steps);
    if (complete) {
        // This folder's own journal when one of its new files is here.
        const bool mine = std::any_of(steps.begin(), steps.end(), [&](const Step& step) {
            return !step.from.empty() && (Holds(StoreFile::Identify(PathOf(step.from)), step) ||
                                          Holds(StoreFile::Identify(PathOf(step.to)), step));
        });
        for (const Step& step : steps) {
            int error = 0;
            const bool taken = TakeStep(_folder, step, nullptr, mine, &error);
            if (step.from.empty())
                _known.erase(step.to);
            else if (step.checked ? Holds(StoreFile::Identify(PathOf(step.to)), step) : taken)
                // The program's own bytes, though no longer at hand.
                Remember(step.to, nullptr);
        }
        StoreFile::SyncFolder(_folder);
    }
    StoreFile::Remove(PathOf(kJournalName));
    StoreFile::SyncFolder(_folder);
    if (done)
        done->push_back({StoreProblem::Kind::Interrupted, kJournalName, std::string(),
                         complete ? "finished" : "undone"});
    return complete;
}

std::vector<StoreProblem> NoteStore::Recover()
{
    std::vector<StoreProblem> done;
    std::string journal;
    const StoreFile::ReadResult result = StoreFile::Read(PathOf(kJournalName), &journal, 1 << 23);
    if (result != StoreFile::ReadResult::Missing)
        RollForward(result == StoreFile::ReadResult::Ok ? journal : std::string(), &done);
    // Whatever new files are left now belong to saves that never happened.
    bool leftovers = false;
    for (const std::string& name : StoreFile::Names(_folder)) {
        if (!IsTempName(name))
            continue;
        const StoreFile::Identity id = StoreFile::Identify(PathOf(name));
        if (id.regular || id.symlink)
            leftovers |= StoreFile::Remove(PathOf(name));
    }
    if (leftovers && done.empty())
        done.push_back({StoreProblem::Kind::Interrupted, std::string(), std::string(), "undone"});
    return done;
}

LoadedStore NoteStore::Load()
{
    LoadedStore out;
    _heldBack.clear();
    std::vector<int> textIndices;
    for (const std::string& name : StoreFile::Names(_folder))
        if (const int index = SettingsFormat::TextFileIndex(name); index >= 0)
            textIndices.push_back(index);

    const std::string settingsName = SettingsFormat::kSettingsName;
    std::string bytes;
    int error = 0;
    switch (StoreFile::Read(PathOf(settingsName), &bytes, kMaxSettingsBytes, &error)) {
    case StoreFile::ReadResult::Ok:
        _settings = SettingsFile::Parse(bytes);
        out.hasSettings = true;
        Remember(settingsName, std::make_shared<const std::string>(std::move(bytes)));
        if (_known[settingsName].identity.symlink)
            out.problems.push_back({StoreProblem::Kind::Symlink, settingsName, {}, {}});
        break;
    case StoreFile::ReadResult::Missing:
        break;
    case StoreFile::ReadResult::TooLarge:
        out.problems.push_back({StoreProblem::Kind::Unreadable, settingsName, {}, "too large"});
        break;
    case StoreFile::ReadResult::Unreadable:
        out.problems.push_back({StoreProblem::Kind::Unreadable, settingsName, {}, Reason(error)});
        break;
    }
    // A folder that a save of this program left holds its store as a save
    // of what is read would write it: then the folder's state is known, and
    // the first save only writes what changes.
    bool asWritten = out.hasSettings && _settings.BytesAsParsed();
    bool paletteAsWritten = asWritten;
    out.palette = SettingsFormat::ReadPalette(_settings, &paletteAsWritten);

    const NoteCount count = SettingsFormat::CountNotes(_settings, textIndices);
    if (count.recovered)
        out.problems.push_back({StoreProblem::Kind::Recovered,
                                settingsName,
                                {},
                                std::to_string(count.indices.size())});
    if (count.claimed >= 0)
        out.problems.push_back(
            {StoreProblem::Kind::CountCut, settingsName, {}, std::to_string(count.claimed)});
    out.notes = SettingsFormat::ReadNotes(_settings, count, &asWritten);

    // The texts are read and decoded by two threads once there are many
    // (each file waits on the kernel, each text on the processor); what is
    // found is then taken in the notes' order.
    struct TextRead
    {
        StoreFile::ReadResult result = StoreFile::ReadResult::Missing;
        int error = 0;
        std::string bytes;
        wxString text;
        StoreText::Source source = StoreText::Source::Utf8;
        StoreFile::Identity identity;
    };
    const size_t n = count.indices.size();
    std::vector<TextRead> reads(n);
    const auto readTexts = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) {
            TextRead& r = reads[k];
            const std::string path = PathOf(SettingsFormat::TextFileName(count.indices[k]));
            r.result = StoreFile::Read(path, &r.bytes, kMaxTextBytes, &r.error, &r.identity);
            if (r.result != StoreFile::ReadResult::Ok &&
                r.result != StoreFile::ReadResult::TooLarge)
                continue;
            r.text =
                StoreText::Decode(r.bytes, &r.source, r.result == StoreFile::ReadResult::TooLarge);
        }
    };
    if (n >= kTextsForTwoThreads) {
        std::thread other(readTexts, n / 2, n);
        readTexts(0, n / 2);
        other.join();
    } else {
        readTexts(0, n);
    }

    out.texts.reserve(n);
    out.textBytes.resize(n);
    for (size_t k = 0; k < n; ++k) {
        TextRead& r = reads[k];
        const std::string name = SettingsFormat::TextFileName(count.indices[k]);
        const std::string path = PathOf(name);
        if (r.result == StoreFile::ReadResult::Missing) {
            out.texts.emplace_back();
            continue;
        }
        if (r.result == StoreFile::ReadResult::Unreadable) {
            out.problems.push_back({StoreProblem::Kind::Unreadable, name, {}, Reason(r.error)});
            out.texts.emplace_back();
            continue;
        }
        const bool cut = r.result == StoreFile::ReadResult::TooLarge;
        out.texts.push_back(std::move(r.text));
        if (r.identity.symlink)
            out.problems.push_back({StoreProblem::Kind::Symlink, name, {}, {}});
        if (cut || r.source == StoreText::Source::Undecodable) {
            // The next save rewrites the file from the note; the original
            // stays under another name.
            const std::string backup = StoreFile::KeepBackup(path, &error);
            StoreProblem problem{cut ? StoreProblem::Kind::TooLarge
                                     : StoreProblem::Kind::Undecodable,
                                 name, backup.substr(backup.rfind('/') + 1), Reason(error)};
            out.problems.push_back(problem);
            // A backup that failed leaves the file unknown, so that the save
            // tries again before it replaces it.
            if (!backup.empty())
                Remember(name, nullptr);
            continue;
        }
        auto kept = std::make_shared<const std::string>(std::move(r.bytes));
        if (StoreText::IsOwnForm(*kept, r.source))
            out.textBytes[k] = kept;
        _known[name] = Known{r.identity, std::move(kept)};
    }
    asWritten = asWritten && out.problems.empty() &&
                std::all_of(out.textBytes.begin(), out.textBytes.end(),
                            [](const auto& bytes) { return bytes != nullptr; });
    if (asWritten)
        _held = Held{paletteAsWritten, out.palette, out.notes};
    _base.texts.clear();
    for (size_t k = 0; k < n; ++k)
        _base.texts.push_back(out.textBytes[k] ? out.textBytes[k]
                                               : std::make_shared<const std::string>(
                                                     StoreText::Encode(out.texts[k])));
    // A note the store gave no identity gets one that every machine reading
    // this store gives it alike (written at the first save).
    for (size_t k = 0; k < n; ++k)
        if (out.notes[k].uid.empty())
            out.notes[k].uid = SettingsFormat::StoredUid(static_cast<int>(k), *_base.texts[k]);
    _base.notes = out.notes;
    // The trash: read whole, or left alone (kept aside before a save
    // writes it) when it cannot be.
    std::string trash;
    const std::string trashPath = PathOf(Trash::kFileName);
    switch (StoreFile::Read(trashPath, &trash, kMaxSettingsBytes, &error)) {
    case StoreFile::ReadResult::Ok:
        out.trash = std::make_shared<const std::string>(std::move(trash));
        Remember(Trash::kFileName, out.trash);
        break;
    case StoreFile::ReadResult::Missing:
        break;
    case StoreFile::ReadResult::TooLarge:
    case StoreFile::ReadResult::Unreadable:
        out.problems.push_back(
            {StoreProblem::Kind::Unreadable, Trash::kFileName, {}, Reason(error)});
        break;
    }
    _base.trash = out.trash;
    _asRead = _base;
    return out;
}

StoreSnapshot NoteStore::BaseSnapshot() const
{
    return _base;
}

std::optional<StoreSnapshot> NoteStore::ReadChanges(const std::vector<std::string>* names,
                                                    std::vector<StoreProblem>* problems)
{
    // The store files to look at (those named, else every one there and
    // every one the program knows) against what the program knows of them.
    const std::string settingsName = SettingsFormat::kSettingsName;
    const auto isStoreName = [&](const std::string& name) {
        return name == settingsName || name == Trash::kFileName ||
               SettingsFormat::TextFileIndex(name) >= 0;
    };
    std::vector<std::string> look;
    if (names) {
        for (const std::string& name : *names)
            if (isStoreName(name))
                look.push_back(name);
    } else {
        for (const std::string& name : StoreFile::Names(_folder))
            if (isStoreName(name))
                look.push_back(name);
        for (const auto& [name, known] : _known)
            look.push_back(name);
    }
    std::unordered_map<std::string, StoreFile::Identity> now;
    bool changed = false;
    for (const std::string& name : look) {
        if (now.count(name))
            continue;
        const StoreFile::Identity identity = StoreFile::Identify(PathOf(name));
        now.emplace(name, identity);
        const auto known = _known.find(name);
        // A file the program does not know counts where a note of the store
        // would read it (one beyond the notes is no note's).
        const int index = SettingsFormat::TextFileIndex(name);
        const bool anyNotes = index < static_cast<int>(_asRead.notes.size());
        changed |= known == _known.end() ? identity.exists && anyNotes
                                         : known->second.identity != identity;
    }
    if (!changed)
        return std::nullopt;
    const auto identityOf = [&](const std::string& name) {
        const auto seen = now.find(name);
        if (seen != now.end())
            return seen->second;
        // Not named: as the program left it, if it knows it.
        const auto known = _known.find(name);
        return known != _known.end() ? known->second.identity : StoreFile::Identify(PathOf(name));
    };

    std::vector<StoreProblem> ignored;
    std::vector<StoreProblem>& found = problems ? *problems : ignored;
    StoreSnapshot theirs;
    const bool settingsAsRead = IsKnown(settingsName, identityOf(settingsName));
    if (!settingsAsRead) {
        std::string bytes;
        int error = 0;
        switch (StoreFile::Read(PathOf(settingsName), &bytes, kMaxSettingsBytes, &error)) {
        case StoreFile::ReadResult::Ok:
            _settings = SettingsFile::Parse(bytes);
            Remember(settingsName, std::make_shared<const std::string>(std::move(bytes)));
            break;
        case StoreFile::ReadResult::Missing:
            // Gone, or not there yet: the notes are read from what the
            // program last knew of it.
            break;
        case StoreFile::ReadResult::TooLarge:
        case StoreFile::ReadResult::Unreadable:
            // No longer what the program knows: a save keeps it aside.
            found.push_back({StoreProblem::Kind::Unreadable, settingsName, {}, Reason(error)});
            _known.erase(settingsName);
            break;
        }
        std::vector<int> textIndices;
        for (const std::string& name : StoreFile::Names(_folder))
            if (const int index = SettingsFormat::TextFileIndex(name); index >= 0)
                textIndices.push_back(index);
        theirs.notes = SettingsFormat::ReadNotes(
            _settings, SettingsFormat::CountNotes(_settings, textIndices));

    } else {
        // The settings as the program last read or wrote them.
        theirs.notes = _asRead.notes;
    }
    // Where each note was as last read, by identity.
    std::unordered_map<std::string, size_t> readIndex;
    for (size_t k = 0; k < _asRead.notes.size() && k < _asRead.texts.size(); ++k)
        if (!_asRead.notes[k].uid.empty())
            readIndex.emplace(_asRead.notes[k].uid, k);
    // Whether `text`, arriving for the note at `index` with the settings as
    // they were, is half of a change whose settings are to come: the text of
    // another note as last read (the note that the other machine moved into
    // this place, most likely), or none (the empty text of a note made there
    // in the place that note left).
    std::unordered_multimap<size_t, size_t> bySize;
    const auto halfAChange = [&](size_t index, const std::string& text) {
        if (!settingsAsRead || index >= _asRead.texts.size() || !_asRead.texts[index] ||
            *_asRead.texts[index] == text)
            return false;
        if (text.empty())
            return true;
        // The notes' indices by the size of their texts, made at the first
        // changed text: one read of many changed texts stays linear.
        if (bySize.empty())
            for (size_t k = 0; k < _asRead.texts.size(); ++k)
                if (_asRead.texts[k])
                    bySize.emplace(_asRead.texts[k]->size(), k);
        const auto [first, last] = bySize.equal_range(text.size());
        return std::any_of(first, last, [&](const auto& sized) {
            return sized.second != index && *_asRead.texts[sized.second] == text;
        });
    };
    const auto steadyNow = std::chrono::steady_clock::now();
    for (size_t index = 0; index < theirs.notes.size(); ++index) {
        const std::string name = SettingsFormat::TextFileName(static_cast<int>(index));
        const StoreFile::Identity there = identityOf(name);
        if (!there.exists) {
            // A note's file gone while the settings still give it the note:
            // a deletion elsewhere whose settings have not come yet (a text
            // emptied elsewhere leaves an empty file). The note keeps its
            // text; once the wait is over, a save writes it there again.
            const auto known = _known.find(name);
            if (settingsAsRead && known != _known.end() && known->second.identity.exists &&
                index < _asRead.texts.size() && _asRead.texts[index] &&
                !_asRead.texts[index]->empty()) {
                if (!HoldBack(name, there, steadyNow))
                    _known.erase(known);
                theirs.texts.push_back(_asRead.texts[index]);
                continue;
            }
            _heldBack.erase(name);
            theirs.texts.push_back(std::make_shared<const std::string>());
            continue;
        }
        // A file as the program left it holds the text it read or wrote
        // there, in the program's form: the text of the note that had the
        // file then. When the settings give the file to another note (a
        // deletion elsewhere moved the last note into the freed place, and
        // its text has not arrived yet), that note keeps the text it had.
        if (IsKnown(name, there) && index < _asRead.texts.size() && _asRead.texts[index]) {
            const std::string& uid = theirs.notes[index].uid;
            if (uid.empty() || index >= _asRead.notes.size() || _asRead.notes[index].uid == uid) {
                theirs.texts.push_back(_asRead.texts[index]);
                continue;
            }
            const auto had = readIndex.find(uid);
            theirs.texts.push_back(had != readIndex.end() && _asRead.texts[had->second]
                                       ? _asRead.texts[had->second]
                                       : std::make_shared<const std::string>());
            continue;
        }
        std::string bytes;
        int error = 0;
        StoreFile::Identity identity;
        const StoreFile::ReadResult result =
            StoreFile::Read(PathOf(name), &bytes, kMaxTextBytes, &error, &identity);
        if (result != StoreFile::ReadResult::Ok) {
            found.push_back({StoreProblem::Kind::Unreadable, name, {}, Reason(error)});
            theirs.texts.push_back(std::make_shared<const std::string>());
            _known.erase(name);
            continue;
        }
        StoreText::Source source = StoreText::Source::Utf8;
        const wxString text = StoreText::Decode(bytes, &source, false);
        auto read = std::make_shared<const std::string>(std::move(bytes));
        auto own = StoreText::IsOwnForm(*read, source)
                       ? read
                       : std::make_shared<const std::string>(StoreText::Encode(text));
        if (halfAChange(index, *own) && HoldBack(name, identity, steadyNow)) {
            theirs.texts.push_back(_asRead.texts[index]);
            continue;
        }
        _heldBack.erase(name);
        theirs.texts.push_back(std::move(own));
        _known[name] = Known{identity, std::move(read)};
    }
    for (size_t k = 0; k < theirs.notes.size(); ++k)
        if (theirs.notes[k].uid.empty())
            theirs.notes[k].uid = SettingsFormat::StoredUid(static_cast<int>(k), *theirs.texts[k]);
    theirs.trash = _asRead.trash;
    if (!IsKnown(Trash::kFileName, identityOf(Trash::kFileName))) {
        std::string bytes;
        int error = 0;
        StoreFile::Identity identity;
        switch (StoreFile::Read(PathOf(Trash::kFileName), &bytes, kMaxSettingsBytes, &error,
                                &identity)) {
        case StoreFile::ReadResult::Ok:
            theirs.trash = std::make_shared<const std::string>(std::move(bytes));
            _known[Trash::kFileName] = Known{identity, theirs.trash};
            break;
        case StoreFile::ReadResult::Missing:
            theirs.trash = nullptr;
            break;
        case StoreFile::ReadResult::TooLarge:
        case StoreFile::ReadResult::Unreadable:
            found.push_back({StoreProblem::Kind::Unreadable, Trash::kFileName, {}, Reason(error)});
            _known.erase(Trash::kFileName);
            break;
        }
    }
    // A file that went is no longer the program's to keep, nor one that
    // changed and belongs to no note of the folder now.
    for (const auto& [name, identity] : now)
        if ((!identity.exists && !IsHeldBack(name, identity)) ||
            (SettingsFormat::TextFileIndex(name) >= static_cast<int>(theirs.notes.size()) &&
             !IsKnown(name, identity)))
            _known.erase(name);
    _asRead = theirs;
    return theirs;
}

bool NoteStore::ChangedElsewhere(bool settingsOnly) const
{
    for (const auto& [name, known] : _known) {
        if ((!settingsOnly || name == SettingsFormat::kSettingsName) && known.identity.exists) {
            const StoreFile::Identity now = StoreFile::Identify(PathOf(name));
            if (now != known.identity && !IsHeldBack(name, now))
                return true;
        }
    }
    return false;
}

bool NoteStore::IsHeldBack(const std::string& name, const StoreFile::Identity& now) const
{
    const auto held = _heldBack.find(name);
    return held != _heldBack.end() && held->second.identity == now;
}

bool NoteStore::HoldBack(const std::string& name, const StoreFile::Identity& now,
                         std::chrono::steady_clock::time_point when)
{
    auto held = _heldBack.find(name);
    if (held == _heldBack.end() || held->second.identity != now)
        held = _heldBack.insert_or_assign(name, HeldBack{now, when}).first;
    if (when < HeldUntil(held->second))
        return true;
    _heldBack.erase(held);
    return false;
}

std::chrono::steady_clock::time_point NoteStore::HeldUntil(const HeldBack& held) const
{
    return held.since + std::chrono::milliseconds(_settingsWaitMs);
}

int NoteStore::HeldBackMs() const
{
    int soonest = -1;
    const auto now = std::chrono::steady_clock::now();
    for (const auto& [name, held] : _heldBack) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(HeldUntil(held) - now).count();
        const int ms = static_cast<int>(std::max<long long>(0, left));
        soonest = soonest < 0 ? ms : std::min(soonest, ms);
    }
    return soonest;
}

bool NoteStore::Save(const StoreSnapshot& snapshot, std::string* errorText)
{
    std::string ignoredText;
    std::string& failure = errorText ? *errorText : ignoredText;
    failure.clear();

    // A save whose renames were cut off is finished before anything else.
    std::string journal;
    bool notesHeld = false;
    if (StoreFile::Read(PathOf(kJournalName), &journal, 1 << 23) != StoreFile::ReadResult::Missing)
        RollForward(journal, nullptr);
    else
        notesHeld = HoldsNotes(snapshot) && HoldsTrash(snapshot);
    // No note changed since the last save: nothing to write, or only the
    // palette's entries (at the end of a session with thousands of notes,
    // building their entries alone would take a good part of a second).
    if (notesHeld && HoldsPalette(snapshot.hasPalette, snapshot.palette))
        return true;
    _metChanges = false;
    if (ChangedElsewhere(notesHeld)) {
        // What others wrote is taken in (ReadChanges, and a merge) before
        // anything is written over it.
        _metChanges = true;
        failure = "the notes folder changed elsewhere";
        return false;
    }

    const std::string settingsName = SettingsFormat::kSettingsName;
    // The settings' lines (thousands of them) are taken, not copied. A save
    // that fails leaves them as they were: given back when only the
    // palette's entries changed, else read again from the bytes the program
    // last read or wrote (the lines it holds are those bytes).
    SettingsFile settings = std::move(_settings);
    struct GiveBack
    {
        NoteStore& store;
        SettingsFile& from;
        bool asTheyWere;
        bool active = true;
        ~GiveBack()
        {
            if (!active)
                return;
            if (asTheyWere) {
                store._settings = std::move(from);
                return;
            }
            const auto known = store._known.find(SettingsFormat::kSettingsName);
            store._settings = known != store._known.end() && known->second.bytes
                                  ? SettingsFile::Parse(*known->second.bytes)
                                  : SettingsFile();
        }
    } giveBack{*this, settings, notesHeld};
    const StoreFile::Identity settingsNow = StoreFile::Identify(PathOf(settingsName));
    if (settingsNow.exists && !IsKnown(settingsName, settingsNow)) {
        // Changed behind the program's back: its lines are kept, and the
        // file itself too, below.
        std::string bytes;
        if (StoreFile::Read(PathOf(settingsName), &bytes, kMaxSettingsBytes) ==
            StoreFile::ReadResult::Ok)
            settings = SettingsFile::Parse(bytes);
        notesHeld = false;
        giveBack.asTheyWere = false;
    }
    // The palette is this machine's: its entries are written when it
    // changed here, and another machine's stay as they are otherwise.
    if (snapshot.hasPalette && !HoldsPalette(true, snapshot.palette))
        SettingsFormat::WritePalette(settings, snapshot.palette);
    if (!notesHeld)
        SettingsFormat::WriteNotes(settings, snapshot.notes);

    std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> targets;
    targets.reserve(snapshot.texts.size() + 1);
    for (size_t i = 0; i < snapshot.texts.size() && !notesHeld; ++i)
        targets.emplace_back(SettingsFormat::TextFileName(static_cast<int>(i)), snapshot.texts[i]);
    targets.emplace_back(settingsName, std::make_shared<const std::string>(settings.Bytes()));
    if (snapshot.trash && !notesHeld)
        targets.emplace_back(Trash::kFileName, snapshot.trash);

    struct Write
    {
        std::string name;
        std::shared_ptr<const std::string> bytes;
        bool keepOld;
        // What stood at the name when the save looked.
        StoreFile::Identity found;
        std::string temp;
    };
    std::vector<Write> writes;
    for (auto& [name, bytes] : targets) {
        const StoreFile::Identity now = StoreFile::Identify(PathOf(name));
        if (IsHeldBack(name, now)) {
            // Left as it came while the note's text is as last read; a text
            // changed here replaces it (its bytes are another note's text,
            // which that note holds).
            const size_t index = static_cast<size_t>(SettingsFormat::TextFileIndex(name));
            if (index < _asRead.texts.size() && _asRead.texts[index] &&
                *_asRead.texts[index] == *bytes)
                continue;
            writes.push_back({name, bytes, false, now, std::string()});
            continue;
        }
        const bool known = IsKnown(name, now);
        const std::shared_ptr<const std::string> held = known ? _known[name].bytes : nullptr;
        if (held && (held == bytes || *held == *bytes))
            continue;
        // An empty text needs no file (one that is missing reads as empty):
        // a note made elsewhere whose text has not arrived yet gets no empty
        // file that would meet its text as a conflict.
        if (bytes->empty() && !now.exists && name != settingsName) {
            _known[name] = Known{now, bytes};
            continue;
        }
        // What a file the program knows holds is at hand (and differs); any
        // other is read, in case it holds the new bytes already (a save that
        // a start finished, say).
        if (!held && now.regular && static_cast<size_t>(now.size) == bytes->size()) {
            std::string old;
            if (StoreFile::Read(PathOf(name), &old, bytes->size()) == StoreFile::ReadResult::Ok &&
                old == *bytes) {
                Remember(name, bytes);
                continue;
            }
        }
        writes.push_back({name, bytes, now.exists && !known, now, std::string()});
    }
    // The texts of notes that are gone, where the program put them.
    std::vector<std::pair<std::string, StoreFile::Identity>> removals;
    for (const auto& [name, known] : _known) {
        const int index = SettingsFormat::TextFileIndex(name);
        if (index >= static_cast<int>(snapshot.texts.size()) &&
            known.identity == StoreFile::Identify(PathOf(name)))
            removals.emplace_back(name, known.identity);
    }
    if (writes.empty() && removals.empty()) {
        giveBack.active = false;
        Saved(std::move(settings), snapshot);
        return true;
    }

    // Nothing the program has not read is replaced without a backup.
    for (Write& w : writes) {
        if (!w.keepOld)
            continue;
        int error = 0;
        if (StoreFile::KeepBackup(PathOf(w.name), &error).empty()) {
            failure = w.name + ": could not keep the old file (" + Reason(error) + ")";
            return false;
        }
        // Kept as a second link, or moved aside (what is not a file).
        if (StoreFile::Identify(PathOf(w.name)) != w.found)
            w.found = StoreFile::Identity();
    }

    const auto dropNewFiles = [&] {
        for (const Write& w : writes)
            if (!w.temp.empty())
                StoreFile::Remove(PathOf(w.temp));
    };
    for (Write& w : writes) {
        // Readable and writable by the owner only, unless the file it
        // replaces allowed more.
        int error = 0;
        const std::string temp =
            StoreFile::WriteNew(PathOf(std::string(kTempPrefix) + w.name + "-XXXXXX"), *w.bytes,
                                PathOf(w.name), &error);
        if (temp.empty()) {
            failure = w.name + ": " + Reason(error);
            dropNewFiles();
            return false;
        }
        w.temp = temp.substr(_folder.size() + 1);
    }
    ReachStage(Stage::NewFilesWritten);

    std::vector<Step> steps;
    for (const Write& w : writes) {
        Step step;
        step.from = w.temp;
        step.to = w.name;
        step.checked = true;
        step.expected = w.found;
        const StoreFile::Identity placed = StoreFile::Identify(PathOf(w.temp));
        step.device = placed.device;
        step.placed = placed.inode;
        steps.push_back(std::move(step));
    }
    for (const auto& [name, identity] : removals) {
        Step step;
        step.to = name;
        step.checked = true;
        step.expected = identity;
        steps.push_back(std::move(step));
    }
    // Even a single rename has a journal: a file that it displaces, when a
    // sync tool put one there meanwhile, is then kept after a kill too.
    {
        int error = 0;
        const std::string temp =
            StoreFile::WriteNew(PathOf(std::string(kTempPrefix) + "commit-XXXXXX"),
                                JournalText(steps), std::string(), &error);
        const bool ok = !temp.empty() && StoreFile::Rename(temp, PathOf(kJournalName), &error);
        if (!ok) {
            if (!temp.empty())
                StoreFile::Remove(temp);
            failure = std::string(kJournalName) + ": " + Reason(error);
            dropNewFiles();
            return false;
        }
        StoreFile::SyncFolder(_folder);
        ReachStage(Stage::JournalWritten);
    }

    for (const Step& step : steps) {
        int error = 0;
        if (!TakeStep(
                _folder, step, [] { ReachStage(Stage::Renamed); }, true, &error)) {
            // The next save or start finishes what the journal lists.
            failure = step.to + ": " + Reason(error);
            return false;
        }
    }
    StoreFile::SyncFolder(_folder);
    StoreFile::Remove(PathOf(kJournalName));

    for (const Write& w : writes) {
        Remember(w.name, w.bytes);
        _heldBack.erase(w.name);
    }
    giveBack.active = false;
    Saved(std::move(settings), snapshot);
    return true;
}

void NoteStore::Saved(SettingsFile settings, const StoreSnapshot& snapshot)
{
    // Files beyond the notes that the program did not remove are no longer
    // its own.
    for (auto it = _known.begin(); it != _known.end();) {
        if (SettingsFormat::TextFileIndex(it->first) >= static_cast<int>(snapshot.texts.size()))
            it = _known.erase(it);
        else
            ++it;
    }
    _settings = std::move(settings);
    _held = Held{snapshot.hasPalette, snapshot.palette, snapshot.notes};
    _base.notes = snapshot.notes;
    _base.texts = snapshot.texts;
    if (snapshot.trash)
        _base.trash = snapshot.trash;
    _asRead = _base;
}
