// Every point draw_surface visits with a program's settings, in its order: curves of
// constant x from umax down to umin, each from y = vmin up to vmax.
#pragma once

#include <vector>

#include "programs/settings.h"

struct SurfacePoints {
    std::vector<float> x, y;        // the points, curve after curve
    std::vector<int> curve_starts;  // index of each curve's first point, then the count
};

// The same curves and points as draw_surface with these settings.
inline SurfacePoints surface_points(const ProgramSettings& s)
{
    const float umin = s.umin, umax = s.umax, vmin = s.vmin, vmax = s.vmax;
    const float sample_step = s.sample_step, curve_count = s.curve_count;
    SurfacePoints points;
    auto curve = [&](float u) {
        points.curve_starts.push_back(int(points.x.size()));
        auto visit = [&](float v) {
            points.x.push_back(u);
            points.y.push_back(v);
        };
        for (float v = vmin; v < vmax; v = v + sample_step) visit(v);
        visit(vmax);
    };
    float u = umax;
    while (u > umin) {
        curve(u);
        u = float(double(u) - (double(umax) - umin) / curve_count);
    }
    curve(umin);
    points.curve_starts.push_back(int(points.x.size()));
    return points;
}
