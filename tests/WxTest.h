// Helpers for tests that run real windows on an X server.
#pragma once

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/string.h>

#include <functional>
#include <vector>

namespace wxtest {

// Lets the toolkit run: X events, queued events, idle work and deferred
// destruction.
void Pump(int rounds = 3);

// Pumps until `condition` holds or `timeoutMs` has passed; answers whether it
// held. The timeout is a safety net, never the thing measured.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

// Pumps for about `ms` milliseconds (for X server round trips that have no
// condition to wait for).
void PumpFor(int ms);

// The colour the X server shows at a point of the screen.
wxColour ScreenPixel(const wxPoint& at);

// The value of an X property of a top-level window, as xprop prints it.
wxString XProperty(wxWindow* topLevel, const char* property);

// A fresh temporary folder that is the working directory while the object
// lives; the previous working directory comes back and the folder goes.
class TempWorkDir
{
public:
    TempWorkDir();
    ~TempWorkDir();
    const wxString& Path() const { return _path; }

private:
    wxString _path;
    wxString _previous;
};

// A top-level window that stands in for the palette: it records every note
// event posted to it, in order.
class EventRecorder : public wxFrame
{
public:
    struct Record
    {
        wxEventType type;
        wxObject* object;
    };

    EventRecorder();
    ~EventRecorder() override;

    const std::vector<Record>& Records() const { return _records; }
    int Count(wxEventType type, const wxObject* object) const;
    void Clear() { _records.clear(); }
    // The texts of the notices posted to it.
    const std::vector<wxString>& Notices() const { return _notices; }

private:
    void OnNoteEvent(wxCommandEvent& event);
    std::vector<Record> _records;
    std::vector<wxString> _notices;
};

} // namespace wxtest
