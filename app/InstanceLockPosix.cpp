/*
 * Combines the single-instance lock with a small request and answer over a local socket. Acquire
 * comes first, since it sets the socket path that Listen and AskToShow both use. The holder of the
 * lock calls Listen; a start that was refused calls AskToShow, which connects and sends the
 * request. In the holder, the main loop then runs OnConnection and OnRequest, which answers and
 * calls the stored callback.
 */
#include <glib-unix.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/InstanceLock.h"

namespace {
const char kRequest[] = "show\n";
const char kAnswer[] = "ok\n";

bool FillAddress(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // The path must leave room for its closing zero: with a 108-byte field, 107 bytes still fit.
    if (path.empty() || path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size());
    return true;
}

// Waits for `events` on `fd` until `deadline`; false on a timeout.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // Worked out again on each round, so a signal that interrupts the poll does not lengthen
        // the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        // A hang-up or error also ends the wait with true; the caller's read then finds out.
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

gboolean OnRequest(gint fd, GIOCondition, gpointer data)
{
    // One byte is held back from the read, so the text always ends in a zero.
    char buffer[16] = {};
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    if (n > 0 && std::strncmp(buffer, kRequest, sizeof kRequest - 1) == 0) {
        if (::write(fd, kAnswer, sizeof kAnswer - 1) < 0) {
            // The asking start has gone already; the palette shows anyway.
        }
        // Runs after the answer is written, so the asking start need not wait for the window work.
        auto* onShow = static_cast<std::function<void()>*>(data);
        if (*onShow)
            (*onShow)();
    }
    ::close(fd);
    // Each connection carries one request, so its watch ends here.
    return G_SOURCE_REMOVE;
}

// A later start has connected; its request follows.
gboolean OnConnection(gint fd, GIOCondition, gpointer onShow)
{
    const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client >= 0)
        g_unix_fd_add(client, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnRequest,
                      onShow);
    return G_SOURCE_CONTINUE;
}
} // namespace

InstanceLock::~InstanceLock()
{
    // The watch goes first, because it points at this object's _onShow.
    if (_watch)
        g_source_remove(_watch);
    // Only an instance that listens removes the socket file; a refused start leaves the running
    // one's in place.
    if (_listenFd >= 0) {
        ::close(_listenFd);
        ::unlink(_socketPath.c_str());
    }
    // The lock is let go last, so no new instance can have bound the same path before the unlink
    // above.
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
    // A slash would be read as a folder: "a/b" gives .a_b.lock and .a_b.sock.
    safe.Replace("/", "_");
    const wxString folder = dir.empty() ? DefaultDir() : dir;
    const wxString fullPath = wxFileName(folder, "." + safe + ".lock").GetFullPath();
    _socketPath = std::string(wxFileName(folder, "." + safe + ".sock").GetFullPath().fn_str());
    _fd = ::open(fullPath.fn_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_fd < 0)
        return true;
    if (::flock(_fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    // On a refusal _fd stays open without the lock, so Listen has to check this flag as well.
    _anotherRunning = (errno == EWOULDBLOCK);
    return !_anotherRunning;
}

void InstanceLock::Listen(std::function<void()> onShow)
{
    // Stored before the checks, so a second call while listening just replaces the callback.
    _onShow = std::move(onShow);
    sockaddr_un address;
    if (_fd < 0 || _anotherRunning || _listenFd >= 0 || !FillAddress(_socketPath, &address))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    // Left by an instance that died: the lock says no other one runs.
    ::unlink(_socketPath.c_str());
    // The mask makes the socket file accessible to its owner alone. It applies to the whole
    // process, so it is put back right after the bind.
    const mode_t oldMask = ::umask(077);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::umask(oldMask);
    if (!bound || ::listen(fd, 4) != 0) {
        ::close(fd);
        return;
    }
    _listenFd = fd;
    _watch = g_unix_fd_add(fd, G_IO_IN, OnConnection, &_onShow);
}

bool InstanceLock::AskToShow(int timeoutMs)
{
    sockaddr_un address;
    if (!FillAddress(_socketPath, &address))
        return false;
    // One deadline covers connecting and waiting for the answer together.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    bool answered = false;
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
        (errno == EAGAIN && WaitFor(fd, POLLOUT, deadline));
    // MSG_NOSIGNAL turns a connection closed by the other side into an error instead of a SIGPIPE
    // that would end this process.
    if (connected && ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) > 0 &&
        WaitFor(fd, POLLIN, deadline)) {
        char buffer[8] = {};
        answered = ::read(fd, buffer, sizeof buffer - 1) > 0 &&
                   std::strncmp(buffer, kAnswer, sizeof kAnswer - 1) == 0;
    }
    ::close(fd);
    return answered;
}
