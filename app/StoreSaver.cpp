#include "app/StoreSaver.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <wx/time.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "app/FolderWatch.h"
#include "note/store/SettingsFile.h"
#include "note/store/SettingsFormat.h"
#include "note/store/StoreFile.h"
#include "note/store/StoreMerge.h"
#include "note/store/StoreText.h"
#include "note/store/SyncConflicts.h"
#include "note/store/Trash.h"
#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "palette/MyFrame.h"
#include "ui/Labels.h"
#include "ui/ids.h"

namespace {
StoreSaver* theSaver = nullptr;

// The file of a rescue folder that names the notes folder it is a copy of.
const char* const kRescueOrigin = "origin.txt";
const char* const kRescuePrefix = "mokurenp-rescue-";

// A folder of its own for the notes that could not be saved where they
// belong: in the user's data folder (made when it is missing, so that the
// copy survives a reboot), else in the temporary folder.
std::string WriteRescueCopy(const StoreSnapshot& snapshot, const std::string& origin)
{
    for (const std::string& base : StoreSaver::RescuePlaces()) {
        if (base.empty() || g_mkdir_with_parents(base.c_str(), 0700) != 0)
            continue;
        std::string folder = base + "/" + kRescuePrefix + "XXXXXX";
        if (!g_mkdtemp_full(folder.data(), 0700))
            continue;
        NoteStore rescue(folder);
        const std::string originFile = folder + "/" + kRescueOrigin;
        if (rescue.Save(snapshot) &&
            g_file_set_contents(originFile.c_str(), origin.data(),
                                static_cast<gssize>(origin.size()), nullptr))
            return folder;
    }
    return std::string();
}

} // namespace

void StoreSaver::Start(wxTopLevelWindow* palette, std::unique_ptr<NoteStore> store,
                       StatusListener listener)
{
    Stop();
    theSaver = new StoreSaver(palette, std::move(store), std::move(listener));
}

void StoreSaver::Stop()
{
    delete theSaver;
    theSaver = nullptr;
}

StoreSaver* StoreSaver::Get()
{
    return theSaver;
}

StoreSaver::StoreSaver(wxTopLevelWindow* palette, std::unique_ptr<NoteStore> store,
                       StatusListener listener)
    : _palette(palette), _store(std::move(store)), _listener(std::move(listener)), _timer(this)
{
    _writer = std::thread([this] { WriterLoop(); });
    Bind(wxEVT_TIMER, &StoreSaver::OnTimer, this);
    _heldBackTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RequestTakeIn(); });
    if (_palette)
        _palette->Bind(wxEVT_DESTROY, &StoreSaver::OnPaletteDestroyed, this);
    NoteBoard::SetChangeListener([this] { OnChange(); });
    _watch = std::make_unique<FolderWatch>(
        _store->Folder(), [this](const std::vector<std::string>& names) { RequestTakeIn(&names); });
}

StoreSaver::~StoreSaver()
{
    _watch.reset();
    NoteBoard::SetChangeListener(nullptr);
    _timer.Stop();
    _heldBackTimer.Stop();
    StopWriter(-1);
    if (_palette)
        _palette->Unbind(wxEVT_DESTROY, &StoreSaver::OnPaletteDestroyed, this);
}

bool StoreSaver::StopWriter(int waitMs)
{
    if (!_writer.joinable())
        return true;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _stopping = true;
        _wake.notify_all();
        if (waitMs >= 0 &&
            !_wake.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !_writing; }))
            return false;
    }
    _writer.join();
    return true;
}

PaletteRecord StoreSaver::PaletteNow() const
{
    PaletteRecord palette;
    const auto* frame = dynamic_cast<const MyFrame*>(_palette);
    const wxRect r = frame ? frame->StoredRect() : _palette->GetRect();
    palette.x = r.x;
    palette.y = r.y;
    palette.w = r.width;
    palette.h = r.height;
    palette.show = _palette->IsShown();
    return palette;
}

StoreSnapshot StoreSaver::Snapshot(bool fresh) const
{
    StoreSnapshot snapshot = NoteBoard::TakeSnapshot(fresh);
    if (_palette) {
        snapshot.hasPalette = true;
        snapshot.palette = PaletteNow();
    }
    return snapshot;
}

