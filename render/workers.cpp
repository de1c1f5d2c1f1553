// The drawing's worker threads: their number, and starting them.
#include "workers.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cores.h"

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

namespace {

// Blocks handed out one at a time; shared with workers that may start after the last.
struct Blocks {
    void (*fill)(void* context, int block);
    void* context;
    int count;
    std::atomic<int> next{0};    // the first block nobody has taken
    std::atomic<int> filled{0};  // blocks done
};

void fill_blocks(void* shared)
{
    Blocks& b = *static_cast<Blocks*>(shared);
    for (int k; (k = b.next.fetch_add(1, std::memory_order_relaxed)) < b.count;) {
        b.fill(b.context, k);
        if (b.filled.fetch_add(1, std::memory_order_acq_rel) + 1 == b.count) b.filled.notify_all();
    }
}

}  // namespace

void for_each_block(int workers, int blocks, void (*fill)(void* context, int block), void* context)
{
    const auto b = std::make_shared<Blocks>();
    b->fill = fill;
    b->context = context;
    b->count = blocks;
    start_workers(std::min(workers, blocks - 1), b, fill_blocks, b.get());
    fill_blocks(b.get());
    for (int filled; (filled = b->filled.load(std::memory_order_acquire)) < blocks;)
        b->filled.wait(filled);
}

namespace {

// Blocks filled with the traps held, each remembering whether it raised a trapped flag.
struct HeldFills {
    void (*fill)(void* context, int block);
    void* context;
    int trapped;                        // the flags that trap on the calling thread
    std::vector<std::uint8_t> faulted;  // one a block
};

}  // namespace

// Until the pool keeps its threads: every block filled first, then each consumed in order;
// a block that faulted is filled again here, with the traps armed, before it is consumed.
void for_each_block_in_order(int workers, int blocks, void (*fill)(void* context, int block),
                             void (*consume)(void* context, int block), void* context)
{
    if (blocks <= 0) return;
    HeldFills held{fill, context, fegetexcept() & (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW),
                   std::vector<std::uint8_t>(std::size_t(blocks), 0)};
    const auto fill_held = [](void* shared, int b) {
        HeldFills& h = *static_cast<HeldFills*>(shared);
        std::fenv_t before;
        std::feholdexcept(&before);
        h.fill(h.context, b);
        h.faulted[std::size_t(b)] = std::uint8_t(std::fetestexcept(h.trapped) != 0);
        std::fesetenv(&before);
    };
    for_each_block(workers, blocks, fill_held, &held);
    for (int b = 0; b < blocks; ++b) {
        if (held.faulted[std::size_t(b)]) fill(context, b);
        consume(context, b);
    }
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
