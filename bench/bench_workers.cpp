// The worker pool alone: ripple's heights filled a curve a block and read in order, on 0 to
// 8 workers, beside the same visits on one thread; and what a task of short blocks costs.
#include <benchmark/benchmark.h>

#include <cmath>

#include "heights_in_order.h"
#include "heights_only.h"

namespace {

// range(0): the workers; 0 fills every block on the calling thread.
void ripple_heights_in_order(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(sum_of_heights_in_order(ripple_settings, int(state.range(0))));
}

void ripple_heights_one_thread(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(sum_of_heights(ripple_settings));
}

// A turn's size of task: 16 blocks of about 10 microseconds each, consumed in order, the
// pool asleep between tasks only as long as the loop takes to post the next.
void short_blocks_in_order(benchmark::State& state)
{
    constexpr int blocks = 16;
    struct Rows {
        double row[blocks] = {};
        double sum = 0.0;
    } rows;
    const auto fill = [](void* context, int b) {
        double s = 0.0;
        constexpr int sines = 500;
        for (int i = 0; i < sines; ++i) s += std::sin(0.001 * (i + b));
        static_cast<Rows*>(context)->row[b] = s;
    };
    const auto consume = [](void* context, int b) {
        Rows& r = *static_cast<Rows*>(context);
        r.sum += r.row[b];
    };
    for (auto _ : state) {
        for_each_block_in_order(int(state.range(0)), blocks, fill, consume, &rows);
        benchmark::DoNotOptimize(rows.sum);
    }
}

}  // namespace

BENCHMARK(ripple_heights_in_order)
    ->ArgName("workers")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(max_workers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ripple_heights_one_thread)->Unit(benchmark::kMillisecond);
BENCHMARK(short_blocks_in_order)
    ->ArgName("workers")
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_MAIN();
