// The drawing's workers: blocks filled once each, in the starting thread's floating-point
// environment, consumed in order; one pool of threads kept for the process, deaf to signals
// from outside, on processors of their own, a pool of its own in a fork's child, and fewer
// workers where threads cannot be started; how many workers the drawing uses.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/cores.h"
#include "render/workers.h"
#include "support.h"

// Sanitizer builds, where some tests cannot run: EGG_SANITIZED, and EGG_THREAD_SANITIZED
// for ThreadSanitizer, which ends a child of a threaded process that starts threads.
#if defined(__SANITIZE_THREAD__)
#define EGG_THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define EGG_THREAD_SANITIZED 1
#endif
#endif
#if defined(EGG_THREAD_SANITIZED) || defined(__SANITIZE_ADDRESS__)
#define EGG_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EGG_SANITIZED 1
#endif
#endif

namespace {

struct Fill {
    std::vector<std::atomic<int>> filled;  // times each block was filled
    std::atomic<int> other_rounding{0};    // blocks filled in another rounding mode
    explicit Fill(int blocks) : filled(std::size_t(blocks)) {}
};

void fill_block(void* context, int block)
{
    Fill& f = *static_cast<Fill*>(context);
    f.filled[std::size_t(block)].fetch_add(1);
    if (std::fegetround() != FE_UPWARD) f.other_rounding.fetch_add(1);
}

volatile double some_work_seed = 0.5;  // volatile: the work is done, not worked out

// A block's worth of work, so that workers get a share of short jobs too.
double some_work(int block)
{
    double sum = 0.0;
    for (int i = 0; i < 200; ++i) sum += std::sin(some_work_seed * (block + i));
    return sum;
}

// Blocks filled and consumed: each consume sees how often its block had been filled, and
// the order of the consumes.
struct Ordered {
    Fill fill;
    std::vector<int> filled_when_consumed;
    std::vector<int> consumed;  // blocks in the order consumed
    std::vector<double> results;
    explicit Ordered(int blocks)
        : fill(blocks), filled_when_consumed(std::size_t(blocks)), results(std::size_t(blocks))
    {}
};

void fill_ordered(void* context, int block)
{
    Ordered& o = *static_cast<Ordered*>(context);
    o.results[std::size_t(block)] = some_work(block);
    fill_block(&o.fill, block);
}

void consume_ordered(void* context, int block)
{
    Ordered& o = *static_cast<Ordered*>(context);
    o.consumed.push_back(block);
    o.filled_when_consumed[std::size_t(block)] = o.fill.filled[std::size_t(block)].load();
}

// The first block whose count is not `expected`, as a message; empty when all are.
std::string first_wrong(const char* what, const std::vector<int>& got, int expected)
{
    for (std::size_t b = 0; b < got.size(); ++b) {
        if (got[b] != expected) {
            std::ostringstream s;
            s << what << " of block " << b << ": expected " << expected << ", got " << got[b];
            return s.str();
        }
    }
    return "";
}

std::vector<int> counts(const std::vector<std::atomic<int>>& c)
{
    std::vector<int> v;
    v.reserve(c.size());
    for (const auto& n : c) v.push_back(n.load());
    return v;
}

int thread_id()
{
    return int(gettid());
}

// Waits in a fill until `expected` threads have arrived, so that that many distinct threads
// are known to share a task; gives up after a long while (a pool short of threads), marked.
struct Meeting {
    int expected;
    std::atomic<int> arrived{0};
    std::atomic<bool> gave_up{false};
    std::mutex lock;
    std::set<int> threads;               // who came
    std::vector<std::string> placement;  // each one's processors, in the fill
    explicit Meeting(int n) : expected(n) {}
};

std::string own_cpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    std::string cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cpus += std::to_string(c) + " ";
    return cpus;
}

void meet(void* context, int)
{
    Meeting& m = *static_cast<Meeting*>(context);
    {
        const std::lock_guard<std::mutex> held(m.lock);
        m.threads.insert(thread_id());
        m.placement.push_back(own_cpus());
    }
    m.arrived.fetch_add(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m.arrived.load() < m.expected && !m.gave_up) {
        if (std::chrono::steady_clock::now() > until) {
            m.gave_up = true;
            return;
        }
        std::this_thread::yield();
    }
}