void StoreSaver::OnChange()
{
    _unsaved = true;
    const wxLongLong now = wxGetUTCTimeMillis();
    if (_firstUnsaved == 0)
        _firstUnsaved = now;
    const long waited = (now - _firstUnsaved).ToLong();
    _timer.StartOnce(std::max(1L, std::min<long>(kDelayMs, kLongestWaitMs - waited)));
    if (_takeInWaits)
        CallAfter([this] { RequestTakeIn(); });
}

void StoreSaver::OnTimer(wxTimerEvent&)
{
    SaveNow();
}

void StoreSaver::OnPaletteDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (event.GetEventObject() == _palette)
        _palette = nullptr;
}

void StoreSaver::SaveNow()
{
    _timer.Stop();
    // The notes are saved once what the folder brought is among them.
    if (_takingIn) {
        _unsaved = true;
        return;
    }
    _firstUnsaved = 0;
    _unsaved = false;
    StoreSnapshot snapshot = Snapshot(false);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stopping)
            return;
        _pending = std::move(snapshot);
    }
    _wake.notify_all();
}

bool StoreSaver::WaitUntilWritten()
{
    std::unique_lock<std::mutex> lock(_mutex);
    _wake.wait(lock, [this] { return !_pending && !_writing && !(_readWanted && !_read); });
    return _lastWriteOk;
}

void StoreSaver::OnWritten(bool ok, const std::string& failure)
{
    // Every failure is told (a warning closed by the user comes back with
    // the next one); stderr hears of each change only.
    if (ok && !_failing)
        return;
    if (ok || !_failing) {
        if (ok)
            std::fprintf(stderr, "mokurenp: the notes in %s are saved again\n",
                         _store->Folder().c_str());
        else
            std::fprintf(stderr, "mokurenp: could not save the notes in %s: %s\n",
                         _store->Folder().c_str(), failure.c_str());
        std::fflush(stderr);
    }
    _failing = !ok;
    if (_listener)
        _listener(wxString::FromUTF8(_store->Folder()),
                  ok ? wxString() : wxString::FromUTF8(failure));
}

void StoreSaver::WriterLoop()
{
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        // A snapshot still waiting when the saver stops is written first.
        // A read waits until the one before it is taken in (each marks what
        // it read as read).
        _wake.wait(lock, [this] { return _pending || (_readWanted && !_read) || _stopping; });
        if (_readWanted && !_read) {
            // What others changed in the folder, read here, where no window
            // waits on the disk.
            std::vector<std::string> names;
            names.swap(_readNames);
            const bool all = _readAll;
            _readAll = false;
            _writing = true;
            lock.unlock();
            Read read;
            read.base = _store->BaseSnapshot();
            read.theirs = _store->ReadChanges(all ? nullptr : &names);
            read.heldBackMs = _store->HeldBackMs();
            lock.lock();
            _read = std::move(read);
            _readWanted = false;
            _writing = false;
            _wake.notify_all();
            if (!_stopping)
                CallAfter([this] { TakeInRead(); });
            continue;
        }
        if (!_pending)
            return;
        const StoreSnapshot snapshot = std::move(*_pending);
        _pending.reset();
        _writing = true;
        lock.unlock();
        std::string failure;
        const bool ok = _store->Save(snapshot, &failure);
        const bool metChanges = !ok && _store->MetChanges();
        lock.lock();
        _writing = false;
        _lastWriteOk = ok;
        _wake.notify_all();
        if (!_stopping && metChanges) {
            // Not a failure: what changed elsewhere is taken in, and the
            // merged notes saved then.
            CallAfter([this] {
                _unsaved = true;
                RequestTakeIn();
            });
        } else if (!_stopping) {
            CallAfter([this, ok, failure] {
                OnWritten(ok, failure);
                // Tried again, changes or not, until it works.
                if (!ok && !_timer.IsRunning())
                    _timer.StartOnce(kRetryMs);
            });
        }
    }
}

