// draw_surface with a program's own settings, beside its floor: the same visits doing
// only the surface function.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "gfx/graphics.h"
#include "heights_only.h"
#include "programs/surface.h"
#include "render/render.h"
#include "view/view.h"

namespace {

void set_program_view()
{
    view_state = ViewState{};
    view_state.view_dir = {3.0f, 1.0f, 0.5f};
    view_state.sample_step = BENCH_SAMPLE_STEP;
    view_state.curve_count = BENCH_CURVE_COUNT;
    view_state.centre_x = float(getmaxx() / 2);
    view_state.centre_y = float(getmaxy() / 2);
    view_state.scale = BENCH_SCALE;
    setup_view();
}

void open_screen()
{
    const std::string path = "png:/tmp/bench-draw-surface-" + std::to_string(getpid()) + ".png";
    setenv("GFX_SCREEN", path.c_str(), 1);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
}

void draw_surface_with_program_settings(benchmark::State& state)
{
    open_screen();
    set_program_view();
    for (auto _ : state)
        draw_surface(surface_x, surface_y, surface_z, bench_umin, bench_umax, bench_vmin,
                     bench_vmax, 2, 6);
    closegraph();
    std::remove(getenv("GFX_SCREEN") + 4);
}

// The same curves and points, evaluating only the height at each one.
void floor_surface_function_only(benchmark::State& state)
{
    set_program_view();
    for (auto _ : state)
        benchmark::DoNotOptimize(sum_of_heights(view_state.sample_step, view_state.curve_count));
}

}  // namespace

BENCHMARK(draw_surface_with_program_settings)->Unit(benchmark::kMillisecond);
BENCHMARK(floor_surface_function_only)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
