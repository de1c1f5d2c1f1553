// Ending the program as a signal's default action would, from inside that signal's handler.
#pragma once

// Async-signal-safe: ends the program as `signal_number` with its default action would
// (terminate, dump core). Returns only for a signal whose default action is to stop or to
// do nothing; the signal's action is then the default one.
void end_as_default_action(int signal_number);