bool StoreSaver::WriteLast(bool fresh, std::string* failure)
{
    // No note changed since the last save went through and the palette is
    // where it was: the folder holds everything already (ten thousand notes
    // would otherwise take a good part of a second to compare).
    if (!_unsaved && _lastWriteOk && !_pending && !_writing) {
        if (_store->HoldsPalette(_palette != nullptr, _palette ? PaletteNow() : PaletteRecord()))
            return true;
        // Only the palette moved or was hidden (as the end of a session
        // hides it): the notes as the folder has them, with the palette
        // now, need no snapshot of thousands of notes.
        StoreSnapshot held = _store->HeldSnapshot();
        if (_palette && !held.notes.empty()) {
            held.hasPalette = true;
            held.palette = PaletteNow();
            std::string error;
            if (_store->Save(held, &error))
                return true;
        }
    }
    StoreSnapshot snapshot = Snapshot(fresh);
    // What the saver's thread read and the notes did not take in yet.
    MergeUnread(&snapshot);
    std::string error;
    // What changed elsewhere meanwhile is merged in first (without the
    // windows, which are about to go); a sync tool that keeps delivering
    // gets a few tries.
    for (int tries = 0; tries < 3; ++tries) {
        if (_store->Save(snapshot, &error))
            return true;
        if (!_store->MetChanges())
            break;
        const StoreSnapshot base = _store->BaseSnapshot();
        if (const std::optional<StoreSnapshot> theirs = _store->ReadChanges()) {
            StoreSnapshot merged =
                StoreMerge::ToSnapshot(StoreMerge::Merge(StoreMerge::FromSnapshot(base),
                                                         StoreMerge::FromSnapshot(snapshot),
                                                         StoreMerge::FromSnapshot(*theirs))
                                           .notes);
            merged.hasPalette = snapshot.hasPalette;
            merged.palette = snapshot.palette;
            snapshot = std::move(merged);
        }
    }
    const std::string rescue = WriteRescueCopy(snapshot, StoreFile::RealPath(_store->Folder()));
    *failure = "could not save the notes in " + _store->Folder() + ": " + error +
               (rescue.empty() ? std::string("; no copy could be written elsewhere either")
                               : "; a copy is in " + rescue);
    return false;
}

bool StoreSaver::SaveFinal(std::string* failure)
{
    StoreSaver* saver = theSaver;
    if (!saver)
        return true;
    saver->_timer.Stop();
    saver->StopWriter(-1);
    const bool ok = saver->WriteLast(true, failure);
    // Nothing is saved after this. The saver itself (and the store's record
    // of every file, thousands of entries) is left for Stop, which a
    // process that ends at once never needs to call.
    NoteBoard::SetChangeListener(nullptr);
    return ok;
}

bool StoreSaver::SaveInEmergency(std::string* failure)
{
    StoreSaver* saver = theSaver;
    if (!saver)
        return true;
    {
        // The waiting snapshot is older than the one taken below.
        std::lock_guard<std::mutex> lock(saver->_mutex);
        saver->_pending.reset();
    }
    if (!saver->StopWriter(3000)) {
        *failure = "the save under way did not finish";
        return false;
    }
    return saver->WriteLast(true, failure);
}

namespace {
// Whether the trash changed elsewhere since the program last read it.
bool ChangedTrash(const StoreSnapshot& base, const StoreSnapshot& theirs)
{
    return theirs.trash && (!base.trash || *base.trash != *theirs.trash);
}

// The first lines of the notes of `uids`, one a line, for a notice.
wxString FirstLines(const std::vector<std::string>& uids)
{
    wxString lines;
    for (Tag* tag : NoteBoard::Notes())
        if (std::find(uids.begin(), uids.end(), tag->GetUid()) != uids.end())
            lines += "\n" + tag->GetFirstLine();
    return lines;
}
} // namespace

void StoreSaver::RequestTakeIn(const std::vector<std::string>* names)
{
    // A text being typed meets what changed elsewhere once the editing ends
    // (a merge needs the whole text of both sides).
    _takeInWaits = std::any_of(NoteBoard::Notes().begin(), NoteBoard::Notes().end(),
                               [](const Tag* tag) { return tag->IsEditing(); });
    if (names)
        for (const std::string& name : *names)
            _copiesWaiting |= !SyncConflicts::OriginalOf(name).empty();
    if (_takeInWaits)
        return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stopping)
            return;
        if (names)
            _readNames.insert(_readNames.end(), names->begin(), names->end());
        else
            _readAll = true;
        _readWanted = true;
        // A snapshot taken before the read would write over what it reads:
        // the notes are saved anew once the read is taken in.
        if (_pending) {
            _pending.reset();
            _unsaved = true;
        }
    }
    _takingIn = true;
    _wake.notify_all();
}

