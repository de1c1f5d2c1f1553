// Raw mode, the alternate screen and the signal handlers that put the terminal back.
#include "terminal_mode.h"

#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/ending_signals.h"
#include "platform/write_all.h"
#include "stop_watch.h"

namespace {

constexpr std::size_t max_sequence = 256;  // bytes of `enter` or `leave` kept for handlers

// Everything a handler needs, prepared before any handler can run.
struct Saved {
    int in_fd = -1;
    int out_fd = -1;
    termios original{};
    termios raw{};
    char enter[max_sequence] = {};
    char leave[max_sequence] = {};
};
Saved saved;

std::atomic<bool> held{false};     // between take_terminal and release_terminal
std::atomic<bool> applied{false};  // raw mode and `enter` in force right now
std::atomic<bool> redraw{false};
std::mutex sequences_in_use;  // by the thread that watches for stops, or being changed
static_assert(std::atomic<bool>::is_always_lock_free, "used by signal handlers");

// The terminal's own: SIGTSTP and SIGCONT are watched for (stop_watch.h), SIGWINCH handled;
// the signals that end the program are taken as well (ending_signals.h).
constexpr int handled_signals[] = {SIGWINCH};
constexpr int handled_count = sizeof handled_signals / sizeof handled_signals[0];
struct sigaction previous[handled_count];
// Held in the threads libraries start, so that the waiting main thread takes them.
constexpr int held_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

// Blocks the handled signals and those that end the program, until the guard ends.
class BlockedHandledSignals {
public:
    BlockedHandledSignals()
    {
        sigset_t all{};
        sigemptyset(&all);
        for (int s : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&all, s);
        add_outside_ending_signals(all);
        sigprocmask(SIG_BLOCK, &all, &before_);
    }
    ~BlockedHandledSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    BlockedHandledSignals(const BlockedHandledSignals&) = delete;
    BlockedHandledSignals& operator=(const BlockedHandledSignals&) = delete;

private:
    sigset_t before_;
};

}  // namespace

// SIGTTOU is held meanwhile: the shell may have taken the terminal back already (it saw a
// wrapper such as `sh -c` stop before this program), and must not stop the restore half-way.
void put_terminal_back()
{
    if (!applied.exchange(false)) return;
    const int saved_errno = errno;
    sigset_t ttou{};
    sigset_t before{};
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &before);
    write_text(saved.out_fd, saved.leave);
    tcsetattr(saved.in_fd, TCSANOW, &saved.original);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = saved_errno;
}

namespace {

// Async-signal-safe: raw mode and the graphics screen again. `enter` is written even when
// this program never got to put the terminal back: the shell may have written on the
// screen and set the terminal its own way while the program was, or seemed to be, stopped.
void take_over()
{
    const int saved_errno = errno;
    tcsetattr(saved.in_fd, TCSANOW, &saved.raw);
    applied.store(true);
    write_text(saved.out_fd, saved.enter);
    errno = saved_errno;
}

// In the thread that watches for stops: the terminal put back before a stop, and taken over
// after it (also when the stop was refused, as for an orphaned job, or called off by a
// SIGCONT) and after any other SIGCONT; the waiting thread is then woken to redraw, as by a
// resize (a SIGCONT sent here would throw away a Ctrl-Z typed at once).
void before_stop()
{
    const std::lock_guard<std::mutex> lock(sequences_in_use);
    put_terminal_back();
}

void after_stop()
{
    const std::lock_guard<std::mutex> lock(sequences_in_use);
    if (!held.load()) return;
    take_over();
    redraw.store(true);
    kill(getpid(), SIGWINCH);
}

void on_resize(int)
{
    redraw.store(true);
}

void install(int signal_number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int s : handled_signals) sigaddset(&action.sa_mask, s);  // no handler interrupts another
    add_outside_ending_signals(action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a key wait wakes up to redraw
    sigaction(signal_number, &action, nullptr);
}

bool copy_sequence(char (&to)[max_sequence], const std::string& from)
{
    if (from.size() >= max_sequence) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

}  // namespace

bool take_terminal(int in_fd, int out_fd, const std::string& enter, const std::string& leave,
                   std::string& why)
{
    release_terminal();
    termios original{};
    if (tcgetattr(in_fd, &original) != 0) {
        why = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return false;
    }
    if (!copy_sequence(saved.enter, enter) || !copy_sequence(saved.leave, leave)) {
        why = "terminal sequences too long";
        return false;
    }
    termios raw = original;
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);  // ISIG stays: keys still signal
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    saved.in_fd = in_fd;
    saved.out_fd = out_fd;
    saved.original = original;
    saved.raw = raw;

    if (!start_stop_watch(before_stop, after_stop, why)) return false;
    for (int i = 0; i < handled_count; ++i) sigaction(handled_signals[i], nullptr, &previous[i]);
    {
        const BlockedHandledSignals blocked;  // none arrives half-way through
        install(SIGWINCH, on_resize);
        take_ending_signals(put_terminal_back);
        held.store(true);
        if (tcsetattr(in_fd, TCSANOW, &raw) == 0) {
            applied.store(true);
            write_text(out_fd, saved.enter);
            redraw.store(false);
            return true;
        }
        why = std::string("cannot change the terminal settings: ") + std::strerror(errno);
        held.store(false);
        release_ending_signals();
        for (int i = 0; i < handled_count; ++i)
            sigaction(handled_signals[i], &previous[i], nullptr);
    }
    end_stop_watch();  // once the mask is as before the guard
    return false;
}

void release_terminal()
{
    if (!held.load()) return;
    {
        const BlockedHandledSignals blocked;
        put_terminal_back();
        held.store(false);
        release_ending_signals();
        for (int i = 0; i < handled_count; ++i)
            sigaction(handled_signals[i], &previous[i], nullptr);
    }
    end_stop_watch();  // a stop meanwhile finds nothing to put back or take over
}

bool add_terminal_sequences(const std::string& enter, const std::string& leave)
{
    if (!held.load()) return false;
    const std::string both_enter = saved.enter + enter;
    const std::string both_leave = leave + saved.leave;
    if (both_enter.size() >= max_sequence || both_leave.size() >= max_sequence) return false;
    sigset_t all{};
    sigset_t before{};
    sigemptyset(&all);
    for (int s : handled_signals) sigaddset(&all, s);
    sigprocmask(SIG_BLOCK, &all, &before);  // no handler sees a sequence half copied,
    const std::lock_guard<std::mutex> lock(sequences_in_use);  // nor the stops' thread
    copy_sequence(saved.enter, both_enter);
    copy_sequence(saved.leave, both_leave);
    if (applied.load()) write_text(saved.out_fd, enter.c_str());
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return true;
}

bool redraw_requested()
{
    return redraw.load(std::memory_order_relaxed) && redraw.exchange(false);  // cheap when not
}

HeldTerminalSignals::HeldTerminalSignals()
{
    sigset_t all{};
    sigemptyset(&all);
    for (int s : held_signals) sigaddset(&all, s);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
}

HeldTerminalSignals::~HeldTerminalSignals()
{
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}
