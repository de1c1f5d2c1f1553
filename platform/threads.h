// Threads of the program's own: started detached, deaf to signals from outside, and a
// hook for the child of a fork, where they do not exist.
#pragma once

// Starts body(argument) on a new detached thread; false when the system refuses one (too
// many threads, no memory for its stack). The thread blocks every signal but the faults of
// its own instructions (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT), so that
// signals from outside go to the threads that wait for them.
// With `cpu` 0 or more, the thread starts held to that processor (it may let itself go), or
// where the system likes when there is no such processor.
bool start_thread(void (*body)(void* argument), void* argument, int cpu = -1);

// `hook` runs in the child of every later fork, before fork returns there; it may only
// do what is safe in a child of a threaded process (no locks its parent's threads held).
void after_fork_in_child(void (*hook)());
