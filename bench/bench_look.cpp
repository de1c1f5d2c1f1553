// surface's default picture of ripple's function, filled, against the same command with
// --style=lines (full-colour lines) and with --look=classic, each run as a whole process
// writing a PNG; run interleaved (--benchmark_enable_random_interleaving=true) and compare
// medians. The targets: the filled default at most 2 x the lines; the lines at most 1.5 x
// the classic look.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run_process.h"

namespace {

const char ripple_expression[] = "8*sin(x*y*y - y*x*x)/(x*x + 1 + y*y)";

// surface with `options`, the expression and -o, as one process; false when it failed.
bool run_surface(const std::vector<std::string>& options, const std::string& out)
{
    std::vector<std::string> words = {BENCH_SURFACE};
    words.insert(words.end(), options.begin(), options.end());
    words.insert(words.end(), {ripple_expression, "-o", out});
    return run_process(words) == 0;
}

void draw_ripple(benchmark::State& state, const std::vector<std::string>& options)
{
    const std::string out = "/tmp/bench_look_" + std::to_string(getpid()) + ".png";
    for (auto _ : state)
        if (!run_surface(options, out)) {
            state.SkipWithError("surface failed");
            break;
        }
    unlink(out.c_str());
}

}  // namespace

BENCHMARK_CAPTURE(draw_ripple, default_look, std::vector<std::string>{})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(draw_ripple, lines, std::vector<std::string>{"--style=lines"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(draw_ripple, classic_look, std::vector<std::string>{"--look=classic"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
