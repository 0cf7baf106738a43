// The application: decides whether this process may run, reads the command
// line, sets up logging, creates the palette and brings back the notes.
#pragma once

#include <wx/app.h>

#include <memory>

#include "app/InstanceLock.h"
#include "app/MyTaskBarIcon.h"

class wxLog;

class MyApp : public wxApp
{
public:
    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    // Takes the icon out of the tray and deletes it: the toolkit keeps a
    // hidden window for the icon's menu, and the program runs for as long as
    // any window exists. Called once no popup menu is open.
    void EndTrayIcon();
    // Puts the log target of before the log window back and closes it.
    void EndLogWindow();

    // True once a start has stepped aside for an instance that already runs,
    // or was asked to end before its notes were all there; such a start ends
    // with status 0 and leaves the notes folder as it was.
    static bool SteppedAside() { return _steppedAside; }

    // "<program file name> - <user>".
    wxString InstanceName() const;

private:
    // How long a second start waits for the running instance to answer.
    static constexpr int kAskToShowMs = 1000;
    // The palette's warning while saving fails.
    static void OnSaveStatus(const wxString& folder, const wxString& failure);
    void ReportReadyWhenIdle();
    static void StoreClipboard();
    void OnFirstIdle(wxIdleEvent& event);

    static bool _steppedAside;

    // The log window of the "-logwindow" switch, or null; and the target that
    // was active before it, to be put back at exit.
    wxLog* _logTarget = nullptr;
    wxLog* _oldLogTarget = nullptr;
    // The tray icon, from start-up until the session ends.
    MyTaskBarIcon* _taskBarIcon = nullptr;
    // Held for the whole run.
    InstanceLock* _instanceLock = nullptr;
};

wxDECLARE_APP(MyApp);
