// The one hook through which every way out puts the text screen back.
#include "restore.h"

#include <signal.h>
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
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(fd, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= std::size_t(n);
    }
}
