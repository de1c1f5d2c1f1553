// The signals that end the program: each puts the text screen back, then ends it as itself.
#pragma once

#include <signal.h>

// From the first take to the matching release, every signal whose default action ends
// the program, and that nobody ignores or handles already, runs the restore hook and then
// ends the program by that same signal: the shell sees the true cause, and a core is
// dumped where one is allowed. Takes nest; the handlers are async-signal-safe.
void take_ending_signals();
void release_ending_signals();  // the actions from before the first take come back

// Adds to `set` the ending signals that arrive from outside (kill, a timer, the terminal),
// for masks that keep one handler from interrupting another; the faults (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGTRAP, SIGSYS) are left out, since blocking them is no way to wait.
void add_outside_ending_signals(sigset_t& set);
