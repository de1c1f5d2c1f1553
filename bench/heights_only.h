// The floor of a picture's cost: every point draw_surface visits, computing only its height.
#pragma once

#include "programs/settings.h"

// The same curves and points as draw_surface with these settings; returns the heights' sum.
inline double sum_of_heights(const ProgramSettings& s)
{
    double sum = 0.0;
    auto curve = [&](float u) {
        for (float v = s.vmin; v < s.vmax; v = v + s.sample_step) sum += s.fz(u, v);
        sum += s.fz(u, s.vmax);
    };
    float u = s.umax;
    while (u > s.umin) {
        curve(u);
        u = float(double(u) - (double(s.umax) - s.umin) / s.curve_count);
    }
    curve(s.umin);
    return sum;
}
