// The drawing's threads: started on first use, kept for the life of the process, serving
// the tasks posted to them, asleep when there are none.
#include "pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include "platform/cores.h"
#include "platform/threads.h"
#include "workers.h"

namespace {

constexpr int polls_before_waiting = 4096;   // a poster's for its last helpers, then it sleeps
constexpr int polls_before_sleeping = 4096;  // an idle thread's for the next task: tens of us

// The pool is made once and never destroyed: its threads sleep in it until the process
// ends, and a child of a fork, where they do not exist, leaves its copy alone.
struct Pool {
    std::mutex lock;
    std::condition_variable posted;  // idle threads wait on it
    std::condition_variable left;    // posters wait on it for their last helpers
    PoolTask* first = nullptr;       // tasks listed, in the order posted
    PoolTask* last = nullptr;
    std::atomic<unsigned> posts{0};  // moves with every task posted, for threads not asleep
    int promised = 0;                // threads started or being started
    int running = 0;                 // threads serving
    int idle = 0;                    // threads waiting for a task
    int posters_waiting = 0;         // posters waiting on `left`
    bool refused = false;            // the system refused a thread: no more are tried
    bool pinned = false;             // each thread on a processor of its own
    unsigned placement = 0;          // moves whenever `pinned` changes
    std::vector<int> allowed;        // the processors the process may use
    std::vector<int> own;            // a pool thread's each, in order: allowed, but the maker's
    Pool* forked_from = nullptr;     // in a fork's child: the parent's pool, kept reachable

    Pool() : allowed(allowed_cpus())
    {
        const int maker = current_cpu();
        for (const int cpu : allowed)
            if (cpu != maker) own.push_back(cpu);
    }

    void append(PoolTask& t)
    {
        t.next = nullptr;
        t.listed = true;
        (last ? last->next : first) = &t;
        last = &t;
    }

    void unlist(PoolTask& t)
    {
        PoolTask* before = nullptr;
        for (PoolTask* at = first; at != &t; at = at->next) before = at;
        (before ? before->next : first) = t.next;
        if (last == &t) last = before;
        t.listed = false;
    }

    PoolTask* join_first(int index)  // the first listed that thread `index` has not joined
    {
        const unsigned bit = 1U << index;
        PoolTask* t = first;
        while (t && (t->joiners & bit)) t = t->next;
        if (!t) return nullptr;
        t->joiners |= bit;
        ++t->joined;
        t->helping.fetch_add(1, std::memory_order_relaxed);
        if (t->joined == t->wanted) unlist(*t);
        return t;
    }

