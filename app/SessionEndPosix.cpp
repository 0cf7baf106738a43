// The system's side of the end of a session: the end signals, caught from
// the first moment and handed to the event loop through a pipe, and the end
// of the process at once.
#include <glib-unix.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "app/SessionEnd.h"

namespace {
volatile sig_atomic_t endSignal = 0;
// Written by the signal handler, watched by the event loop.
int wakeFds[2] = {-1, -1};

void OnSignal(int signal)
{
    endSignal = signal;
    if (wakeFds[1] >= 0) {
        const int saved = errno;
        const char byte = 1;
        if (::write(wakeFds[1], &byte, 1) < 0) {
            // The pipe is full: a wake-up is waiting already.
        }
        errno = saved;
    }
}

gboolean OnWake(gint fd, GIOCondition, gpointer)
{
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
    if (endSignal)
        SessionEnd::Begin(SessionEnd::How::LogOff);
    return G_SOURCE_CONTINUE;
}
} // namespace

void SessionEnd::InstallSignalHandlers()
{
    if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        wakeFds[0] = wakeFds[1] = -1;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

void SessionEnd::AttachToLoop()
{
    // A signal that came earlier has left its byte in the pipe.
    if (wakeFds[0] >= 0)
        g_unix_fd_add(wakeFds[0], G_IO_IN, OnWake, nullptr);
}

bool SessionEnd::Requested()
{
    return endSignal != 0;
}

void SessionEnd::ForgetSignal()
{
    endSignal = 0;
}

void SessionEnd::ExitNow(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}
