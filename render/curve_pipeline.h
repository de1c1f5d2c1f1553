// Curves located side by side on the drawing's workers, passed through the horizons in order.
#pragma once

#include <cstddef>

// The two stages of drawing a curve. Curves go through a window of a few slots, for whatever
// the caller holds per curve: curve c gets slot c % window, once curve c - window has passed.
struct CurveStages {
    // Where the points of `curve` land, kept in `slot`; on any thread, many curves at once.
    void (*locate)(void* context, int curve, int slot);
    // The pass of `curve` through the horizons, from `slot`; on the calling thread, curve
    // 0, 1, 2, ... in that order, each as soon as it is located (locating later curves
    // meanwhile).
    void (*pass)(void* context, int curve, int slot);
    void* context;
};

// Curves in a window, for curves of `points` points each: about window_points points, and
// at least a curve for each thread that locates, and one more; one alone without workers.
int curve_window(std::size_t points);

// Runs both stages for curves 0 .. curves - 1, `window` (1 or more) in flight at a time, on
// the drawing's workers.
void run_curves(int curves, int window, const CurveStages& stages);
