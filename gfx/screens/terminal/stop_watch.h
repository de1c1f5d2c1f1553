// Stops and continues under job control taken by a thread of its own, so that no SIGCONT is
// ever lost.
#pragma once

#include <string>

// From start to end: SIGTSTP and SIGCONT have their default actions and are blocked in the
// calling thread and in every thread started from it meanwhile. A thread of its own sees a
// SIGTSTP waiting, runs `before` (the terminal put back), then lets that very SIGTSTP in, so
// that the kernel stops the program unless a SIGCONT has thrown the SIGTSTP away since; then
// it runs `after` (the terminal taken over again), stopped or not. A SIGCONT that comes
// otherwise (after a SIGSTOP, say) runs `after` too; the SIGCONTs that a stop brought or
// called off are answered by the `after` that ends it. False, with the reason, when the
// thread cannot be started; nothing is changed then. One watch at a time.
bool start_stop_watch(void (*before)(), void (*after)(), std::string& why);
void end_stop_watch();  // the actions and the calling thread's mask as before; idempotent

// For tests that must put a SIGCONT at a chosen moment: `hook` runs in the watching thread
// between `before` and the stop; nullptr: none. The screen's shared object exports it.
using StopHook = void (*)();
extern "C" void gfx_set_terminal_stop_hook(StopHook hook);
