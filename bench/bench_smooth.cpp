// surface's picture of 8 sin(x y^2 - y x^2) / (x^2 + 1 + y^2) drawn on a true-colour 640 x 480
// screen from its kept heights, anti-aliased (the fine horizons' pieces, Wu's lines) against
// plain (the pixel horizons' own pixels), on the default workers. The target: smooth at most
// 1.5 x plain.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "gfx/graphics.h"
#include "render/kept_surface.h"
#include "view/view.h"

namespace {

constexpr float picture_scale = 40.0f;  // pixels a unit: the surface fills the screen

void ripple(const void*, int count, const float* x, const float* y, float* z)
{
    for (int i = 0; i < count; ++i) {
        const double px = x[i], py = y[i];
        z[i] = float(8.0 * std::sin(px * py * py - py * px * px) / (px * px + 1.0 + py * py));
    }
}

void draw(benchmark::State& state, bool smooth)
{
    const std::string path = "/tmp/bench-smooth-" + std::to_string(getpid()) + ".png";
    set_true_colour(true);
    select_screen(("png:" + path).c_str());
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    view_state.rules = ViewRules::any_side;
    view_state.view_dir = {3, 1, 0.5f};
    view_state.scale = picture_scale;
    view_state.centre_x = float(getmaxx() / 2);
    view_state.centre_y = float(getmaxy() / 2);
    setup_view();
    KeptSurface kept({ripple, nullptr}, SurfaceSettings{});
    kept.sample(curve_order(view_state.view_dir).family);
    for (auto _ : state) {
        cleardevice();
        kept.draw({2, 15, false}, {true, true, false, smooth});
    }
    closegraph();
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK_CAPTURE(draw, plain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(draw, smooth, true)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
