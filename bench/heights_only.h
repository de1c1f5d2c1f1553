// The floor of a picture's cost: every point draw_surface visits, computing only its height.
#pragma once

#include "programs/surface.h"

constexpr float bench_umin = -5.0f, bench_umax = 5.0f;  // the programs' parameter ranges
constexpr float bench_vmin = -5.0f, bench_vmax = 5.0f;

// The same curves and points as draw_surface with these settings; returns the heights' sum.
inline double sum_of_heights(float sample_step, float curve_count)
{
    double sum = 0.0;
    auto curve = [&](float u) {
        for (float v = bench_vmin; v < bench_vmax; v = v + sample_step) sum += surface_z(u, v);
        sum += surface_z(u, bench_vmax);
    };
    float u = bench_umax;
    while (u > bench_umin) {
        curve(u);
        u = float(double(u) - (double(bench_umax) - bench_umin) / curve_count);
    }
    curve(bench_umin);
    return sum;
}
