// Handlers for every signal whose default action ends the program.
#include "ending_signals.h"

#include <atomic>
#include <initializer_list>

#include "default_action.h"

namespace {

// Ending by default, sent from outside: the terminal's keys, kill, timers, limits.
constexpr int outside_signals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2,
                                   SIGPIPE,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                                   SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR};
// Ending by default, raised by the instruction that faulted (or sent as if it had).
constexpr int fault_signals[] = {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// The takes in force, oldest first: a screen's, then a temporary file's made while it is open.
constexpr int most_takes = 4;
std::atomic<RestoreHook> undo_hooks[most_takes];
std::atomic<int> takes{0};
static_assert(std::atomic<RestoreHook>::is_always_lock_free, "read from signal handlers");
bool installed[NSIG] = {};        // ours is the action now
struct sigaction previous[NSIG];  // the action before ours, where ours is installed

void on_ending_signal(int signal_number)
{
    for (int t = takes.load(); t-- > 0;)  // the newest first: the file, then the screen
        if (const RestoreHook undo = undo_hooks[t].load()) undo();
    end_as_default_action(signal_number);
}

void each_ending_signal(void (*visit)(int))
{
    for (const int s : outside_signals) visit(s);
    for (const int s : fault_signals) visit(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) visit(s);  // real-time ones end by default too
}

void install(int signal_number)
{
    if (installed[signal_number]) return;
    struct sigaction before {};
    if (sigaction(signal_number, nullptr, &before) != 0) return;
    if ((before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL) return;  // not ours
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    add_outside_ending_signals(action.sa_mask);  // and the terminal's own, below
    for (const int s : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&action.sa_mask, s);
    if (sigaction(signal_number, &action, nullptr) != 0) return;
    previous[signal_number] = before;
    installed[signal_number] = true;
}

void uninstall(int signal_number)
{
    if (!installed[signal_number]) return;
    sigaction(signal_number, &previous[signal_number], nullptr);
    installed[signal_number] = false;
}

}  // namespace

void add_outside_ending_signals(sigset_t& set)
{
    for (const int s : outside_signals) sigaddset(&set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
}

void take_ending_signals(RestoreHook undo)
{
    const int t = takes.load();
    if (t == most_takes) {
        undo_hooks[t - 1].store(undo);  // not reached: takes nest a few deep at most
    } else {
        undo_hooks[t].store(undo);  // in place before a handler can see it
        takes.store(t + 1);
    }
    each_ending_signal(install);
}

void release_ending_signals()
{
    const int t = takes.load();
    if (t == 0) return;
    takes.store(t - 1);
    undo_hooks[t - 1].store(nullptr);
    if (t == 1) each_ending_signal(uninstall);
}
