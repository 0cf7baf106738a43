// The end signals (SIGTERM, SIGINT, SIGHUP) as a byte on a pipe that the
// benchmarks' programs watch in their loops: the handler only writes.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace signalpipe {
// [0] is read by the loop, [1] written by the handler.
inline int fds[2] = {-1, -1};

extern "C" inline void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: when the pipe is full a wake-up is pending anyway.
    [[maybe_unused]] const ssize_t n = ::write(fds[1], &byte, 1);
    errno = saved;
}

inline bool Install()
{
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        if (sigaction(sig, &action, nullptr) != 0)
            return false;
    return true;
}
} // namespace signalpipe