void ignore_block(void*, int) {}

// The threads that fill an ordered task's blocks at once: the caller and its workers, no
// more of them than the processors beside the caller's.
int ordered_fillers(int workers)
{
    return std::min(workers, usable_cores() - 1) + 1;
}

}  // namespace

TEST(ForEachBlock, FillsEveryBlockOnceInTheCallersEnvironment)
{
    for (const int workers : {0, 1, 3, max_workers}) {
        for (const int blocks : {0, 1, 7, 1000}) {
            Fill f(blocks);
            std::fesetround(FE_UPWARD);
            for_each_block(workers, blocks, fill_block, &f);
            std::fesetround(FE_TONEAREST);
            int wrong = 0;
            for (const auto& n : f.filled) wrong += n.load() != 1;
            EXPECT_EQ(wrong, 0) << workers << " workers, " << blocks << " blocks";
            EXPECT_EQ(f.other_rounding.load(), 0) << workers << " workers, " << blocks << " blocks";
        }
    }
}

TEST(ForEachBlockInOrder, FillsEachOnceAndConsumesInOrderOnceFilled)
{
    for (const int workers : {0, 1, 3, max_workers}) {
        for (const int blocks : {0, 1, 2, 7, 1000}) {
            Ordered o(blocks);
            std::fesetround(FE_UPWARD);
            for_each_block_in_order(workers, blocks, fill_ordered, consume_ordered, &o);
            std::vector<double> expected_results;
            expected_results.reserve(std::size_t(blocks));
            for (int b = 0; b < blocks; ++b) expected_results.push_back(some_work(b));
            std::fesetround(FE_TONEAREST);
            const std::string where =
                std::to_string(workers) + " workers, " + std::to_string(blocks) + " blocks: ";
            std::vector<int> in_order;
            in_order.reserve(std::size_t(blocks));
            for (int b = 0; b < blocks; ++b) in_order.push_back(b);
            EXPECT_EQ(o.consumed, in_order) << where << "consumed out of order";
            EXPECT_EQ(first_wrong("fills", counts(o.fill.filled), 1), "") << where;
            EXPECT_EQ(first_wrong("fills before its consume", o.filled_when_consumed, 1), "")
                << where;
            EXPECT_EQ(o.fill.other_rounding.load(), 0) << where << "blocks in another rounding";
            EXPECT_EQ(o.results, expected_results) << where << "filled otherwise";
        }
    }
}

namespace {

// Blocks consumed in order with room for `window` of them at a time: each fill notes how
// many blocks had been consumed as it began; the consume of block `throw_at` throws.
struct Windowed {
    Ordered o;
    int window;
    int throw_at = -1;  // -1: none
    std::atomic<int> consumes{0};
    std::vector<int> consumed_before_fill;  // per block, by its one fill; -1: never filled
    Windowed(int blocks, int w)
        : o(blocks), window(w), consumed_before_fill(std::size_t(blocks), -1)
    {}

    // 1 for each block filled only once the block a window before it was consumed.
    std::vector<int> room_when_filled() const
    {
        std::vector<int> room(consumed_before_fill.size());
        for (std::size_t b = 0; b < room.size(); ++b)
            room[b] = consumed_before_fill[b] > int(b) - window ? 1 : 0;
        return room;
    }
};

void fill_windowed(void* context, int block)
{
    Windowed& w = *static_cast<Windowed*>(context);
    w.consumed_before_fill[std::size_t(block)] = w.consumes.load();
    fill_ordered(&w.o, block);
}

void consume_windowed(void* context, int block)
{
    Windowed& w = *static_cast<Windowed*>(context);
    if (block == w.throw_at) throw std::runtime_error("consume");
    consume_ordered(&w.o, block);
    w.consumes.fetch_add(1);
}

std::vector<int> zero_to(int blocks)
{
    std::vector<int> v(static_cast<std::size_t>(blocks));
    for (int b = 0; b < blocks; ++b) v[std::size_t(b)] = b;
    return v;
}

}  // namespace

