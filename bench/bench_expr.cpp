// A program's height function typed as an expression, beside the compiled function (called
// a point at a time, and inlined into the program's fill of a curve): the same points, curve
// by curve, heights stored as floats; the expression a whole curve or 64 points per call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "expr/expr.h"
#include "programs/settings.h"
#include "surface_points.h"

namespace {

// A program's settings and its height typed as an expression.
struct Typed {
    const PresetPicture& settings;
    const char* text;
};
const Typed eggcrate{eggcrate_settings, "3*sin(x)*sin(y)/(sin(x)*sin(y) + 2)"};
const Typed ripple{ripple_settings, "8*sin(x*y*y - y*x*x)/(x*x + 1 + y*y)"};

void compiled_function(benchmark::State& state, const Typed* t)
{
    const SurfacePoints p = surface_points(t->settings);
    std::vector<float> z(p.x.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < z.size(); ++i) z[i] = float(t->settings.fz(p.x[i], p.y[i]));
        benchmark::DoNotOptimize(z.data());
        benchmark::ClobberMemory();
    }
    state.counters["points"] = double(z.size());
}

// The program's own fill: the function inlined into a loop over a curve, as the program runs.
void inlined_function(benchmark::State& state, const Typed* t)
{
    const SurfacePoints p = surface_points(t->settings);
    std::vector<float> z(p.x.size());
    for (auto _ : state) {
        for (std::size_t c = 0; c + 1 < p.curve_starts.size(); ++c) {
            const int first = p.curve_starts[c], count = p.curve_starts[c + 1] - first;
            t->settings.fill(&t->settings, count, &p.x[first], &p.y[first], &z[first]);
        }
        benchmark::DoNotOptimize(z.data());
        benchmark::ClobberMemory();
    }
    state.counters["points"] = double(z.size());
}

void typed_expression(benchmark::State& state, const Typed* t)
{
    const SurfacePoints p = surface_points(t->settings);
    expr::Error error;
    const std::optional<expr::Program> program = expr::compile(t->text, error);
    if (!program) {
        std::fputs(expr::error_report(t->text, error).c_str(), stderr);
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

BENCHMARK_CAPTURE(compiled_function, eggcrate, &eggcrate)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(inlined_function, eggcrate, &eggcrate)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(typed_expression, eggcrate, &eggcrate)
    ->Unit(benchmark::kMillisecond)
    ->Arg(0)
    ->Arg(64);
BENCHMARK_CAPTURE(compiled_function, ripple, &ripple)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(inlined_function, ripple, &ripple)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(typed_expression, ripple, &ripple)
    ->Unit(benchmark::kMillisecond)
    ->Arg(0)
    ->Arg(64);
BENCHMARK_MAIN();
