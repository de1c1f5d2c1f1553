// A program's height function typed as an expression, beside the compiled function: the
// same points, curve by curve, heights stored as floats; the expression a whole curve or
// 64 points per call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "expr/expr.h"
#include "programs/surface.h"
#include "surface_points.h"

namespace {

const SurfacePoints& points()
{
    static const SurfacePoints all = surface_points(BENCH_SAMPLE_STEP, BENCH_CURVE_COUNT);
    return all;
}

void compiled_function(benchmark::State& state)
{
    const SurfacePoints& p = points();
    std::vector<float> z(p.x.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < z.size(); ++i) z[i] = float(surface_z(p.x[i], p.y[i]));
        benchmark::DoNotOptimize(z.data());
        benchmark::ClobberMemory();
    }
    state.counters["points"] = double(z.size());
}

void typed_expression(benchmark::State& state)
{
    const SurfacePoints& p = points();
    expr::Error error;
    const std::optional<expr::Program> program = expr::compile(BENCH_EXPRESSION, error);
    if (!program) {
        std::fputs(expr::error_report(BENCH_EXPRESSION, error).c_str(), stderr);
        std::exit(1);
    }
    const int per_call = int(state.range(0));  // points per call; 0: a whole curve
    std::vector<float> z(p.x.size());
    for (auto _ : state) {
        for (std::size_t c = 0; c + 1 < p.curve_starts.size(); ++c) {
            const int end = p.curve_starts[c + 1];
            for (int first = p.curve_starts[c]; first < end;) {
                const int count = per_call == 0 ? end - first : std::min(per_call, end - first);
                expr::evaluate(*program, count, &p.x[first], &p.y[first], &z[first]);
                first += count;
            }
        }
        benchmark::DoNotOptimize(z.data());
        benchmark::ClobberMemory();
    }
    state.counters["points"] = double(z.size());
}

}  // namespace

BENCHMARK(compiled_function)->Unit(benchmark::kMillisecond);
BENCHMARK(typed_expression)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(64);
BENCHMARK_MAIN();
