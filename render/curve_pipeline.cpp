// Curves located on the workers, a window at a time, and passed through the horizons in order.
#include "curve_pipeline.h"

#include <algorithm>

#include "render/workers.h"

namespace {

constexpr std::size_t window_points = std::size_t{1} << 17;  // points held located at once

struct Window {
    const CurveStages& stages;
    int size;  // curve c has slot c % size
};

}  // namespace

int curve_window(std::size_t points)
{
    const std::size_t threads = std::size_t(drawing_workers()) + 1;
    if (threads == 1) return 1;  // each curve passed as soon as it is located: a slot is enough
    const std::size_t fitting = window_points / std::max<std::size_t>(points, 1);
    return int(std::max(fitting, threads + 1));
}

void run_curves(int curves, int window, const CurveStages& stages)
{
    Window ring{stages, window};
    const auto locate = [](void* context, int curve) {
        const Window& w = *static_cast<const Window*>(context);
        w.stages.locate(w.stages.context, curve, curve % w.size);
    };
    const auto pass = [](void* context, int curve) {
        const Window& w = *static_cast<const Window*>(context);
        w.stages.pass(w.stages.context, curve, curve % w.size);
    };
    // A ring of slots: a curve is located once the one window before it has been passed.
    for_each_block_in_order(drawing_workers(), curves, window, locate, pass, &ring);
}
