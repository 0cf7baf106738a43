// Every way the program ends, in one place (the system's calls in
// SessionEndPosix.cpp and SessionEndX11.cpp): a signal (SIGTERM, SIGHUP,
// SIGINT; the way a session manager or a log-off ends it), the tray's exit
// command, the palette closed for good, and the display going away.
//
// The end always saves first, while every window is still whole; then it
// closes every modal box and popup menu it did not open itself and waits for
// their loops to return; only then does it close the windows. Nothing on the
// way can hold it up for more than a couple of seconds.
#pragma once

#include <functional>

namespace SessionEnd {

// Catches the end signals from the first moment of the process; until the
// event loop runs they only mark the end as asked for.
void InstallSignalHandlers();
// Lets the end signals begin the end from whatever loop runs (the main one,
// a modal box's, a menu's). Needs the toolkit.
void AttachToLoop();
// Saves every note before the process ends when the X connection is lost.
// Needs the display.
void InstallDisplayLossHandler();

// Whether an end signal has arrived.
bool Requested();

enum class How
{
    // As a log-off: the palette is hidden first (when the tray can bring it
    // back), so that the next start shows it hidden.
    LogOff,
    // The user ended the program: the palette is saved as it is.
    Exit,
};
// Begins the end; later calls do nothing.
void Begin(How how);
// Whether the end has begun.
bool Begun();

// 0, or 1 when the last save failed.
int ExitStatus();

// Once everything is saved and no box or menu is open, the process ends
// without destroying its windows one by one (GTK's teardown of each walks
// lists shared by every window, which at thousands of notes takes longer
// than everything else the end does); `beforeExit` lets go of what lives
// outside the process first. Without it, every window is closed and the
// toolkit ends as usual.
void SetQuickEnd(std::function<void()> beforeExit);

// Ends the process at once with `status`, once stdout and stderr are
// flushed: no window is destroyed and nothing else runs.
[[noreturn]] void ExitNow(int status);

// For tests that end more than one session in one process; and the end
// signal that arrived forgotten, which it asks for.
void ResetForTesting();
void ForgetSignal();

} // namespace SessionEnd