// A block shares its room with the one a window before it: it is never filled before that
// one is consumed, however far ahead the workers could run.
TEST(ForEachBlockInOrder, FillsABlockOnlyOnceTheOneAWindowBeforeIsConsumed)
{
    for (const int workers : {0, 1, 3, max_workers}) {
        for (const int window : {1, 2, 5}) {
            for (const int blocks : {0, 1, 7, 300}) {
                Windowed w(blocks, window);
                for_each_block_in_order(workers, blocks, window, fill_windowed, consume_windowed,
                                        &w);
                const std::string where = std::to_string(workers) + " workers, window " +
                                          std::to_string(window) + ", " + std::to_string(blocks) +
                                          " blocks: ";
                EXPECT_EQ(w.o.consumed, zero_to(blocks)) << where << "consumed out of order";
                EXPECT_EQ(first_wrong("fills", counts(w.o.fill.filled), 1), "") << where;
                EXPECT_EQ(first_wrong("fills before its consume", w.o.filled_when_consumed, 1), "")
                    << where;
                EXPECT_EQ(first_wrong("room when filled", w.room_when_filled(), 1), "") << where;
            }
        }
    }
}

// A consume that throws ends the task at once: the workers waiting for room fill nothing
// more and let go, the exception reaches the caller, and the pool serves the next task.
TEST(ForEachBlockInOrder, AConsumeThatThrowsLeavesNoWorkerWaitingForRoom)
{
    constexpr int blocks = 200, window = 2, throw_at = 50;
    for (const int workers : {1, 3}) {
        Windowed w(blocks, window);
        w.throw_at = throw_at;
        EXPECT_THROW(
            for_each_block_in_order(workers, blocks, window, fill_windowed, consume_windowed, &w),
            std::runtime_error);
        std::vector<int> beyond = counts(w.o.fill.filled);
        beyond.erase(beyond.begin(), beyond.begin() + throw_at + window);
        EXPECT_EQ(first_wrong("fills past the room", beyond, 0), "") << workers << " workers";
        Ordered next(20);
        for_each_block_in_order(workers, 20, fill_ordered, consume_ordered, &next);
        EXPECT_EQ(next.consumed, zero_to(20)) << workers << " workers: the task after";
    }
}

namespace {

// Raises division by zero on any thread but `caller`, in the blocks where b % 3 == 1; the
// first blocks wait for each other, one for each thread that fills them, so that the
// workers have a share.
struct Faulting {
    Ordered o;
    Meeting first_blocks{ordered_fillers(3)};
    int caller;
    std::vector<std::atomic<int>> first_by_worker;  // its first fill on a worker
    std::vector<std::atomic<int>> last_by_caller;   // its last fill on the caller
    explicit Faulting(int blocks)
        : o(blocks),
          caller(thread_id()),
          first_by_worker(std::size_t(blocks)),
          last_by_caller(std::size_t(blocks))
    {}
};

volatile double zero = 0.0;

void fill_faulting(void* context, int block)
{
    Faulting& f = *static_cast<Faulting*>(context);
    const bool here = thread_id() == f.caller;
    const bool first = f.o.fill.filled[std::size_t(block)].load() == 0;
    if (!here && first) f.first_by_worker[std::size_t(block)] = 1;
    f.last_by_caller[std::size_t(block)] = here ? 1 : 0;
    if (!here && block % 3 == 1) {
        volatile double quotient = 1.0 / zero;  // volatile: computed, and a thread's own
        (void)quotient;
    }
    if (block < f.first_blocks.expected) meet(&f.first_blocks, block);
    fill_ordered(&f.o, block);
}

void consume_faulting(void* context, int block)
{
    Faulting& f = *static_cast<Faulting*>(context);
    consume_ordered(&f.o, block);
}

}  // namespace

