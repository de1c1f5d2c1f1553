// The signals that end the program: each undoes what the open screen changed, then ends it as
// itself.
#pragma once

#include <signal.h>

#include "restore.h"

// From take to release, every signal whose default action ends the program, and that
// nobody ignores or handles already, runs `undo` and then ends the program by that same
// signal: the shell sees the true cause, and a core is dumped where one is allowed.
// `undo` is async-signal-safe. Takes nest (a temporary file written while a screen holds
// the signals): each signal runs every `undo` in force, the newest first.
void take_ending_signals(RestoreHook undo);
// Ends the newest take; when it was the only one, the actions from before it come back.
void release_ending_signals();

// Adds to `set` the ending signals that arrive from outside (kill, a timer, the terminal),
// for masks that keep one handler from interrupting another; the faults (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGTRAP, SIGSYS) are left out, since blocking them is no way to wait.
void add_outside_ending_signals(sigset_t& set);
