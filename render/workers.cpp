// The drawing's workers: how many it uses, and blocks of work shared with them.
#include "workers.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "platform/cores.h"
#include "pool.h"

namespace {

constexpr int workers_unset = -1;
std::atomic<int> chosen_workers{workers_unset};  // set_drawing_workers; -1: the default

}  // namespace

// The calling thread draws too, and locates pieces while it would otherwise wait.
int default_workers()
{
    return std::clamp(usable_cores() - 1, 0, max_workers);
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

int workers_beside(int workers)
{
    return std::clamp(std::min(workers, usable_cores() - 1), 0, max_workers);
}

void start_drawing_workers()
{
    const int count = drawing_workers();
    if (count > 0) pool_threads(count);
}

int workers_setting(const char* text)
{
    if (!text || !*text) return -1;
    constexpr int decimal = 10;
    long count = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return -1;
        count = count * decimal + (*c - '0');
        if (count > max_workers) count = max_workers;  // no more than that is ever used
    }
    return int(count);
}

int running_workers()
{
    return running_pool_threads();
}

namespace {

// A job each worker runs once; the pool releases it after the last.
struct StartedJob : PoolTask {
    std::shared_ptr<void> owner;
    void (*job)(void* context) = nullptr;
    void* context = nullptr;
};

}  // namespace

void start_workers(int count, const std::shared_ptr<void>& owner, void (*job)(void* context),
                   void* context)
{
    if (count <= 0) return;
    count = std::min(count, pool_threads(count));
    if (count <= 0) return;
    auto* started = new (std::nothrow) StartedJob;
    if (!started) return;  // no workers, as when none can be started
    started->owner = owner;
    started->job = job;
    started->context = context;
    started->wanted = count;
    started->work = [](PoolTask& t) {
        const StartedJob& s = static_cast<StartedJob&>(t);
        s.job(s.context);
    };
    started->release = [](PoolTask& t) { delete static_cast<StartedJob*>(&t); };
    std::fegetenv(&started->environment);
    post(*started);
}

namespace {

// Blocks handed out in order, each to the first thread that asks.
struct Blocks : PoolTask {
    void (*fill)(void* context, int block) = nullptr;
    void* context = nullptr;
    std::int64_t count = 0;                         // 64 bits: claims overshoot the count
    alignas(64) std::atomic<std::int64_t> next{0};  // the first block nobody has taken
};

// From post to the end of the scope, also when a fill or a consume throws: then the
// blocks left are handed to nobody, and the scope ends once no worker is in the task.
class Posted {
public:
    explicit Posted(Blocks& t) : t_(t) { post(t); }
    ~Posted()
    {
        t_.next.store(t_.count, std::memory_order_relaxed);
        withdraw(t_);
    }
    Posted(const Posted&) = delete;
    Posted& operator=(const Posted&) = delete;

private:
    Blocks& t_;
};

// The workers' count for a task of `blocks` blocks: there is no use in more than one per
// block beside this thread's, nor in more than the pool has.
int helpers_for(int workers, int blocks)
{
    if (workers <= 0 || blocks <= 1) return 0;
    const int wanted = std::min(workers, blocks - 1);
    return std::min(wanted, pool_threads(wanted));
}

}  // namespace

void for_each_block(int workers, int blocks, void (*fill)(void* context, int block), void* context)
{
    const int helpers = helpers_for(workers, blocks);
    if (helpers == 0) {
        for (int b = 0; b < blocks; ++b) fill(context, b);
        return;
    }
    Blocks t;
    t.fill = fill;
    t.context = context;
    t.count = blocks;
    t.wanted = helpers;
    t.work = [](PoolTask& task) {
        Blocks& b = static_cast<Blocks&>(task);
        for (std::int64_t k; (k = b.next.fetch_add(1, std::memory_order_relaxed)) < b.count;)
            b.fill(b.context, int(k));
    };
    std::fegetenv(&t.environment);
    const Posted posted(t);
    t.work(t);
}

namespace {

constexpr int polls_before_sleeping = 2048;  // the drawing thread's for a block, then it sleeps
constexpr std::int64_t nobody = -1;

enum State : unsigned char { unfilled, filled, faulted };

// Blocks consumed in order: each one's state, and the block the drawing thread sleeps on.
struct OrderedBlocks : Blocks {
    int trapped = 0;          // the flags that count as faults: those the drawing thread traps
    std::int64_t window = 0;  // blocks in flight at most: b waits for b - window's consume
    std::unique_ptr<std::atomic<unsigned char>[]> state;  // one a block
    alignas(64) std::atomic<std::int64_t> sleeper{nobody};
    alignas(64) std::atomic<int> consumed{0};  // blocks consumed so far; past count: given up
    std::atomic<int> waiting_for_room{0};      // workers asleep on `consumed`
    std::atomic<bool> given_up{false};         // consuming stopped: no more fills