// A flag the drawing thread traps, raised on a worker, sends the block back to it; flags it
// does not trap change nothing.
TEST(ForEachBlockInOrder, RefillsHereOnlyTheBlocksAWorkerFaultedIn)
{
    constexpr int blocks = 300;
    for (const bool armed : {true, false}) {
        Faulting f(blocks);
        std::feclearexcept(FE_ALL_EXCEPT);
        if (armed) feenableexcept(FE_DIVBYZERO);
        for_each_block_in_order(3, blocks, fill_faulting, consume_faulting, &f);
        fedisableexcept(FE_ALL_EXCEPT);
        std::feclearexcept(FE_ALL_EXCEPT);
        std::vector<int> expected(blocks), got = counts(f.o.fill.filled);
        int by_workers = 0;
        for (int b = 0; b < blocks; ++b) {
            const bool faulted = armed && b % 3 == 1 && f.first_by_worker[std::size_t(b)];
            expected[std::size_t(b)] = faulted ? 2 : 1;
            by_workers += f.first_by_worker[std::size_t(b)].load();
            if (faulted) {
                EXPECT_EQ(f.last_by_caller[std::size_t(b)].load(), 1)
                    << "block " << b << " refilled on a worker";
            }
        }
        EXPECT_EQ(got, expected) << (armed ? "traps armed" : "no traps");
        EXPECT_EQ(f.o.filled_when_consumed, expected) << "a block consumed before its refill";
        EXPECT_FALSE(f.first_blocks.gave_up) << "fewer than 3 workers";
        EXPECT_GE(by_workers, 3);
    }
}

// Threads started once: many tasks share the same few threads.
TEST(WorkerPool, KeepsItsThreadsFromOneTaskToTheNext)
{
    constexpr int workers = 3;
    std::set<int> seen;
    for (int round = 0; round < 20; ++round) {
        Meeting m(workers + 1);
        for_each_block(workers, workers + 1, meet, &m);
        ASSERT_FALSE(m.gave_up) << "round " << round << ": fewer than " << workers << " workers";
        seen.insert(m.threads.begin(), m.threads.end());
        Meeting n(ordered_fillers(workers));
        for_each_block_in_order(workers, workers + 1, meet, ignore_block, &n);
        ASSERT_FALSE(n.gave_up) << "round " << round << ": fewer than " << workers << " workers";
        seen.insert(n.threads.begin(), n.threads.end());
    }
    EXPECT_LE(seen.size(), std::size_t(max_workers + 1)) << "threads started afresh";
    EXPECT_GE(running_workers(), workers);
}

namespace {

struct Sharers {
    std::mutex lock;
    std::set<int> threads;  // who filled a block
};

void fill_slowly(void* context, int)
{
    Sharers& s = *static_cast<Sharers*>(context);
    {
        const std::lock_guard<std::mutex> held(s.lock);
        s.threads.insert(thread_id());
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300));  // time for every thread to come
}

}  // namespace

// A pool with more threads than a task asks for lends it no more than that.
TEST(WorkerPool, LendsATaskNoMoreWorkersThanItAsksFor)
{
    Meeting all(max_workers + 1);
    for_each_block(max_workers, max_workers + 1, meet, &all);  // every thread started
    ASSERT_FALSE(all.gave_up);
    for (const bool in_order : {false, true}) {
        for (const int workers : {1, 2, 3}) {
            Sharers s;
            if (in_order) {
                for_each_block_in_order(workers, 60, fill_slowly, ignore_block, &s);
            } else {
                for_each_block(workers, 60, fill_slowly, &s);
            }
            s.threads.erase(thread_id());
            EXPECT_LE(s.threads.size(), std::size_t(workers))
                << "workers asked for: " << workers << (in_order ? ", in order" : "");
        }
    }
}

std::atomic<int> counted_runs{0};  // as the owner last saw them
std::atomic<std::size_t> counted_threads{0};

TEST(WorkerPool, StartsEachJobOnceOnAWorkerAndLetsGoOfItsOwner)
{
    struct Count {
        std::atomic<int> runs{0};
        std::mutex lock;
        std::set<int> threads;
    };
    auto owner = std::make_shared<Count>();
    const std::weak_ptr<Count> watch = owner;
    const auto job = [](void* context) {
        Count& c = *static_cast<Count*>(context);
        const std::lock_guard<std::mutex> held(c.lock);
        c.threads.insert(thread_id());
        c.runs.fetch_add(1);
        counted_runs = c.runs.load();
        counted_threads = c.threads.size();
    };
    Count* const counted = owner.get();
    start_workers(3, owner, job, counted);
    owner.reset();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!watch.expired() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_TRUE(watch.expired()) << "the owner is still held";
    EXPECT_EQ(counted_runs, 3);
    EXPECT_EQ(counted_threads, 3u) << "a worker ran the job twice";
}

