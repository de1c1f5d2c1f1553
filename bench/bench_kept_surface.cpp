// Redrawing kept heights from a new view (projection and horizons, no height evaluated),
// and sampling them once, with a program's settings.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "gfx/graphics.h"
#include "programs/surface.h"
#include "render/kept_surface.h"
#include "view/view.h"

namespace {

void program_heights(const void*, int count, const float* x, const float* y, float* z)
{
    for (int i = 0; i < count; ++i) z[i] = float(surface_z(x[i], y[i]));
}

SurfaceSettings program_settings()
{
    SurfaceSettings s;
    s.curve_count = BENCH_CURVE_COUNT;
    s.sample_step = BENCH_SAMPLE_STEP;
    return s;
}

void set_view(Vec3 dir)
{
    view_state = ViewState{};
    view_state.rules = ViewRules::any_side;
    view_state.view_dir = dir;
    view_state.centre_x = float(getmaxx() / 2);
    view_state.centre_y = float(getmaxy() / 2);
    view_state.scale = BENCH_SCALE;
    setup_view();
}

void open_screen()
{
    const std::string path = "png:/tmp/bench-kept-surface-" + std::to_string(getpid()) + ".png";
    setenv("GFX_SCREEN", path.c_str(), 1);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
}

void close_screen()
{
    closegraph();
    std::remove(getenv("GFX_SCREEN") + 4);
}

// One redraw from the program's view, then from a view turned to the other family.
void redraw(benchmark::State& state, Vec3 dir)
{
    open_screen();
    KeptSurface kept({program_heights, nullptr}, program_settings());
    set_view(dir);
    kept.draw({2, 6, false});  // samples the family once, before timing
    for (auto _ : state) {
        kept.draw({2, 6, false});
        benchmark::ClobberMemory();
    }
    const PointCounts counts = kept.counts(curve_order(dir).family);
    state.counters["points"] = double(counts.finite + counts.skipped);
    close_screen();
}

void redraw_program_view(benchmark::State& state)
{
    redraw(state, {3.0f, 1.0f, 0.5f});
}

void redraw_turned_view(benchmark::State& state)
{
    redraw(state, {-1.0f, 3.0f, 0.5f});
}

void redraw_by_height(benchmark::State& state)
{
    open_screen();
    KeptSurface kept({program_heights, nullptr}, program_settings());
    set_view({3.0f, 1.0f, 0.5f});
    kept.draw({2, 6, true});
    for (auto _ : state) kept.draw({2, 6, true});
    close_screen();
}

// Sampling a family's heights on one thread: the cost of a new function, paid once.
void sample_once(benchmark::State& state)
{
    for (auto _ : state) {
        KeptSurface kept({program_heights, nullptr}, program_settings());
        kept.sample(Family::constant_x);
        benchmark::DoNotOptimize(kept.counts(Family::constant_x));
    }
}

}  // namespace

BENCHMARK(redraw_program_view)->Unit(benchmark::kMillisecond);
BENCHMARK(redraw_turned_view)->Unit(benchmark::kMillisecond);
BENCHMARK(redraw_by_height)->Unit(benchmark::kMillisecond);
BENCHMARK(sample_once)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
