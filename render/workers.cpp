// The drawing's worker threads: their number and the pool that runs them.
#include "workers.h"

#include <sched.h>

#include <algorithm>

namespace {

constexpr int workers_unset = -1;
std::atomic<int> chosen_workers{workers_unset};  // set_drawing_workers; -1: the default

// Processors this process may run on (as taskset or a container leaves them).
int usable_cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return int(std::thread::hardware_concurrency());
}

}  // namespace

int default_workers()
{
    const int cores = usable_cores();
    return cores <= 1 ? 0 : std::min(cores, max_workers);
}

void set_drawing_workers(int count)
{
    chosen_workers.store(count < 0 ? workers_unset : std::min(count, max_workers));
}

int drawing_workers()
{
    const int chosen = chosen_workers.load();
    return chosen == workers_unset ? default_workers() : chosen;
}

namespace {

struct Started {
    std::shared_ptr<void> owner;
    void (*job)(void* context);
    void* context;
    std::fenv_t environment;
};

void run_started(Started s, int left)  // left: threads still to start after this one
{
    if (left > 0) std::thread(run_started, s, left - 1).detach();
    std::fesetenv(&s.environment);
    s.job(s.context);
}

}  // namespace

void start_workers(int count, const std::shared_ptr<void>& owner, void (*job)(void* context),
                   void* context)
{
    if (count <= 0) return;
    Started s{owner, job, context, {}};
    std::fegetenv(&s.environment);
    std::thread(run_started, std::move(s), count - 1).detach();
}

WorkerPool::WorkerPool(int count)
    : count_(std::max(count, 0)), threads_(std::size_t(count_)), serving_(count_)
{
    if (count_ > 0) threads_[0] = std::thread(&WorkerPool::serve, this, 0);
}

// Rather than joined, the threads are let go once none of them looks at the pool any more:
// the caller need not wait for them to end.
WorkerPool::~WorkerPool()
{
    wait();
    stopping_ = true;
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    while (serving_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    for (std::thread& t : threads_) t.detach();
}

void WorkerPool::start(Job job, void* context)
{
    job_ = job;
    context_ = context;
    std::fegetenv(&environment_);
    busy_.store(size(), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
}

void WorkerPool::wait()
{
    for (int busy; (busy = busy_.load(std::memory_order_acquire)) != 0;) busy_.wait(busy);
}

void WorkerPool::serve(int worker)
{
    if (worker + 1 < count_)
        threads_[std::size_t(worker) + 1] = std::thread(&WorkerPool::serve, this, worker + 1);
    unsigned seen = 0;  // jobs this worker has taken
    for (;;) {
        unsigned now;
        while ((now = generation_.load(std::memory_order_acquire)) == seen) generation_.wait(seen);
        seen = now;
        if (stopping_) break;
        std::fesetenv(&environment_);
        job_(context_, worker);
        if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) busy_.notify_all();
    }
    serving_.fetch_sub(1, std::memory_order_release);  // the last look at the pool
}

namespace {

struct Blocks {
    void (*fill)(void* context, int block);
    void* context;
    int count;
    std::atomic<int> next{0};  // the first block nobody has taken
};

void fill_blocks(void* context, int)
{
    Blocks& b = *static_cast<Blocks*>(context);
    for (int k; (k = b.next.fetch_add(1, std::memory_order_relaxed)) < b.count;)
        b.fill(b.context, k);
}

}  // namespace

void WorkerPool::for_each_block(int blocks, void (*fill)(void* context, int block), void* context)
{
    Blocks b{fill, context, blocks};
    if (size() > 0) start(fill_blocks, &b);
    fill_blocks(&b, 0);
    wait();
}
