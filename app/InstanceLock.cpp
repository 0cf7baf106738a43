/*
 * Holds a non-blocking exclusive lock on a hidden file named after the instance, for as long as
 * the object keeps the descriptor open.
 */
#include "app/InstanceLock.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::~InstanceLock()
{
    if (_fd >= 0)
        ::close(_fd);
}

wxString InstanceLock::DefaultDir()
{
    wxString dir;
    if (wxGetEnv("XDG_RUNTIME_DIR", &dir) && !dir.empty() && wxDirExists(dir))
        return dir;
    return wxGetHomeDir();
}

bool InstanceLock::Acquire(const wxString& name, const wxString& dir)
{
    wxString safe = name;
    safe.Replace("/", "_");
    const wxFileName path(dir.empty() ? DefaultDir() : dir, "." + safe + ".lock");
    const wxString fullPath = path.GetFullPath();
    // Close-on-exec matters: a started program that inherited the descriptor would keep the lock
    // after this process ended.
    _fd = ::open(fullPath.fn_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_fd < 0)
        return true;
    if (::flock(_fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    // Other locking errors let the start go ahead.
    _anotherRunning = (errno == EWOULDBLOCK);
    return !_anotherRunning;
}
