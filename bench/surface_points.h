// Every point draw_surface visits over the programs' square, in its order: curves of
// constant x from 5 down to -5, each from y = -5 up to 5.
#pragma once

#include <vector>

struct SurfacePoints {
    std::vector<float> x, y;        // the points, curve after curve
    std::vector<int> curve_starts;  // index of each curve's first point, then the count
};

// The same curves and points as draw_surface with these settings.
inline SurfacePoints surface_points(float sample_step, float curve_count)
{
    constexpr float umin = -5.0f, umax = 5.0f, vmin = -5.0f, vmax = 5.0f;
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
