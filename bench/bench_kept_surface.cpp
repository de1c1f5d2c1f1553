// Redrawing kept heights from a new view (projection and horizons, no height evaluated),
// and sampling them once, with each program's settings.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "gfx/graphics.h"
#include "programs/driver.h"
#include "render/kept_surface.h"
#include "render/workers.h"
#include "view/view.h"

namespace {

void program_heights(const void* context, int count, const float* x, const float* y, float* z)
{
    const PresetPicture& s = *static_cast<const PresetPicture*>(context);
    for (int i = 0; i < count; ++i) z[i] = float(s.fz(x[i], y[i]));
}

KeptSurface kept_surface(const PresetPicture& s)
{
    SurfaceSettings k;
    k.curve_count = s.curve_count;
    k.sample_step = s.sample_step;
    return KeptSurface({program_heights, &s}, k);
}

// The program's view, looking along `dir`, under the any-side rules.
void set_view(const PresetPicture& s, Vec3 dir)
{
    PresetPicture turned = s;
    turned.view_dir = dir;
    set_program_view(turned, getmaxx(), getmaxy(), ViewRules::any_side);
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
// The benchmark's argument is the number of workers: 0, one core alone.
void redraw(benchmark::State& state, const PresetPicture& s, Vec3 dir)
{
    set_drawing_workers(int(state.range(0)));
    open_screen();
    KeptSurface kept = kept_surface(s);
    set_view(s, dir);
    kept.draw({2, 6, false});  // samples the family once, before timing
    for (auto _ : state) {
        kept.draw({2, 6, false});
        benchmark::ClobberMemory();
    }
    const PointCounts counts = kept.counts(curve_order(dir).family);
    state.counters["points"] = double(counts.finite + counts.skipped);
    close_screen();
}

void redraw_program_view(benchmark::State& state, const PresetPicture* s)
{
    redraw(state, *s, s->view_dir);
}

void redraw_turned_view(benchmark::State& state, const PresetPicture* s)
{
    redraw(state, *s, {-1.0f, 3.0f, 0.5f});
}

void redraw_by_height(benchmark::State& state, const PresetPicture* s)
{
    set_drawing_workers(int(state.range(0)));
    open_screen();
    KeptSurface kept = kept_surface(*s);
    set_view(*s, s->view_dir);
    kept.draw({2, 6, true});
    for (auto _ : state) kept.draw({2, 6, true});
    close_screen();
}

// Sampling a family's heights: the cost of a new function, paid once.
void sample_once(benchmark::State& state, const PresetPicture* s)
{
    set_drawing_workers(int(state.range(0)));
    for (auto _ : state) {
        KeptSurface kept = kept_surface(*s);
        kept.sample(Family::constant_x);
        benchmark::DoNotOptimize(kept.counts(Family::constant_x));
    }
}

// Each benchmark on one core (argument 0) and on the most workers, in milliseconds.
void on_one_core_and_the_workers(benchmark::internal::Benchmark* b)
{
    b->Arg(0)->Arg(max_workers)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(redraw_program_view, eggcrate, &eggcrate_settings)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(redraw_turned_view, eggcrate, &eggcrate_settings)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(redraw_by_height, eggcrate, &eggcrate_settings)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(sample_once, eggcrate, &eggcrate_settings)->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(redraw_program_view, ripple, &ripple_settings)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(redraw_turned_view, ripple, &ripple_settings)->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(redraw_by_height, ripple, &ripple_settings)->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(sample_once, ripple, &ripple_settings)->Apply(on_one_core_and_the_workers);
BENCHMARK_MAIN();
