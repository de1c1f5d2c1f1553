// The drawing's threads: started on first use, kept for the life of the process, serving
// the tasks posted to them, asleep when there are none.
#pragma once

#include <atomic>
#include <cfenv>

// Work that pool threads join. Each thread that joins takes the task's floating-point
// environment and calls work(task), which returns once it finds no more to do there.
struct PoolTask {
    void (*work)(PoolTask& task) = nullptr;
    // nullptr: the poster withdraws the task and owns it; otherwise the pool calls it once
    // `wanted` threads have joined and the last has left (or no more threads can come).
    void (*release)(PoolTask& task) = nullptr;
    int wanted = 0;  // threads that may join it in all
    std::fenv_t environment{};

    // The pool's own, under its lock (helping is also read by the poster without it).
    int joined = 0;               // threads that have joined so far
    unsigned joiners = 0;         // which: bit i for pool thread i; none joins twice
    std::atomic<int> helping{0};  // threads in work() now
    bool listed = false;          // open to joins
    PoolTask* next = nullptr;     // the next task listed
};

// Makes sure `wanted` threads (at most max_workers) are started or starting; returns how
// many the pool has or will have: fewer where the system refused one (then no more are
// tried), 0 where it refused the first or the pool itself.
int pool_threads(int wanted);

void post(PoolTask& task);      // open to joins from now on; idle threads are woken for it
void withdraw(PoolTask& task);  // closed to joins; returns once no thread is in it

int running_pool_threads();  // threads started and serving so far

// A short wait of the processor's, between two looks at memory another thread writes.
inline void spin_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
