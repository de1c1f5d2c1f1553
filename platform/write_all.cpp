// Writing a whole buffer to a file descriptor, in as many writes as it takes.
#include "write_all.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool write_all(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;  // nothing written, and no reason given
        if (n <= 0) return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

void write_text(int fd, const char* text)
{
    // A reader that has gone away must not end the program here, whatever it promised to
    // end with: SIGPIPE is held for the write, and the one the write raised is taken back
    // (sigtimedwait is a plain system call).
    sigset_t pipe_only{};
    sigset_t before{};
    sigset_t pending{};
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
    const bool pending_before = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    const int saved_errno = errno;
    if (!write_all(fd, text, std::strlen(text)) && errno == EPIPE && !pending_before) {
        const timespec at_once{0, 0};
        sigtimedwait(&pipe_only, nullptr, &at_once);
    }
    errno = saved_errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}
