// The floor of a picture's cost on the drawing's workers: every point a program's picture visits,
// its heights computed a curve a block on the pool and read back in drawing order.
#pragma once

#include <vector>

#include "programs/settings.h"
#include "render/curves.h"
#include "render/workers.h"

// The same curves and points as sum_of_heights (heights_only.h), and the same sum, bit for
// bit: each curve's heights filled into its own row, the rows added up in order.
inline double sum_of_heights_in_order(const PresetPicture& s, int workers)
{
    struct Curves {
        const PresetPicture& s;
        std::vector<float> u, v;     // each curve's u; the v every curve visits
        std::vector<double> height;  // a row a curve
        double sum = 0.0;
    } c{s, {}, {}, {}};
    c.v = point_values(s.vmin, s.vmax, s.sample_step);
    c.u = curve_values(s.umin, s.umax, s.curve_count);
    c.height.resize(c.u.size() * c.v.size());
    const auto fill = [](void* context, int curve) {
        Curves& k = *static_cast<Curves*>(context);
        double* row = &k.height[std::size_t(curve) * k.v.size()];
        for (std::size_t i = 0; i < k.v.size(); ++i)
            row[i] = k.s.fz(k.u[std::size_t(curve)], k.v[i]);
    };
    const auto consume = [](void* context, int curve) {
        Curves& k = *static_cast<Curves*>(context);
        const double* row = &k.height[std::size_t(curve) * k.v.size()];
        for (std::size_t i = 0; i < k.v.size(); ++i) k.sum += row[i];
    };
    for_each_block_in_order(workers, int(c.u.size()), fill, consume, &c);
    return c.sum;
}
