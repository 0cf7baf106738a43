// One running instance per program file name and user. The lock is a file
// lock held on an open file: the kernel drops it when the process ends, so a
// crash or a reboot never leaves a stale lock behind.
#pragma once

#include <wx/string.h>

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

    // The folder where locks live: $XDG_RUNTIME_DIR, else the home folder.
    static wxString DefaultDir();

private:
    int _fd = -1;
    bool _anotherRunning = false;
};
