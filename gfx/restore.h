// Putting the text screen back from any way out, a signal handler among them.
#pragma once

using RestoreHook = void (*)();  // async-signal-safe; harmless when called twice

void set_restore_hook(RestoreHook hook);  // the open screen's way back; nullptr: nothing to undo
void restore_text_screen();               // async-signal-safe: runs the hook, if there is one

// Async-signal-safe: restores the text screen, then ends the program as `signal_number`
// with its default action would (terminate, dump core). Returns only for a signal whose
// default action is to stop or to do nothing.
void end_as_signal(int signal_number);

// Async-signal-safe: write(2) until done or failed. A closed pipe gives no SIGPIPE: the
// failure lines of the layer and its ways out keep the status they promise.
void write_text(int fd, const char* text);
