// What the benchmarks with real windows share: a toolkit application that
// does nothing of its own, and a pump of the toolkit's events.
#pragma once

#include <wx/app.h>

namespace wxbench {

class App : public wxApp
{
public:
    bool OnInit() override { return true; }
};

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
