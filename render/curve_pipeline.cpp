// Curves located on the workers, a window at a time, and passed through the horizons in order.
#include "curve_pipeline.h"

#include <algorithm>

#include "render/workers.h"

namespace {

constexpr std::size_t window_points = std::size_t{1} << 17;  // points held located at once

struct Window {
    const CurveStages& stages;
    int first;  // the window's first curve
};

}  // namespace

int curve_window(std::size_t points)
{
    const std::size_t threads = std::size_t(drawing_workers()) + 1;
    const std::size_t fitting = window_points / std::max<std::size_t>(points, 1);
    return int(std::max(fitting, threads + 1));
}

void run_curves(int curves, int window, const CurveStages& stages)
{
    const int workers = drawing_workers();
    for (int first = 0; first < curves; first += window) {
        Window window_of{stages, first};
        const auto locate = [](void* context, int slot) {
            const Window& w = *static_cast<const Window*>(context);
            w.stages.locate(w.stages.context, w.first + slot, slot);
        };
        const auto pass = [](void* context, int slot) {
            const Window& w = *static_cast<const Window*>(context);
            w.stages.pass(w.stages.context, w.first + slot, slot);
        };
        for_each_block_in_order(workers, std::min(window, curves - first), locate, pass,
                                &window_of);
    }
}