    // True when the caller is to release the task, once it has let go of the lock. The
    // task is not touched after helping falls, since its poster may then destroy it.
    bool leave(PoolTask& t)
    {
        const bool last_out = t.helping.load(std::memory_order_relaxed) == 1;
        const bool owned = t.release != nullptr;
        const bool closed = !t.listed;
        t.helping.fetch_sub(1, std::memory_order_release);
        if (last_out && !owned && posters_waiting > 0) left.notify_all();
        return last_out && owned && closed;
    }
};

std::atomic<Pool*> current_pool{nullptr};
Pool* forked_pools = nullptr;  // pools of parent processes, left as they were at the fork

// In a fork's child the pool's threads are gone and its lock may be held for ever: the
// child starts a pool of its own, should it draw.
void forget_pool_in_child()
{
    Pool* p = current_pool.load(std::memory_order_relaxed);
    if (!p) return;
    p->forked_from = forked_pools;
    forked_pools = p;
    current_pool.store(nullptr, std::memory_order_relaxed);
}

Pool* the_pool()  // nullptr: no memory for it
{
    Pool* p = current_pool.load(std::memory_order_acquire);
    if (p) return p;
    static const bool forks_watched = (after_fork_in_child(forget_pool_in_child), true);
    (void)forks_watched;
    Pool* made = nullptr;
    try {
        made = new Pool;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (current_pool.compare_exchange_strong(p, made, std::memory_order_acq_rel)) return made;
    delete made;  // another thread made it first
    return p;
}

// A thread's life: tasks joined in posting order, in each one's environment; between
// them, asleep. `placed`: the placement it started with.
void serve(Pool& p, int index, unsigned placed)
{
    std::unique_lock<std::mutex> held(p.lock);
    ++p.running;
    for (;;) {
        if (placed != p.placement) {
            placed = p.placement;
            run_this_thread_on(p.pinned ? std::vector<int>{p.own[std::size_t(index)]} : p.allowed);
        }
        PoolTask* t = p.join_first(index);
        if (!t) {
            // A task often follows another at once (a turn's steps): a short watch, then sleep.
            const unsigned seen = p.posts.load(std::memory_order_relaxed);
            held.unlock();
            for (int polls = 0; polls < polls_before_sleeping; ++polls) {
                if (p.posts.load(std::memory_order_relaxed) != seen) break;
                spin_pause();
            }
            held.lock();
            if (p.posts.load(std::memory_order_relaxed) != seen) continue;
            ++p.idle;
            p.posted.wait(held);
            --p.idle;
            continue;
        }
        held.unlock();
        std::fesetenv(&t->environment);
        t->work(*t);
        held.lock();
        if (p.leave(*t)) {
            held.unlock();
            t->release(*t);
            held.lock();
        }
    }
}

struct Starting {
    Pool* pool;
    int index;        // the first thread's
    int count;        // threads to start, this one included
    unsigned placed;  // the placement it starts with; another: it is placed as it starts
};

void start_threads(Pool& p, int index, int count);

void pool_thread(void* starting)
{
    const Starting s = *static_cast<Starting*>(starting);
    delete static_cast<Starting*>(starting);
    if (s.count > 1) start_threads(*s.pool, s.index + 1, s.count - 1);  // the next, at once
    serve(*s.pool, s.index, s.placed);
}

// The system refused a thread: `missing` promised threads will never come. Tasks the pool
// releases are joined by no more threads than there are.
void refuse(Pool& p, int missing)
{
    std::vector<PoolTask*> done;
    {
        const std::lock_guard<std::mutex> held(p.lock);
        p.refused = true;
        p.promised -= missing;
        for (PoolTask* t = p.first; t;) {
            PoolTask* const next = t->next;
            if (t->release && t->wanted > std::max(t->joined, p.promised)) {
                t->wanted = std::max(t->joined, p.promised);
                if (t->joined == t->wanted) {
                    p.unlist(*t);
                    if (t->helping.load(std::memory_order_relaxed) == 0) done.push_back(t);
                }
            }
            t = next;
        }
    }
    for (PoolTask* t : done) t->release(*t);
}

// Each thread starts the next before it serves, so that the one who asked goes on at once.
// Each starts on a processor beside its maker's (a new thread left on the processor of its
// maker may wait there for milliseconds while the maker runs): its own where the pool pins
// them, else one in turn, from which it lets itself go to all the process may use.
void start_threads(Pool& p, int index, int count)
{
    int cpu = -1;  // where the system likes
    unsigned placed = 0;
    {
        const std::lock_guard<std::mutex> held(p.lock);
        placed = p.placement;
        if (!p.own.empty()) cpu = p.own[std::size_t(index) % p.own.size()];
        if (!p.pinned) --placed;  // let go as it starts
    }
    auto* s = new (std::nothrow) Starting{&p, index, count, placed};
    if (s && start_thread(pool_thread, s, cpu)) return;
    delete s;
    refuse(p, count);
}

}  // namespace

int pool_threads(int wanted)
{
    Pool* const p = the_pool();
    if (!p) return 0;
    wanted = std::min(wanted, max_workers);
    int from = 0;
    {
        const std::lock_guard<std::mutex> held(p->lock);
        if (p->refused || p->promised >= wanted) return p->promised;
        from = p->promised;
        p->promised = wanted;
        // Pinned where every thread, this one too, has a processor of its own.
        const bool pinned = std::size_t(wanted) + 1 <= p->allowed.size();
        if (pinned != p->pinned) {
            p->pinned = pinned;
            ++p->placement;
        }
    }
    start_threads(*p, from, wanted - from);
    const std::lock_guard<std::mutex> held(p->lock);
    return p->promised;
}

void post(PoolTask& task)
{
    Pool& p = *current_pool.load(std::memory_order_acquire);  // made by pool_threads
    int wake = 0;
    {
        const std::lock_guard<std::mutex> held(p.lock);
        p.append(task);
        p.posts.fetch_add(1, std::memory_order_relaxed);
        wake = std::min(task.wanted, p.idle);
    }
    for (int i = 0; i < wake; ++i) p.posted.notify_one();
}

void withdraw(PoolTask& task)
{
    Pool& p = *current_pool.load(std::memory_order_acquire);
    {
        const std::lock_guard<std::mutex> held(p.lock);
        if (task.listed) p.unlist(task);
    }
    for (int polls = 0; polls < polls_before_waiting; ++polls) {
        if (task.helping.load(std::memory_order_acquire) == 0) return;
        spin_pause();
    }
    std::unique_lock<std::mutex> held(p.lock);
    ++p.posters_waiting;
    p.left.wait(held, [&] { return task.helping.load(std::memory_order_acquire) == 0; });
    --p.posters_waiting;
}

int running_pool_threads()
{
    Pool* const p = current_pool.load(std::memory_order_acquire);
    if (!p) return 0;
    const std::lock_guard<std::mutex> held(p->lock);
    return p->running;
}
