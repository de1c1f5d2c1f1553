// draw_surface with a program's own settings, beside its floor: the same visits doing
// only the surface function.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "gfx/graphics.h"
#include "programs/surface.h"
#include "render/render.h"
#include "view/view.h"

namespace {

constexpr float umin = -5.0f, umax = 5.0f, vmin = -5.0f, vmax = 5.0f;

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
        draw_surface(surface_x, surface_y, surface_z, umin, umax, vmin, vmax, 2, 6);
    closegraph();
    std::remove(getenv("GFX_SCREEN") + 4);
}

// The same curves and points, evaluating only the height at each one.
void floor_surface_function_only(benchmark::State& state)
{
    set_program_view();
    for (auto _ : state) {
        double sum = 0.0;
        auto curve = [&](float u) {
            for (float v = vmin; v < vmax; v = v + view_state.sample_step) sum += surface_z(u, v);
            sum += surface_z(u, vmax);
        };
        float u = umax;
        while (u > umin) {
            curve(u);
            u = float(double(u) - (double(umax) - umin) / view_state.curve_count);
        }
        curve(umin);
        benchmark::DoNotOptimize(sum);
    }
}

}  // namespace

BENCHMARK(draw_surface_with_program_settings)->Unit(benchmark::kMillisecond);
BENCHMARK(floor_surface_function_only)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
