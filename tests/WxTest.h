// Helpers for tests that run real windows on an X server.
#pragma once

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
// The generic box needs the toolkit's own declared first.
// clang-format off
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
// clang-format on
#include <wx/string.h>
#include <wx/testing.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <functional>
#include <string>
#include <vector>

namespace wxtest {

// Where a helper was called from (GCC's and Clang's built-ins, given as
// default arguments): a failure that the helper reports points at the
// test's own line, not into the helper.
struct CalledAt
{
    CalledAt(const char* file = __builtin_FILE(), int line = __builtin_LINE())
        : file(file), line(line)
    {
    }
    const char* file;
    int line;
};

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

// What the X server shows of an area of the screen, given in the toolkit's
// (logical) pixels, in the screen's own pixels: on a screen that GTK scales
// by 2 the image is twice the area's width and height.
wxImage ScreenImage(const wxRect& area);

// The value of an X property of a top-level window, as xprop prints it.
wxString XProperty(wxWindow* topLevel, const char* property);
// Moves a top-level window as another program would, through the window
// manager (xdotool); false when xdotool could not.
bool MoveFromOutside(wxWindow* topLevel, const wxPoint& to);

// A file's bytes, all of them (empty when it cannot be read); and a file
// written with exactly `bytes`.
std::string ReadBytes(const wxString& path);
void WriteBytes(const wxString& path, const std::string& bytes, CalledAt at = CalledAt());

// Keeps every log message, unformatted, at every level, while it lives.
class LogCapture : public wxLog
{
public:
    LogCapture();
    ~LogCapture() override;
    const std::vector<wxString>& Lines();
    void Clear() { _lines.clear(); }

protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override;

private:
    wxLog* _previous;
    wxLogLevel _level;
    std::vector<wxString> _lines;
};

// Chooses an item of the next popup menu from the keyboard, once the menu is
// on the screen: `downs` presses of the down key, then Return. The menu's
// opening is seen on `source` (the window that pops it up), or on the
// application for menus the toolkit pops up itself (the tray icon's).
class MenuChooser
{
public:
    explicit MenuChooser(int downs, wxEvtHandler* source = nullptr);
    ~MenuChooser();
    bool Opened() const { return _opened; }

private:
    void OnOpen(wxMenuEvent& event);
    int _downs;
    // May go before the chooser does (a note closed by the test).
    wxWeakRef<wxEvtHandler> _source;
    bool _opened = false;
    wxTimer _keys;
};

// Debian's trayer as the desktop's notification area, for as long as the
// object lives.
class TrayHost
{
public:
    TrayHost();
    ~TrayHost();
    bool IsUp() const { return _up; }

private:
    long _pid = 0;
    bool _up = false;
};

// Answers the next message box with `answer` once it has checked the box's
// caption, its message (unless `message` is empty) and that its style has
// every bit of `style`. For wxTEST_DIALOG.
class ExpectMessageBox : public wxExpectDismissableModal<wxGenericMessageDialog>
{
public:
    ExpectMessageBox(int answer, const wxString& caption, const wxString& message = wxString(),
                     long style = 0)
        : wxExpectDismissableModal<wxGenericMessageDialog>(answer), _caption(caption),
          _message(message), _style(style)
    {
    }

protected:
    int OnInvoked(wxGenericMessageDialog* dlg) const override;

private:
    wxString _caption;
    wxString _message;
    long _style;
};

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

// An environment variable set while the object lives; what was there
// before (or nothing) comes back at its end, also when an assertion ends
// the test early.
class ScopedEnv
{
public:
    ScopedEnv(const wxString& name, const wxString& value)
        : _name(name), _had(wxGetEnv(name, &_old))
    {
        wxSetEnv(name, value);
    }
    ~ScopedEnv()
    {
        if (_had)
            wxSetEnv(_name, _old);
        else
            wxUnsetEnv(_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    wxString _name;
    wxString _old;
    bool _had;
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