namespace {

// The signals a pool thread blocks, from its /proc status line.
unsigned long long blocked_signals(int tid)
{
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    return 0;
}

}  // namespace

// Signals from outside reach only the threads that wait for them (the terminal's wait
// wakes on a resize); the faults of a worker's own instructions still end the program.
TEST(WorkerPool, ThreadsTakeNoSignalFromOutside)
{
    constexpr int workers = 3;
    Meeting m(workers + 1);
    for_each_block(workers, workers + 1, meet, &m);
    ASSERT_FALSE(m.gave_up);
    struct Case {
        int signal;
        bool blocked;
    };
    const Case cases[] = {{SIGINT, true},   {SIGTERM, true}, {SIGHUP, true},  {SIGQUIT, true},
                          {SIGWINCH, true}, {SIGCONT, true}, {SIGTSTP, true}, {SIGCHLD, true},
                          {SIGPIPE, true},  {SIGALRM, true}, {SIGUSR1, true}, {SIGFPE, false},
                          {SIGSEGV, false}, {SIGBUS, false}, {SIGILL, false}, {SIGABRT, false}};
    const int caller = thread_id();
    for (const int tid : m.threads) {
        if (tid == caller) continue;
        const unsigned long long mask = blocked_signals(tid);
        for (const Case& c : cases) {
            const bool got = (mask >> (c.signal - 1)) & 1;
            EXPECT_EQ(got, c.blocked)
                << "thread " << tid << ", " << sigabbrev_np(c.signal) << ": expected "
                << (c.blocked ? "blocked" : "open") << ", got " << (got ? "blocked" : "open");
        }
    }
}

namespace {

long long cpu_time_ns(int tid)  // on a processor so far, from its /proc schedstat line
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    long long ns = -1;
    stat >> ns;
    return ns;
}

}  // namespace

// Idle, as through the wait for a key, the workers sleep: they take no processor time.
TEST(WorkerPool, IdleWorkersTakeNoProcessorTime)
{
    constexpr int workers = 3;
    Meeting m(workers + 1);
    for_each_block(workers, workers + 1, meet, &m);
    ASSERT_FALSE(m.gave_up);
    const int caller = thread_id();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // past the watch for more
    std::vector<std::pair<int, long long>> before;
    for (const int tid : m.threads)
        if (tid != caller) before.emplace_back(tid, cpu_time_ns(tid));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    constexpr long long most_ns = 5'000'000;  // a thread that spun would have about 300 ms
    for (const auto& [tid, ns] : before) {
        const long long spent = cpu_time_ns(tid) - ns;
        EXPECT_LT(spent, most_ns) << "worker " << tid << " took " << spent << " ns while idle";
    }
    EXPECT_EQ(before.size(), std::size_t(workers));
}

// A test run again in a process of its own, where no pool exists yet: this test binary,
// filtered to the running test, with `alone_marker` set; `before` runs in the child first.
constexpr char alone_marker[] = "TEST_WORKERS_ALONE";

bool alone()
{
    return std::getenv(alone_marker) != nullptr;
}

ChildResult run_alone(const std::function<void()>& before = {})
{
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name();
    return run_in_child([&] {
        if (before) before();
        setenv(alone_marker, "1", 1);
        execl("/proc/self/exe", "test_workers", filter.c_str(), nullptr);
        _exit(127);
    });
}

// This test again, alone, held to the first `count` of the processors allowed; it is to
// succeed there.
void expect_alone_on_processors(std::size_t count)
{
    const std::vector<int> all = allowed_cpus();
    const ChildResult r = run_alone([&] {
        cpu_set_t held;
        CPU_ZERO(&held);
        for (std::size_t i = 0; i < count; ++i) CPU_SET(all[i], &held);
        sched_setaffinity(0, sizeof held, &held);
    });
    EXPECT_EQ(r.status, 0) << r.output;
}

