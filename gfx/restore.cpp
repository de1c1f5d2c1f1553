// The one hook through which every way out puts the text screen back.
#include "restore.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {
std::atomic<RestoreHook> hook{nullptr};
static_assert(std::atomic<RestoreHook>::is_always_lock_free, "read from signal handlers");
}  // namespace

void set_restore_hook(RestoreHook h)
{
    hook.store(h);
}

void restore_text_screen()
{
    if (const RestoreHook h = hook.load()) h();
}

void end_as_signal(int signal_number)
{
    restore_text_screen();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);  // delivered at once now that it is unblocked
}

void write_text(int fd, const char* text)
{
    // A reader that has gone away must not end the program here, whatever it promised to
    // end with: SIGPIPE is held for the write, and one the write raised is taken back.
    sigset_t pipe_only{};
    sigset_t before{};
    sigset_t pending{};
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
    const bool pending_before = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    const int saved_errno = errno;
    bool broken_pipe = false;
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t n = write(fd, text, left);
        if (n < 0 && errno == EINTR) continue;
        broken_pipe = n < 0 && errno == EPIPE;
        if (n <= 0) break;
        text += n;
        left -= std::size_t(n);
    }
    if (broken_pipe && !pending_before) {
        const timespec at_once{0, 0};
        sigtimedwait(&pipe_only, nullptr, &at_once);
    }
    errno = saved_errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}
