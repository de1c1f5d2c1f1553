// surface -o FILE.svg and FILE.pdf of x*y at 640 x 480, from a scale that shows the surface to
// ones that show a sliver of it: the command line read, the heights sampled and fitted, the
// vector screen opened, the picture drawn and its document written, as surface does each.
// The target: every scale within 1 s, a vector picture costing what it shows. The counter
// `bytes`: the document's size.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "expr/expr.h"
#include "gfx/graphics.h"
#include "programs/open_graphics.h"
#include "programs/surface/check.h"
#include "programs/surface/heights_drawn.h"
#include "programs/surface/options.h"
#include "programs/surface/picture.h"
#include "programs/surface/writers.h"
#include "render/kept_surface.h"

namespace {

void expression_heights(const void* context, int count, const float* x, const float* y, float* z)
{
    expr::evaluate(*static_cast<const expr::Program*>(context), count, x, y, z);
}

// One run of `surface --scale=SCALE x*y -o PATH`, the kind of file by its name, its messages
// left out; false when a step fails.
bool draw_file(const std::string& scale, const std::string& path)
{
    std::vector<std::string> words = {"surface", "--scale=" + scale, "-o", path, "x*y"};
    std::vector<char*> argv;
    argv.reserve(words.size());
    for (std::string& w : words) argv.push_back(w.data());
    const ParsedCommandLine command = parse_command_line(int(argv.size()), argv.data());
    if (command.request != Request::draw) return false;
    Options o = command.options;
    set_view(o);
    expr::Error error;
    const std::optional<expr::Program> program = expr::compile(o.expression, error);
    if (!program) return false;
    apply_eye_default(o);
    if (!check_options(o, curve_order(view_state.view_dir).family).empty()) return false;
    KeptSurface surface({expression_heights, &*program}, surface_settings(o));
    bool clipped_poles = false;  // x*y has none
    fit_heights_drawn(o, surface, curve_order(view_state.view_dir).family, clipped_poles);
    set_screen_size(o.width, o.height);
    select_screen(output_screen(o.output, o.format).c_str());
    if (open_graphics() != 1) return false;
    draw_picture(o, surface);
    closegraph();  // the document written
    return true;
}

void vector_picture(benchmark::State& state, const char* ending)
{
    const std::string scale = "1e" + std::to_string(state.range(0));
    const std::string path = "/tmp/bench-vector-" + std::to_string(getpid()) + ending;
    for (auto _ : state)
        if (!draw_file(scale, path)) {
            state.SkipWithError("surface refused the picture");
            break;
        }
    struct stat written {};
    if (stat(path.c_str(), &written) == 0) state.counters["bytes"] = double(written.st_size);
    std::remove(path.c_str());
}

// The scales' powers of ten: 1e2 shows the whole surface, 1e30 a sliver of a corner.
void scales(benchmark::internal::Benchmark* b)
{
    for (const int power : {2, 4, 7, 10, 30}) b->Arg(power);
    b->ArgName("scale_power")->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(vector_picture, svg, ".svg")->Apply(scales);
BENCHMARK_CAPTURE(vector_picture, pdf, ".pdf")->Apply(scales);

BENCHMARK_MAIN();