// Where the workers and the calling thread fit in the processors allowed, each worker has
// one of its own; where they do not, every worker may run on any of them (also those kept
// to one before). Run alone on four processors.
TEST(WorkerPool, EachWorkerOnAProcessorOfItsOwnWhereTheyFit)
{
    constexpr std::size_t processors = 4;
    const std::vector<int> all = allowed_cpus();
    if (!alone()) {
        if (all.size() < processors) GTEST_SKIP() << "fewer than 4 processors";
        expect_alone_on_processors(processors);
        return;
    }
    ASSERT_EQ(all.size(), processors);
    std::string allowed;
    for (const int cpu : all) allowed += std::to_string(cpu) + " ";
    struct Case {
        int workers;
        bool pinned;
    };
    for (const Case c : {Case{3, true}, Case{4, false}, Case{max_workers, false}}) {
        Meeting m(c.workers + 1);
        for_each_block(c.workers, c.workers + 1, meet, &m);
        ASSERT_FALSE(m.gave_up) << c.workers << " workers: fewer came";
        std::set<std::string> single;
        int everywhere = 0;
        for (const std::string& p : m.placement) {
            if (p.find(' ') + 1 == p.size()) single.insert(p);
            everywhere += p == allowed;
        }
        // Pinned: the caller keeps all four, its three workers one each, none the same.
        const std::size_t expected_single = c.pinned ? std::size_t(c.workers) : 0;
        EXPECT_EQ(single.size(), expected_single) << c.workers << " workers";
        EXPECT_EQ(everywhere, c.pinned ? 1 : c.workers + 1) << c.workers << " workers";
    }
}

// More workers than processors: the task takes one worker beside the caller; every block
// is still filled once and consumed in order, with room for all of them or for a few. Run
// alone on two processors.
TEST(ForEachBlockInOrder, MoreWorkersThanProcessorsFillEachOnceInOrder)
{
    constexpr std::size_t processors = 2;
    const std::vector<int> all = allowed_cpus();
    if (!alone()) {
        if (all.size() < processors) GTEST_SKIP() << "fewer than 2 processors";
        expect_alone_on_processors(processors);
        return;
    }
    ASSERT_EQ(all.size(), processors);
    constexpr int blocks = 300;
    for (const int workers : {2, 3, max_workers}) {
        for (const int window : {3, blocks}) {
            Windowed w(blocks, window);
            for_each_block_in_order(workers, blocks, window, fill_windowed, consume_windowed, &w);
            const std::string where =
                std::to_string(workers) + " workers, window " + std::to_string(window) + ": ";
            EXPECT_EQ(w.o.consumed, zero_to(blocks)) << where << "consumed out of order";
            EXPECT_EQ(first_wrong("fills", counts(w.o.fill.filled), 1), "") << where;
            EXPECT_EQ(first_wrong("fills before its consume", w.o.filled_when_consumed, 1), "")
                << where;
            EXPECT_EQ(first_wrong("room when filled", w.room_when_filled(), 1), "") << where;
        }
    }
}

// The program ends as usual while its workers sleep: exit's handlers and the destructors
// of statics run with the pool's threads still there. Run alone, as a program would.
TEST(WorkerPool, TheProgramEndsAsUsualWhileItsWorkersSleep)
{
    if (!alone()) {
        const ChildResult r = run_alone();
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, "");
        return;
    }
    constexpr int workers = 3;
    Meeting m(ordered_fillers(workers));
    for_each_block_in_order(workers, workers + 1, meet, ignore_block, &m);
    ASSERT_FALSE(m.gave_up);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // asleep by now
}

