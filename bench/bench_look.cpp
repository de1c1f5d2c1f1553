// surface's default picture of ripple's function, filled, against the same command with
// --style=lines (full-colour lines) and with --look=classic, each run as a whole process
// writing a PNG; run interleaved (--benchmark_enable_random_interleaving=true) and compare
// medians. The targets: the filled default at most 2 x the lines; the lines at most 1.5 x
// the classic look.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const char ripple_expression[] = "8*sin(x*y*y - y*x*x)/(x*x + 1 + y*y)";

// surface with `options`, the expression and -o, as one process; false when it failed.
bool run_surface(const std::vector<std::string>& options, const std::string& out)
{
    std::vector<std::string> words = {"surface"};
    words.insert(words.end(), options.begin(), options.end());
    words.insert(words.end(), {ripple_expression, "-o", out});
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execv(BENCH_SURFACE, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
