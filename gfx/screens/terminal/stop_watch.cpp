// Stops and continues under job control taken by a thread of its own, so that no SIGCONT is
// ever lost.
//
// A SIGTSTP handler cannot stop the program safely: the kernel has taken the signal by the
// time the handler runs, and the stop the handler raises again throws away any SIGCONT that
// came in between and has not yet been handled, in whichever thread (a stop signal discards
// a waiting SIGCONT). Under a wrapper such as `sh -c`, which stops at once, the shell sees
// the wrapper stop, and its fg sends SIGCONT while this program may still be putting the
// terminal back: the program then stays stopped for good. Here the SIGTSTP the terminal sent
// stays waiting, blocked, until the terminal is put back, and is then let in: a SIGCONT
// that came meanwhile has thrown it away (SIGCONT discards waiting stop signals), so there is
// nothing to lose. The SIGCONTs are read here too, so that one thread alone puts the terminal
// back and takes it over, in the order the signals came.
#include "stop_watch.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr int watched_signals[] = {SIGTSTP, SIGCONT};
constexpr int watched_count = sizeof watched_signals / sizeof watched_signals[0];

struct Watch {
    void (*before)() = nullptr;
    void (*after)() = nullptr;
    int stops = -1;      // signalfd: readable while a SIGTSTP waits; never read
    int continues = -1;  // signalfd: the SIGCONTs, read
    int end = -1;        // eventfd: readable once the watch is to end
    pthread_t thread{};
    bool running = false;
    struct sigaction previous_actions[watched_count] {};
    bool was_blocked[watched_count] = {};  // in the thread that started the watch
};
Watch watch;

std::atomic<StopHook> stop_hook{nullptr};

sigset_t only(int signal_number)
{
    sigset_t set{};
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    return set;
}

void read_continues()
{
    signalfd_siginfo info[watched_count * 4];
    while (read(watch.continues, info, sizeof info) > 0) {}
}

void* watch_stops(void*)
{
    // Every signal is left to the program's other threads but SIGTTOU and SIGTTIN, which
    // stop this program when `after` finds it in the background (and the faults).
    sigset_t mask{};
    sigfillset(&mask);
    for (const int s : {SIGTTOU, SIGTTIN, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS})
        sigdelset(&mask, s);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    const sigset_t stop = only(SIGTSTP);
    for (;;) {
        pollfd p[3] = {
            {watch.stops, POLLIN, 0}, {watch.continues, POLLIN, 0}, {watch.end, POLLIN, 0}};
        if (poll(p, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[2].revents != 0) break;
        if (p[0].revents != 0) {
            watch.before();
            if (const StopHook hook = stop_hook.load()) hook();
            pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);  // stops here, if the SIGTSTP waits
            pthread_sigmask(SIG_BLOCK, &stop, nullptr);
        } else if (p[1].revents == 0) {
            continue;
        }
        read_continues();  // all answered by this `after`
        watch.after();
    }
    return nullptr;
}

void close_descriptors()
{
    for (int* fd : {&watch.stops, &watch.continues, &watch.end}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

// The actions as before the watch; a signal waiting meanwhile acts once it is unblocked.
void restore_signals()
{
    for (int i = 0; i < watched_count; ++i) {
        sigaction(watched_signals[i], &watch.previous_actions[i], nullptr);
        const sigset_t one = only(watched_signals[i]);
        if (!watch.was_blocked[i]) pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    }
}

}  // namespace

bool start_stop_watch(void (*before)(), void (*after)(), std::string& why)
{
    end_stop_watch();
    watch.before = before;
    watch.after = after;
    const sigset_t stop = only(SIGTSTP);
    const sigset_t cont = only(SIGCONT);
    watch.stops = signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);
    watch.continues = signalfd(-1, &cont, SFD_CLOEXEC | SFD_NONBLOCK);
    watch.end = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (watch.stops < 0 || watch.continues < 0 || watch.end < 0) {
        why = std::string("cannot watch for stops: ") + std::strerror(errno);
        close_descriptors();
        return false;
    }
    sigset_t both{};
    sigset_t mask{};
    sigemptyset(&both);
    for (const int s : watched_signals) sigaddset(&both, s);
    pthread_sigmask(SIG_BLOCK, &both, &mask);
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    for (int i = 0; i < watched_count; ++i) {
        watch.was_blocked[i] = sigismember(&mask, watched_signals[i]) == 1;
        sigaction(watched_signals[i], &by_default, &watch.previous_actions[i]);
    }
    sigset_t all{};
    sigset_t before_start{};
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_start);  // none reaches the thread as it starts
    const int failed = pthread_create(&watch.thread, nullptr, watch_stops, nullptr);
    pthread_sigmask(SIG_SETMASK, &before_start, nullptr);
    if (failed != 0) {
        why =
            std::string("cannot start the thread that watches for stops: ") + std::strerror(failed);
        restore_signals();
        close_descriptors();
        return false;
    }
    watch.running = true;
    return true;
}

void end_stop_watch()
{
    if (!watch.running) return;
    const std::uint64_t one = 1;
    if (write(watch.end, &one, sizeof one) < 0) {
        // An eventfd far from its limit takes the write; nothing else can be done here.
    }
    pthread_join(watch.thread, nullptr);
    watch.running = false;
    close_descriptors();
    restore_signals();
}

extern "C" [[gnu::visibility("default")]] void gfx_set_terminal_stop_hook(StopHook hook)
{
    stop_hook.store(hook);
}