// A fork's child has none of its parent's threads, and the parent's pool may be mid-task
// (its lock held): the child draws on workers of its own.
TEST(WorkerPool, AForkedChildDrawsOnAPoolOfItsOwn)
{
#ifdef EGG_THREAD_SANITIZED
    GTEST_SKIP() << "ThreadSanitizer ends a child of a threaded process that starts threads";
#endif
    constexpr int workers = 3;
    std::atomic<bool> stop{false};
    // Once the workers and the busy thread have started (the workers have taken a task each,
    // the busy thread has posted one), the parent's other threads allocate nothing:
    // AddressSanitizer's allocator (GCC 12's) is not fork-safe, and a child forked while
    // another thread holds its lock never gets memory to start a thread. The C library's is.
    Meeting started(workers + 1);
    for_each_block(workers, workers + 1, meet, &started);
    ASSERT_FALSE(started.gave_up);
    std::atomic<int> posted{0};
    std::thread busy([&] {
        Fill f(64);
        for (; !stop.load(); posted.fetch_add(1)) for_each_block(workers, 64, fill_block, &f);
    });
    EXPECT_TRUE(eventually([&] { return posted.load() > 0; }));
    for (int round = 0; round < 5; ++round) {
        const ChildResult r = run_in_child([] {
            constexpr unsigned deadlocked = 30;  // seconds: the child is ended as stuck
            alarm(deadlocked);
            Meeting m(workers + 1);
            for_each_block(workers, workers + 1, meet, &m);
            if (m.gave_up) std::fprintf(stderr, "for_each_block: fewer than %d workers\n", workers);
            Meeting n(ordered_fillers(workers));
            for_each_block_in_order(workers, workers + 1, meet, ignore_block, &n);
            if (n.gave_up) std::fprintf(stderr, "in order: fewer than %d workers\n", workers);
        });
        EXPECT_EQ(r.status, 0) << "round " << round;
        EXPECT_EQ(r.output, "") << "round " << round;
    }
    stop = true;
    busy.join();
}

// Under a memory limit with no room for a thread's stack, the pool has no workers, and
// everything is filled on the calling thread: fewer workers, not a failure. In a process of
// its own: a fork's child could start threads on the stacks its parent's threads left.

void fill_under_a_memory_limit()
{
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    constexpr rlim_t room = rlim_t{1} << 20;  // bytes: less than a thread's stack
    const rlimit tight{rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + room, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    constexpr int blocks = 50;
    Fill f(blocks);
    Ordered o(blocks);
    std::atomic<int> runs{0};
    std::fesetround(FE_UPWARD);
    for_each_block(max_workers, blocks, fill_block, &f);
    for_each_block_in_order(max_workers, blocks, fill_ordered, consume_ordered, &o);
    start_workers(
        3, std::make_shared<int>(0),
        [](void* c) { static_cast<std::atomic<int>*>(c)->fetch_add(1); }, &runs);
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(first_wrong("fills", counts(f.filled), 1), "");
    EXPECT_EQ(first_wrong("fills", counts(o.fill.filled), 1), "");
    EXPECT_EQ(first_wrong("fills before its consume", o.filled_when_consumed, 1), "");
    EXPECT_EQ(f.other_rounding.load() + o.fill.other_rounding.load(), 0);
    EXPECT_EQ(running_workers(), 0);
    EXPECT_EQ(runs.load(), 0) << "jobs run by workers that cannot exist";
    bool refused = false;
    try {
        std::thread([] {}).join();
    } catch (const std::system_error&) {
        refused = true;
    }
    EXPECT_TRUE(refused) << "a thread started under the limit: nothing was tested";
}

TEST(WorkerPool, NoThreadCanStartMeansNoWorkers)
{
#ifdef EGG_SANITIZED
    GTEST_SKIP() << "the sanitizers' own memory does not fit under the limit";
#else
    if (alone()) {
        fill_under_a_memory_limit();
        return;
    }
    const ChildResult r = run_alone();
    EXPECT_EQ(r.status, 0) << r.output;
#endif
}

TEST(DrawingWorkers, SetClampedOrTheDefault)
{
    EXPECT_GE(default_workers(), 0);
    EXPECT_LE(default_workers(), max_workers);
    struct Case {
        int set, got;  // got -1: the default
    };
    const Case cases[] = {
        {0, 0},   {1, 1},  {3, 3}, {max_workers, max_workers}, {max_workers + 1, max_workers},
        {-1, -1}, {-7, -1}};
    for (const Case& c : cases) {
        set_drawing_workers(c.set);
        EXPECT_EQ(drawing_workers(), c.got < 0 ? default_workers() : c.got) << "set " << c.set;
    }
    set_drawing_workers(-1);
}
