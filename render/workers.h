// Worker threads: how many the drawing uses, and a pool that runs one job on all of them.
#pragma once

#include <atomic>
#include <cfenv>
#include <memory>
#include <thread>
#include <vector>

constexpr int max_workers = 8;  // more cores than this add nothing to a drawing

int default_workers();  // cores this process may run on, at most max_workers; 0 with one core

// The workers draw_surface uses from now on: 0 draws on the calling thread alone;
// counts above max_workers give max_workers; a negative count gives the default back.
void set_drawing_workers(int count);
int drawing_workers();  // the count set, or the default

// Starts `count` threads that each call job(context) once, in the floating-point environment
// of this thread, and then end by themselves: nobody waits for them, so each holds a copy of
// `owner`, which must keep alive whatever job uses, until job returns. This thread starts
// the first, each the next, so that the caller can go on at once.
void start_workers(int count, const std::shared_ptr<void>& owner, void (*job)(void* context),
                   void* context);

// Threads that live as long as the pool. Each job runs on every worker at once, in the
// floating-point environment of the thread that started it (traps included).
class WorkerPool {
public:
    using Job = void (*)(void* context, int worker);  // worker: 0 .. size() - 1

    // Starts `count` threads (0: none; jobs then run nowhere): this thread starts the first,
    // each the next, so that the caller can go on at once.
    explicit WorkerPool(int count);
    ~WorkerPool();  // waits for the job in hand, then lets the threads end
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int size() const { return count_; }

    void start(Job job, void* context);  // job(context, w) on every worker w; returns at once
    void wait();                         // until every worker has returned from the job

    // fill(context, b) once for every block b in 0 .. blocks - 1, on the workers and on the
    // calling thread, in no set order; returns when all are done.
    void for_each_block(int blocks, void (*fill)(void* context, int block), void* context);

private:
    void serve(int worker);

    int count_;
    std::vector<std::thread> threads_;     // threads_[w + 1] is started by worker w
    std::atomic<int> serving_{0};          // workers that may still look at the pool
    std::atomic<unsigned> generation_{0};  // counts jobs started; a change wakes the workers
    std::atomic<int> busy_{0};             // workers still in the current job
    bool stopping_ = false;                // set, then generation_ moved: the threads end
    Job job_ = nullptr;
    void* context_ = nullptr;
    std::fenv_t environment_{};  // the starting thread's, given to each worker for the job
};
