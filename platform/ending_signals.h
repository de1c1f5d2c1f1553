// The signals that end the program: each undoes what the open screen changed, then ends it as
// itself.
#pragma once

#include <signal.h>

#include "restore.h"

// From take to release, every signal whose default action ends the program, and that
// nobody ignores or handles already, runs `undo` and then ends the program by that same
// signal: the shell sees the true cause, and a core is dumped where one is allowed.
// `undo` is async-signal-safe. One take at a time; a second replaces the first's `undo`.
void take_ending_signals(RestoreHook undo);
void release_ending_signals();  // the actions from before the take come back

// Adds to `set` the ending signals that arrive from outside (kill, a timer, the terminal),
// for masks that keep one handler from interrupting another; the faults (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGTRAP, SIGSYS) are left out, since blocking them is no way to wait.
void add_outside_ending_signals(sigset_t& set);
