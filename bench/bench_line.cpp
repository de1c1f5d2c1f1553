// Line cost: a line with far-away ends should cost what its visible part costs.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gfx/framebuffer.h"
#include "gfx/graphics.h"

namespace {

constexpr int far_away = 1000000000;                      // pixels beyond the screen's corners
constexpr int last_diagonal = default_screen_height - 1;  // the diagonal's last pixel: (479, 479)

// Opens the image screen once; as it is never closed, no picture is written.
void open_image_screen()
{
    if (getmaxx() != 0) return;  // already open
    setenv("GFX_SCREEN", "png:/tmp/line_bench.png", 1);
    int driver = DETECT;
    int mode = 0;
    initgraph(&driver, &mode, "");
}

void on_screen_diagonal(benchmark::State& state)
{
    open_image_screen();
    for (auto _ : state) line(0, 0, last_diagonal, last_diagonal);
}

void far_ends_diagonal(benchmark::State& state)  // the same 480 pixels
{
    open_image_screen();
    for (auto _ : state) line(-far_away, -far_away, far_away, far_away);
}

}  // namespace

BENCHMARK(on_screen_diagonal);
BENCHMARK(far_ends_diagonal);
BENCHMARK_MAIN();
