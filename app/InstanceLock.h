// One running instance per program file name and user. The lock is a file
// lock held on an open file: the kernel drops it when the process ends, so a
// crash or a reboot never leaves a stale lock behind.
//
// A later start that finds the lock taken asks the running instance, over a
// local socket beside the lock, to bring its palette forward, so that
// starting the program from the desktop's menu always shows something.
#pragma once

#include <wx/string.h>

#include <functional>

class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock for `name` in `dir` (the user's runtime folder when
    // empty). False when another process holds it. When the lock file cannot
    // be opened at all, the lock is not enforced and this answers true.
    bool Acquire(const wxString& name, const wxString& dir = wxString());
    bool IsAnotherRunning() const { return _anotherRunning; }

    // In the running instance, once the lock is held: from now on a later
    // start can ask it to show itself; `onShow` then runs from the event
    // loop.
    void Listen(std::function<void()> onShow);

    // In a start that found the lock taken: asks the instance that holds it
    // to show itself. Waits `timeoutMs` at the most, for an instance that
    // is busy or hung, or one that does not listen. True when it answered.
    bool AskToShow(int timeoutMs);

    // The folder where locks live: $XDG_RUNTIME_DIR, else the home folder.
    static wxString DefaultDir();

private:
    int _fd = -1;
    bool _anotherRunning = false;
    // The socket beside the lock file, and the listening socket's watch.
    std::string _socketPath;
    int _listenFd = -1;
    unsigned _watch = 0;
    std::function<void()> _onShow;
};
