// Threads of the program's own: started detached, deaf to signals from outside, and a
// hook for the child of a fork, where they do not exist.
#include "threads.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <initializer_list>
#include <new>

bool start_thread(void (*body)(void* argument), void* argument, int cpu)
{
    struct Start {
        void (*body)(void*);
        void* argument;
    };
    const auto run = [](void* start) -> void* {
        const Start s = *static_cast<Start*>(start);
        delete static_cast<Start*>(start);
        s.body(s.argument);
        return nullptr;
    };
    // Every thread allocates from the first thread's arena: an arena of its own would take
    // up to 128 MB of address space a thread (glibc reserves it at the thread's first
    // allocation or free), which a limit on the address space then lacks for the picture.
    static const bool one_arena = mallopt(M_ARENA_MAX, 1) == 1;
    (void)one_arena;
    auto* start = new (std::nothrow) Start{body, argument};
    if (!start) return false;

    // The new thread inherits the mask it is started with.
    sigset_t deaf, before;
    sigfillset(&deaf);
    for (const int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&deaf, fault);
    pthread_sigmask(SIG_BLOCK, &deaf, &before);
    // A processor the system does not have fails the start: the thread then starts where the
    // system likes.
    bool started = false;
    for (const bool held : {cpu >= 0 && cpu < CPU_SETSIZE, false}) {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) break;
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        if (held) {
            cpu_set_t on;
            CPU_ZERO(&on);
            CPU_SET(cpu, &on);
            pthread_attr_setaffinity_np(&attributes, sizeof on, &on);
        }
        pthread_t thread;
        started = pthread_create(&thread, &attributes, run, start) == 0;
        pthread_attr_destroy(&attributes);
        if (started || !held) break;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!started) delete start;
    return started;
}

void after_fork_in_child(void (*hook)())
{
    pthread_atfork(nullptr, nullptr, hook);
}