    // A worker's, before it fills block k: false when the consumer has given up.
    bool room_for(std::int64_t k)
    {
        for (int polls = 0;; ++polls) {
            const int done = consumed.load(std::memory_order_acquire);
            if (done > k - window) return !given_up.load(std::memory_order_relaxed);
            if (polls < polls_before_sleeping) {
                spin_pause();
                continue;
            }
            waiting_for_room.fetch_add(1, std::memory_order_seq_cst);
            if (consumed.load(std::memory_order_seq_cst) == done)
                consumed.wait(done, std::memory_order_acquire);
            waiting_for_room.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    void consumed_up_to(int blocks)  // the drawing thread's, after each consume
    {
        consumed.store(blocks, std::memory_order_seq_cst);
        if (waiting_for_room.load(std::memory_order_seq_cst) > 0) consumed.notify_all();
    }

    void give_up()  // no block is consumed from now on: workers waiting for room go on
    {
        given_up.store(true, std::memory_order_relaxed);
        consumed_up_to(std::numeric_limits<int>::max());
    }

    // After a fill by a worker, or by the drawing thread ahead of its turn: traps held, so
    // a fault is only marked.
    void mark(std::int64_t block, bool fault)
    {
        state[block].store(fault ? faulted : filled, std::memory_order_seq_cst);
        if (sleeper.load(std::memory_order_seq_cst) == block) state[block].notify_all();
    }

    void fill_held(std::int64_t block)  // in a held environment
    {
        std::feclearexcept(FE_ALL_EXCEPT);
        fill(context, int(block));
        mark(block, trapped != 0 && std::fetestexcept(trapped) != 0);
    }

    void sleep_on(std::int64_t block)
    {
        sleeper.store(block, std::memory_order_seq_cst);
        if (state[block].load(std::memory_order_seq_cst) == unfilled)
            state[block].wait(unfilled, std::memory_order_acquire);
        sleeper.store(nobody, std::memory_order_relaxed);
    }

    // Until block b is filled here or elsewhere: b itself when nobody has taken it, with
    // this thread's traps; while a worker has it, the next blocks nobody has taken, with
    // traps held; failing those, a wait.
    void fill_or_wait(std::int64_t b)
    {
        for (int polls = 0;;) {
            const unsigned char s = state[b].load(std::memory_order_acquire);
            if (s == filled) return;
            if (s == faulted) {
                fill(context, int(b));  // here, where the fault traps
                return;
            }
            std::int64_t k = next.load(std::memory_order_relaxed);
            const std::int64_t room = std::min(count, b + window);  // b is the next consumed
            if (k < room && next.compare_exchange_weak(k, k + 1, std::memory_order_relaxed)) {
                if (k == b) {
                    fill(context, int(b));
                    return;
                }
                std::fenv_t own;
                std::feholdexcept(&own);
                fill_held(k);
                std::fesetenv(&own);
                polls = 0;
                continue;
            }
            if (k < room) continue;  // lost the block to a worker: the next
            if (++polls < polls_before_sleeping) {
                spin_pause();
            } else {
                sleep_on(b);
                polls = 0;
            }
        }
    }
};

}  // namespace

void for_each_block_in_order(int workers, int blocks, void (*fill)(void* context, int block),
                             void (*consume)(void* context, int block), void* context)
{
    for_each_block_in_order(workers, blocks, blocks, fill, consume, context);
}

void for_each_block_in_order(int workers, int blocks, int window,
                             void (*fill)(void* context, int block),
                             void (*consume)(void* context, int block), void* context)
{
    // A worker more would hold back the consuming of every block.
    const int helpers = helpers_for(workers_beside(workers), std::min(blocks, window));
    std::unique_ptr<std::atomic<unsigned char>[]> state;
    if (helpers > 0) state.reset(new (std::nothrow) std::atomic<unsigned char>[blocks]());
    if (!state) {
        for (int b = 0; b < blocks; ++b) {
            fill(context, b);
            consume(context, b);
        }
        return;
    }
    OrderedBlocks t;
    t.fill = fill;
    t.context = context;
    t.count = blocks;
    t.wanted = helpers;
    t.trapped = fegetexcept() & FE_ALL_EXCEPT;
    t.window = window;
    t.state = std::move(state);
    t.work = [](PoolTask& task) {
        OrderedBlocks& b = static_cast<OrderedBlocks&>(task);
        std::fenv_t unused;
        std::feholdexcept(&unused);  // the task's environment, traps held
        for (std::int64_t k; (k = b.next.fetch_add(1, std::memory_order_relaxed)) < b.count;)
            if (b.room_for(k)) b.fill_held(k);
    };
    std::fegetenv(&t.environment);
    const Posted posted(t);
    // Ends before posted: also when a consume throws, no worker waits for room for ever.
    struct GiveUp {
        OrderedBlocks& t;
        ~GiveUp() { t.give_up(); }
    } const at_the_end{t};
    for (int b = 0; b < blocks; ++b) {
        t.fill_or_wait(b);
        consume(context, b);
        t.consumed_up_to(b + 1);
    }
}
