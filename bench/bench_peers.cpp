// surface beside its peers: a filled 100 x 100 grid drawn into a 640 x 480 PNG by surface as a
// whole process, by matplotlib's plot_surface (viridis, every grid line) in a warm process of
// its own, and by gnuplot's pm3d as a whole process. Run interleaved
// (--benchmark_enable_random_interleaving=true) and compare medians. The target: surface at
// least 20 x faster than matplotlib.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "run_process.h"

namespace {

constexpr int grid_side = 100;             // rows and columns of the grid
const char python[] = "/usr/bin/python3";  // Debian's, which has python3-matplotlib

// A temporary file's path, unique to this run.
std::string temp_path(const std::string& name)
{
    return "/tmp/bench_peers_" + std::to_string(getpid()) + "_" + name;
}

// A file of this run's, removed at its end.
struct Scratch {
    std::string path;
    ~Scratch() { unlink(path.c_str()); }
};

// The grid, written once as text, one row a line: two hills and a ripple.
const std::string& grid_file()
{
    static const Scratch file{[] {
        std::string p = temp_path("grid.txt");
        std::ofstream out(p);
        for (int r = 0; r < grid_side; ++r) {
            for (int c = 0; c < grid_side; ++c) {
                const double dx = c - 35.0, dy = r - 50.0, ex = c - 75.0, ey = r - 30.0;
                const double z = 300 * std::exp(-(dx * dx + dy * dy) / 400) +
                                 180 * std::exp(-(ex * ex + ey * ey) / 250) +
                                 12 * std::sin(c / 3.0) * std::cos(r / 4.0);
                out << (c ? " " : "") << z;
            }
            out << '\n';
        }
        return p;
    }()};
    return file.path;
}

void surface(benchmark::State& state)
{
    const std::string data = "--data=" + grid_file();
    const std::string out = temp_path("surface.png");
    for (auto _ : state)
        if (run_process({BENCH_SURFACE, data, "-o", out}) != 0) {
            state.SkipWithError("surface failed");
            break;
        }
    unlink(out.c_str());
}

// matplotlib's side: imports, reads the grid (argv[1]), says "ready", then draws and saves one
// figure into argv[2] for every line it reads, answering "done" for each.
const char matplotlib_program[] = R"(
import sys
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
z = np.loadtxt(sys.argv[1])
x, y = np.meshgrid(np.arange(z.shape[1]), z.shape[0] - 1 - np.arange(z.shape[0]))
print("ready", flush=True)
for line in sys.stdin:
    fig = plt.figure(figsize=(6.4, 4.8), dpi=100)
    ax = fig.add_subplot(projection="3d")
    ax.plot_surface(x, y, z, rstride=1, cstride=1, cmap="viridis")
    fig.savefig(sys.argv[2], dpi=100)
    plt.close(fig)
    print("done", flush=True)
)";

// One python process kept for every run: requests on one pipe, answers on the other.
class Matplotlib {
public:
    Matplotlib()
    {
        std::signal(SIGPIPE, SIG_IGN);  // a child that died is seen as a failed answer
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            dup2(to_child[0], STDIN_FILENO);
            dup2(from_child[1], STDOUT_FILENO);
            for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) close(fd);
            execl(python, python, "-c", matplotlib_program, grid_file().c_str(), out_.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        requests_ = fdopen(to_child[1], "w");
        answers_ = fdopen(from_child[0], "r");
        ready_ = answer() == "ready";
    }
    ~Matplotlib()
    {
        if (requests_) std::fclose(requests_);  // the child's loop ends, and so does the child
        if (answers_) std::fclose(answers_);
        if (child_ > 0) waitpid(child_, nullptr, 0);
        unlink(out_.c_str());
    }
    bool ready() const { return ready_; }
    bool draw()  // one figure drawn and saved; false when the child failed
    {
        return std::fputs("draw\n", requests_) >= 0 && std::fflush(requests_) == 0 &&
               answer() == "done";
    }

private:
    std::string answer()  // the child's next line, without its end; empty at its end
    {
        char line[64];
        if (!std::fgets(line, sizeof line, answers_)) return "";
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    std::string out_ = temp_path("matplotlib.png");
    pid_t child_ = -1;
    std::FILE* requests_ = nullptr;
    std::FILE* answers_ = nullptr;
    bool ready_ = false;
};

void matplotlib(benchmark::State& state)
{
    static Matplotlib peer;  // started at the first run, warm for the others
    if (!peer.ready()) {
        state.SkipWithError("matplotlib is not installed (/usr/bin/python3 cannot import it)");
        return;
    }
    for (auto _ : state)
        if (!peer.draw()) {
            state.SkipWithError("matplotlib failed");
            break;
        }
}

// gnuplot's script: pm3d in depth order, a viridis palette of five of its colours.
const std::string& gnuplot_script(const std::string& out)
{
    static const Scratch file{[&] {
        std::string p = temp_path("plot.gp");
        std::ofstream(p) << "set terminal pngcairo size 640,480\n"
                         << "set output '" << out << "'\n"
                         << "set pm3d depthorder\n"
                         << "set palette defined (0 '#440154', 1 '#3b528b', 2 '#21918c', "
                            "3 '#5ec962', 4 '#fde725')\n"
                         << "splot '" << grid_file() << "' matrix with pm3d notitle\n";
        return p;
    }()};
    return file.path;
}

void gnuplot(benchmark::State& state)
{
    const std::string out = temp_path("gnuplot.png");
    const std::string& script = gnuplot_script(out);
    for (auto _ : state) {
        const int status = run_process({"gnuplot", script});
        if (status != 0) {
            state.SkipWithError(status == 127 ? "gnuplot is not installed" : "gnuplot failed");
            break;
        }
    }
    unlink(out.c_str());
}

}  // namespace

BENCHMARK(surface)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(matplotlib)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(gnuplot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