bool StoreSaver::TakeInChanges(const std::vector<std::string>* names)
{
    RequestTakeIn(names);
    if (!_takingIn)
        return false;
    WaitUntilWritten();
    return TakeInRead();
}

bool StoreSaver::TakeInRead()
{
    std::optional<Read> read;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        read.swap(_read);
        // Another read asked for meanwhile is still under way.
        _takingIn = _readWanted;
    }
    _wake.notify_all();
    if (!read)
        return false;
    if (read->heldBackMs >= 0)
        _heldBackTimer.StartOnce(read->heldBackMs + 100);
    const bool taken = TakeIn(*read);
    if (_copiesWaiting && !_takingIn)
        TakeInConflictCopies();
    return taken;
}

bool StoreSaver::TakeIn(const Read& read)
{
    if (!read.theirs) {
        if (_unsaved)
            SaveNow();
        return false;
    }
    // Another machine's trash first: a note deleted there and in its trash
    // goes into this trash once.
    if (ChangedTrash(read.base, *read.theirs))
        NoteBoard::TakeInTrash(Trash::Parse(*read.theirs->trash));
    const MergeOutcome merged =
        StoreMerge::Merge(StoreMerge::FromSnapshot(read.base),
                          StoreMerge::FromSnapshot(NoteBoard::TakeSnapshot(true)),
                          StoreMerge::FromSnapshot(*read.theirs));
    NoteBoard::TakeIn(StoreMerge::ToSnapshot(merged.notes));
    std::vector<std::string> split;
    for (const auto& [uid, beside] : merged.splits) {
        split.push_back(uid);
        split.push_back(beside);
    }
    if (!split.empty())
        PostNotice(Labels::SplitNotice() + FirstLines(split));
    if (!merged.kept.empty())
        PostNotice(Labels::KeptNotice() + FirstLines(merged.kept));
    SaveNow();
    return true;
}

void StoreSaver::MergeUnread(StoreSnapshot* snapshot)
{
    std::optional<Read> read;
    read.swap(_read);
    if (!read || !read->theirs)
        return;
    StoreSnapshot merged = StoreMerge::ToSnapshot(
        StoreMerge::Merge(StoreMerge::FromSnapshot(read->base), StoreMerge::FromSnapshot(*snapshot),
                          StoreMerge::FromSnapshot(*read->theirs))
            .notes);
    merged.hasPalette = snapshot->hasPalette;
    merged.palette = snapshot->palette;
    merged.trash = snapshot->trash;
    if (ChangedTrash(read->base, *read->theirs)) {
        Trash trash = snapshot->trash ? Trash::Parse(*snapshot->trash) : Trash();
        trash.Merge(Trash::Parse(*read->theirs->trash));
        std::set<std::string> live;
        for (const NoteRecord& r : merged.notes)
            live.insert(r.uid);
        trash.Forget(live);
        merged.trash = std::make_shared<const std::string>(trash.Bytes());
    }
    *snapshot = std::move(merged);
}

