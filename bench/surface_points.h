// Every point a program's picture visits, in its order: curves of constant x from umax down
// to umin, each from y = vmin up to vmax.
#pragma once

#include <vector>

#include "programs/settings.h"
#include "render/curves.h"

struct SurfacePoints {
    std::vector<float> x, y;        // the points, curve after curve
    std::vector<int> curve_starts;  // index of each curve's first point, then the count
};

// The same curves and points as the program's picture.
inline SurfacePoints surface_points(const PresetPicture& s)
{
    const std::vector<float> along = point_values(s.vmin, s.vmax, s.sample_step);
    SurfacePoints points;
    each_curve(s.umin, s.umax, s.curve_count, no_value_limit, [&](float x) {
        points.curve_starts.push_back(int(points.x.size()));
        for (const float y : along) {
            points.x.push_back(x);
            points.y.push_back(y);
        }
    });
    points.curve_starts.push_back(int(points.x.size()));
    return points;
}
