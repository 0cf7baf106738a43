// Keeps the note store on disk while the program runs: the palette keys and
// every note are saved about a second after the last change to any note, so
// that a crash, a kill or a power cut loses at most that second. The GUI
// thread only takes a snapshot of the store; a thread of the saver's own
// writes it, waiting on the disk (fsync) where no window waits with it.
#pragma once

#include <wx/event.h>
#include <wx/longlong.h>
#include <wx/timer.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "note/StoreSnapshot.h"

class wxTopLevelWindow;

class StoreSaver : public wxEvtHandler
{
public:
    // Quiet time after the last change before the store is saved.
    static constexpr int kDelayMs = 1000;
    // Changes that never pause (a long stretch of typing) are saved at the
    // latest this long after the first of them.
    static constexpr int kLongestWaitMs = 10000;

    // Starts the one saver of the program; `palette` (may be null) gives the
    // palette keys. The saver ends with the palette.
    static void Start(wxTopLevelWindow* palette);
    // Ends the saver once the save it may be writing is on disk; changes
    // after this are not saved.
    static void Stop();
    // The running saver, or null.
    static StoreSaver* Get();

    // Takes a snapshot of the store at once and hands it to the writing
    // thread, which writes the palette keys, every note and every note text
    // whose bytes changed. A snapshot that waits for the thread is replaced
    // by a newer one.
    void SaveNow();
    // Waits until every snapshot handed over is on disk (for tests and
    // measurements). False when the last write of the settings failed.
    bool WaitUntilWritten();

private:
    explicit StoreSaver(wxTopLevelWindow* palette);
    ~StoreSaver() override;

    void OnChange();
    void OnTimer(wxTimerEvent& event);
    void OnPaletteDestroyed(wxWindowDestroyEvent& event);

    void WriterLoop();

    wxTopLevelWindow* _palette;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::optional<StoreSnapshot> _pending;
    bool _writing = false;
    bool _stopping = false;
    bool _lastWriteOk = true;
    std::thread _writer;
    wxTimer _timer;
    // When the oldest unsaved change happened, or 0 when all is saved.
    wxLongLong _firstUnsaved = 0;
};
