// The floor of a picture's cost: every point a program's picture visits, computing only its height.
#pragma once

#include "programs/settings.h"
#include "render/curves.h"

// The same curves and points as the program's picture; returns the heights' sum.
inline double sum_of_heights(const PresetPicture& s)
{
    const std::vector<float> along = point_values(s.vmin, s.vmax, s.sample_step);
    double sum = 0.0;
    each_curve(s.umin, s.umax, s.curve_count, no_value_limit, [&](float x) {
        for (const float y : along) sum += s.fz(x, y);
    });
    return sum;
}
