// Keeps the note store on disk while the program runs: the palette keys and
// every note are saved about a second after the last change to any note, so
// that a crash, a kill or a power cut loses at most that second. The save at
// exit goes through the same path.
#pragma once

#include <wx/event.h>
#include <wx/longlong.h>
#include <wx/timer.h>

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
    // Ends the saver; changes after this are not saved.
    static void Stop();
    // The running saver, or null.
    static StoreSaver* Get();

    // Saves the store at once: the palette keys, every note and every note
    // text whose bytes changed. False when the settings file could not be
    // written.
    bool SaveNow();

private:
    explicit StoreSaver(wxTopLevelWindow* palette);
    ~StoreSaver() override;

    void OnChange();
    void OnTimer(wxTimerEvent& event);
    void OnPaletteDestroyed(wxWindowDestroyEvent& event);

    wxTopLevelWindow* _palette;
    wxTimer _timer;
    // When the oldest unsaved change happened, or 0 when all is saved.
    wxLongLong _firstUnsaved = 0;
};
