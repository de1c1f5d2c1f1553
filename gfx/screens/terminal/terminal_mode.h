// The terminal taken over for graphics: raw keys, the screen's own sequences, and every way back.
#pragma once

#include <signal.h>

#include <string>

// Saves the settings of `in_fd`, switches it to raw mode without echo (Ctrl-C, Ctrl-Z
// and Ctrl-\ still signal) and writes `enter` to `out_fd`. From then on every signal that
// ends the program puts the terminal back first (platform/ending_signals.h); SIGTSTP
// puts it back and stops, unless a SIGCONT came meanwhile; SIGCONT takes it over again and
// asks for a redraw (both are blocked in this thread and in the threads it starts, and taken
// by a thread of their own: stop_watch.h); SIGWINCH asks for a redraw too. `leave` is what
// undoes `enter`. False, with the reason, when `in_fd` is no terminal or its settings cannot
// be changed; nothing is changed then.
bool take_terminal(int in_fd, int out_fd, const std::string& enter, const std::string& leave,
                   std::string& why);
void release_terminal();  // settings and screen as before, signal actions too; idempotent
// Async-signal-safe: settings and screen as before take_terminal, for a way out that
// cannot wait for release_terminal; harmless when called twice, or with nothing taken.
void put_terminal_back();

// While the terminal is held: writes `enter` now and after every return from a stop, and
// `leave` on every way back, before what take_terminal was given. False when too long.
bool add_terminal_sequences(const std::string& enter, const std::string& leave);

bool redraw_requested();  // true once after a resize or a return from being stopped

// While one lives, SIGINT, SIGTERM, SIGHUP, SIGQUIT and the three above wait in this
// thread and in every thread started meanwhile, for good in those: a library's worker
// threads then never take one, and a wait for a key is always woken. They are handled
// once the guard ends.
class HeldTerminalSignals {
public:
    HeldTerminalSignals();
    ~HeldTerminalSignals();
    HeldTerminalSignals(const HeldTerminalSignals&) = delete;
    HeldTerminalSignals& operator=(const HeldTerminalSignals&) = delete;

private:
    sigset_t before_;
};
