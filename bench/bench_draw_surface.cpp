// draw_surface with each program's own settings, on the calling thread alone and with
// workers, beside its floor: the same visits doing only the surface function.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/graphics.h"
#include "heights_only.h"
#include "programs/driver.h"
#include "render/workers.h"

namespace {

void open_screen()
{
    const std::string path = "png:/tmp/bench-draw-surface-" + std::to_string(getpid()) + ".png";
    setenv("GFX_SCREEN", path.c_str(), 1);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
}

// range(0): the workers; 0 draws on the calling thread alone.
void draw_surface_with_program_settings(benchmark::State& state, const PresetPicture* s)
{
    open_screen();
    set_program_view(*s, getmaxx(), getmaxy());
    set_drawing_workers(int(state.range(0)));
    for (auto _ : state) draw_program_surface(*s);
    set_drawing_workers(-1);
    closegraph();
    std::remove(getenv("GFX_SCREEN") + 4);
}

// The same curves and points, evaluating only the height at each one.
void floor_surface_function_only(benchmark::State& state, const PresetPicture* s)
{
    for (auto _ : state) benchmark::DoNotOptimize(sum_of_heights(*s));
}

void with_workers(benchmark::internal::Benchmark* b)
{
    b->ArgName("workers")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
    if (default_workers() > 0) b->Arg(default_workers());
}

}  // namespace

BENCHMARK_CAPTURE(draw_surface_with_program_settings, eggcrate, &eggcrate_settings)
    ->Apply(with_workers);
BENCHMARK_CAPTURE(floor_surface_function_only, eggcrate, &eggcrate_settings)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(draw_surface_with_program_settings, ripple, &ripple_settings)
    ->Apply(with_workers);
BENCHMARK_CAPTURE(floor_surface_function_only, ripple, &ripple_settings)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