std::vector<wxString> StoreSaver::TakeInConflictCopies()
{
    _copiesWaiting = false;
    // Whatever else changed in the folder first: a copy's text may be held
    // here only by a note whose file brings another text already (the
    // version that won, delivered with the copy or just after it). A text
    // being typed meets the copies once the editing ends.
    TakeInChanges(nullptr);
    if (_takeInWaits) {
        _copiesWaiting = true;
        return {};
    }
    WaitUntilWritten();
    const StoreSnapshot mine = NoteBoard::TakeSnapshot(true);
    StoreSnapshot with = mine;
    const std::string folder = _store->Folder();
    // Every note's index by identity, and every text, as notes are added.
    std::unordered_map<std::string, int> indices;
    std::unordered_set<std::string_view> held;
    for (size_t k = 0; k < with.notes.size(); ++k) {
        indices.emplace(with.notes[k].uid, static_cast<int>(k));
        if (with.texts[k])
            held.insert(*with.texts[k]);
    }
    const auto indexOf = [&](const std::string& uid) {
        const auto found = indices.find(uid);
        return found != indices.end() ? found->second : -1;
    };
    const auto holdsText = [&](const std::string& encoded) { return held.count(encoded) > 0; };
    // A text file's text in the program's form, or nothing when it cannot
    // be read whole.
    const auto textOf = [&](const std::string& path, std::string* bytes,
                            StoreFile::Identity* identity) -> std::shared_ptr<const std::string> {
        if (StoreFile::Read(path, bytes, NoteStore::kMaxTextBytes, nullptr, identity) !=
                StoreFile::ReadResult::Ok ||
            identity->symlink)
            return nullptr;
        StoreText::Source source = StoreText::Source::Utf8;
        return std::make_shared<const std::string>(
            StoreText::Encode(StoreText::Decode(*bytes, &source, false)));
    };
    // The copies read, to go once what they hold is saved.
    std::vector<std::pair<std::string, StoreFile::Identity>> read;
    std::vector<wxString> made;
    bool trashTaken = false;
    const auto add = [&](const NoteRecord& r, std::shared_ptr<const std::string> text) {
        StoreText::Source source = StoreText::Source::Utf8;
        made.push_back(StoreText::Decode(*text, &source, false).BeforeFirst('\n'));
        indices.emplace(r.uid, static_cast<int>(with.notes.size()));
        held.insert(*text);
        with.notes.push_back(r);
        with.texts.push_back(std::move(text));
    };
    // A copy of the settings or the trash, read whole (and then to go).
    const auto readWhole = [&](const std::string& path, std::string* bytes,
                               StoreFile::Identity* identity) {
        if (StoreFile::Read(path, bytes, NoteStore::kMaxSettingsBytes, nullptr, identity) !=
                StoreFile::ReadResult::Ok ||
            identity->symlink)
            return false;
        read.emplace_back(path, *identity);
        return true;
    };
    const std::vector<std::string> names = StoreFile::Names(folder);
    for (const std::string& name : names) {
        const std::string original = SyncConflicts::OriginalOf(name);
        const int index = SettingsFormat::TextFileIndex(original);
        const std::string path = folder + "/" + name;
        std::string bytes;
        StoreFile::Identity identity;
        if (index >= 0) {
            // A text: a note of its own, unless a note holds it already
            // (this copy's, made here or on another machine, or another).
            auto text = textOf(path, &bytes, &identity);
            if (!text)
                continue;
            read.emplace_back(path, identity);
            const std::string uid = SyncConflicts::UidOf(name, bytes);
            if (holdsText(*text) || indexOf(uid) >= 0)
                continue;
            // Free and shown, a step below and to the right of the note
            // whose text it copies.
            NoteRecord r;
            if (static_cast<size_t>(index) < mine.notes.size()) {
                r = mine.notes[index];
                r.x += SettingsFormat::kRecoveredStep;
                r.y += SettingsFormat::kRecoveredStep;
            }
            r.parent = -1;
            r.show = true;
            r.uid = uid;
            add(r, std::move(text));
        } else if (original == Trash::kFileName) {
            // Another machine's trash: its deletions join this one's.
            if (!readWhole(path, &bytes, &identity))
                continue;
            NoteBoard::TakeInTrash(Trash::Parse(bytes));
            trashTaken = true;
        } else if (original == SettingsFormat::kSettingsName) {
            // Another machine's settings: the notes it has that are neither
            // here nor deleted here come back, each with its text file's
            // text unless a note holds that text already; the notes here
            // stay as they are.
            if (!readWhole(path, &bytes, &identity))
                continue;
            const SettingsFile settings = SettingsFile::Parse(bytes);
            std::vector<int> textIndices;
            for (const std::string& n : names)
                if (const int i = SettingsFormat::TextFileIndex(n); i >= 0)
                    textIndices.push_back(i);
            const NoteCount count = SettingsFormat::CountNotes(settings, textIndices);
            const std::vector<NoteRecord> there = SettingsFormat::ReadNotes(settings, count);
            for (size_t k = 0; k < there.size(); ++k) {
                NoteRecord r = there[k];
                if (r.uid.empty() || indexOf(r.uid) >= 0 || NoteBoard::Bin().Holds(r.uid))
                    continue;
                r.parent = r.parent >= 0 ? indexOf(there[static_cast<size_t>(r.parent)].uid) : -1;
                std::string textBytes;
                StoreFile::Identity textIdentity;
                auto text = textOf(folder + "/" + SettingsFormat::TextFileName(count.indices[k]),
                                   &textBytes, &textIdentity);
                if (!text || holdsText(*text))
                    text = std::make_shared<const std::string>();
                add(r, std::move(text));
            }
        }
    }
    if (read.empty())
        return made;
    if (!made.empty()) {
        const MergeOutcome merged =
            StoreMerge::Merge(StoreMerge::FromSnapshot(mine), StoreMerge::FromSnapshot(mine),
                              StoreMerge::FromSnapshot(with));
        NoteBoard::TakeIn(StoreMerge::ToSnapshot(merged.notes));
        SaveNow();
        wxString lines;
        for (const wxString& line : made)
            lines += "\n" + line;
        PostNotice(Labels::CopiesNotice() + lines);
    } else if (trashTaken) {
        SaveNow();
    }
    // Once what they hold is on disk as notes; a copy that changed since it
    // was read is read again next time.
    if (!WaitUntilWritten())
        return made;
    for (const auto& [path, identity] : read)
        if (StoreFile::Identify(path) == identity)
            StoreFile::Remove(path);
    return made;
}

