// Putting the text screen back from any way out, a signal handler among them.
#pragma once

using RestoreHook = void (*)();  // async-signal-safe; harmless when called twice

void set_restore_hook(RestoreHook hook);  // the open screen's way back; nullptr: nothing to undo
void restore_text_screen();               // async-signal-safe: runs the hook, if there is one

// Async-signal-safe: restores the text screen, then ends the program as `signal_number`
// with its default action would (end_as_default_action).
void end_as_signal(int signal_number);
