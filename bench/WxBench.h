// What the benchmarks with real windows share: a toolkit application that
// does nothing of its own, its start on the X server, and a pump of the
// toolkit's events.
#pragma once

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>

namespace wxbench {

class App : public wxApp
{
public:
    bool OnInit() override { return true; }
};

// Starts the toolkit for a benchmark binary on the X11 backend, with the log
// at `level`; false when it cannot start.
inline bool Start(int& argc, char** argv, wxLogLevel level)
{
    setenv("GDK_BACKEND", "x11", 1);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return false;
    wxLog::SetLogLevel(level);
    return true;
}

// Lets the toolkit handle what is pending: events, idle time, the X server.
inline void Pump()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxTheApp->Yield(true);
    }
}

} // namespace wxbench