std::vector<std::string> StoreSaver::RescuePlaces()
{
    return {g_get_user_data_dir() ? g_get_user_data_dir() : "",
            g_get_tmp_dir() ? g_get_tmp_dir() : ""};
}

std::vector<std::string> StoreSaver::TakeInRescues(const std::vector<std::string>& places)
{
    // The rescue folders of this notes folder, oldest first.
    const std::string here = StoreFile::RealPath(_store->Folder());
    std::vector<std::pair<std::int64_t, std::string>> found;
    for (const std::string& place : places) {
        GDir* dir = place.empty() ? nullptr : g_dir_open(place.c_str(), 0, nullptr);
        if (!dir)
            continue;
        while (const gchar* name = g_dir_read_name(dir)) {
            if (std::string(name).rfind(kRescuePrefix, 0) != 0)
                continue;
            const std::string folder = place + "/" + name;
            gchar* origin = nullptr;
            if (g_file_get_contents((folder + "/" + kRescueOrigin).c_str(), &origin, nullptr,
                                    nullptr)) {
                if (origin == here)
                    found.emplace_back(
                        StoreFile::Identify(folder + "/" + kRescueOrigin).modified.tv_sec, folder);
                g_free(origin);
            }
        }
        g_dir_close(dir);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> taken;
    for (const auto& [when, folder] : found) {
        // The rescued notes are what that session held at its end: taken in
        // as changes from elsewhere, against the notes as the folder has
        // them.
        NoteStore rescue(folder);
        const LoadedStore rescued = rescue.Load();
        StoreSnapshot theirs;
        theirs.notes = rescued.notes;
        for (size_t i = 0; i < rescued.notes.size(); ++i)
            theirs.texts.push_back(
                i < rescued.textBytes.size() && rescued.textBytes[i]
                    ? rescued.textBytes[i]
                    : std::make_shared<const std::string>(StoreText::Encode(
                          i < rescued.texts.size() ? rescued.texts[i] : wxString())));
        WaitUntilWritten();
        // And the notes that session deleted, into the trash.
        if (rescued.trash)
            NoteBoard::TakeInTrash(Trash::Parse(*rescued.trash));
        const MergeOutcome merged =
            StoreMerge::Merge(StoreMerge::FromSnapshot(_store->BaseSnapshot()),
                              StoreMerge::FromSnapshot(NoteBoard::TakeSnapshot(true)),
                              StoreMerge::FromSnapshot(theirs));
        NoteBoard::TakeIn(StoreMerge::ToSnapshot(merged.notes));
        SaveNow();
        // Gone once the notes it held are on the disk where they belong.
        if (!WaitUntilWritten())
            break;
        for (const std::string& name : StoreFile::Names(folder))
            if (name != "." && name != "..")
                StoreFile::Remove(folder + "/" + name);
        g_rmdir(folder.c_str());
        taken.push_back(folder);
    }
    return taken;
}
