// Keeps the note store on disk while the program runs: the palette keys and
// every note are saved about a second after the last change to any note, so
// that a crash, a kill or a power cut loses at most that second. The GUI
// thread only takes a snapshot of the store; a thread of the saver's own
// writes it through the notes folder's one writer (NoteStore), waiting on
// the disk where no window waits with it. A save that fails is tried again
// every few seconds and reported until one succeeds.
#pragma once

#include <wx/event.h>
#include <wx/longlong.h>
#include <wx/timer.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "note/store/NoteStore.h"
#include "note/store/StoreSnapshot.h"

class FolderWatch;
class wxTopLevelWindow;

class StoreSaver : public wxEvtHandler
{
public:
    // Quiet time after the last change before the store is saved.
    static constexpr int kDelayMs = 1000;
    // Changes that never pause (a long stretch of typing) are saved at the
    // latest this long after the first of them.
    static constexpr int kLongestWaitMs = 10000;
    // A failed save is tried again after this long, changes or not.
    static constexpr int kRetryMs = 5000;

    // Told on the GUI thread of every save that fails (with the folder and
    // the reason) and of the first that works again (with an empty reason).
    using StatusListener = std::function<void(const wxString& folder, const wxString& failure)>;

    // Starts the one saver of the program over `store`; `palette` (may be
    // null) gives the palette keys.
    static void Start(wxTopLevelWindow* palette, std::unique_ptr<NoteStore> store,
                      StatusListener listener = {});
    // Ends the saver once the save it may be writing is on disk; changes
    // after this are not saved.
    static void Stop();
    // The running saver, or null.
    static StoreSaver* Get();

    // The last save of the session: waits for the writing thread, writes
    // every note as it is now on the calling thread, and saves nothing
    // after (Stop still ends the saver). True when the notes are on disk.
    // On a failure the notes are also written to a rescue folder of their
    // own, named in `failure`, in the first of RescuePlaces that takes it.
    static bool SaveFinal(std::string* failure);
    // The same for a process that must end at once (the display is gone):
    // never waits long for the writing thread, and makes no call that needs
    // the display.
    static bool SaveInEmergency(std::string* failure);

    // Where rescue folders go: the user's data folder, else the temporary
    // folder.
    static std::vector<std::string> RescuePlaces();
    // Takes back the notes of every rescue folder of this notes folder that
    // lies in `places` (a session whose last save failed wrote it): they
    // come back as changes from elsewhere would, are saved, and the rescue
    // folder goes. Answers the folders taken back.
    std::vector<std::string> TakeInRescues(const std::vector<std::string>& places);
    // Takes in the conflict copies of texts that a sync tool left in the
    // notes folder (SyncConflicts): each becomes a note beside the note of
    // the text it copies, unless a note holds exactly its text already, and
    // goes once the notes are saved. Says so in a notice; answers the first
    // lines of the notes made. At the start, and whenever the folder's watch
    // sees a copy arrive.
    std::vector<wxString> TakeInConflictCopies();

    // Takes a snapshot of the store at once and hands it to the writing
    // thread. A snapshot that waits for the thread is replaced by a newer one.
    void SaveNow();
    // Waits until every snapshot handed over is on disk (for tests and
    // measurements). False when the last save failed.
    bool WaitUntilWritten();
    // Whether the last save failed.
    bool Failing() const { return _failing; }

    // Takes in what others changed in the notes folder since the program
    // last read or wrote it: merged with the notes as they are here (note by
    // note, by identity), shown at once, and saved. The folder's watch asks
    // for it once the folder has been quiet after a change, with the files
    // that changed (`names`; without them every store file is looked at):
    // the saver's thread reads the folder, and the GUI thread merges and
    // shows what it read. While a take-in is under way nothing is saved.
    void RequestTakeIn(const std::vector<std::string>* names = nullptr);
    // The same at once, waiting for the read (for tests and measurements).
    // Answers whether anything was taken in.
    bool TakeInChanges(const std::vector<std::string>* names = nullptr);
    // What the saver's thread read, merged with the notes here and shown:
    // the GUI thread's part of a take-in, called once the read is done.
    bool TakeInRead();

private:
    StoreSaver(wxTopLevelWindow* palette, std::unique_ptr<NoteStore> store,
               StatusListener listener);
    ~StoreSaver() override;

    StoreSnapshot Snapshot(bool fresh) const;
    PaletteRecord PaletteNow() const;
    void OnChange();
    void OnTimer(wxTimerEvent& event);
    void OnPaletteDestroyed(wxWindowDestroyEvent& event);
    void OnWritten(bool ok, const std::string& failure);
    // Stops the writing thread; false when it did not finish its write
    // within `waitMs` (it is then left alone).
    bool StopWriter(int waitMs);
    bool WriteLast(bool fresh, std::string* failure);

    struct Read;
    // Merges what was read with the notes here and shows it.
    bool TakeIn(const Read& read);

    void WriterLoop();
    // The store written at the end merged with what was read and not yet
    // taken in.
    void MergeUnread(StoreSnapshot* snapshot);

    wxTopLevelWindow* _palette;
    std::unique_ptr<NoteStore> _store;
    StatusListener _listener;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::optional<StoreSnapshot> _pending;
    bool _writing = false;
    bool _stopping = false;
    bool _lastWriteOk = true;
    // A note changed since the last snapshot that went to be written.
    bool _unsaved = false;
    bool _failing = false;
    std::thread _writer;
    wxTimer _timer;
    // Reads the folder again once a text held back for its settings is to
    // be taken as it is (runs only while one is).
    wxTimer _heldBackTimer;
    // When the oldest unsaved change happened, or 0 when all is saved.
    wxLongLong _firstUnsaved = 0;
    std::unique_ptr<FolderWatch> _watch;
    // Changes from elsewhere wait while a note is edited here (and every
    // store file is then looked at).
    bool _takeInWaits = false;
    // A read of the folder asked of the saver's thread (of these files, or
    // of all), and what it read: the store as last read or written, and
    // the folder's notes now (none when nothing changed). Until the read is
    // taken in, the GUI thread saves nothing.
    bool _readWanted = false;
    bool _readAll = false;
    std::vector<std::string> _readNames;
    struct Read
    {
        StoreSnapshot base;
        std::optional<StoreSnapshot> theirs;
        // Until a text held back for its settings is taken as it is; -1
        // when none is.
        int heldBackMs = -1;
    };
    std::optional<Read> _read;
    bool _takingIn = false;
    // The folder's watch saw a conflict copy arrive.
    bool _copiesWaiting = false;
};
