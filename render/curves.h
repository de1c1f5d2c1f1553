// The one rule that steps between the curves of a surface and along each curve.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

constexpr std::int64_t no_value_limit = std::numeric_limits<std::int64_t>::max();

// Visits u = umax, then u = float(double(u) - (double(umax) - umin) / curve_count) while
// u > umin, then exactly umin. Stops early with false when there would be more than `limit`
// values or u stops falling.
template <class Visit>
bool each_curve(float umin, float umax, float curve_count, std::int64_t limit, Visit visit)
{
    if (!(curve_count > 0.0f)) return false;
    std::int64_t visited = 0;
    float u = umax;
    while (u > umin) {
        if (visited + 2 > limit) return false;  // room for this one and the one at umin
        visit(u);
        ++visited;
        const float next = float(double(u) - (double(umax) - umin) / curve_count);
        if (!(next < u)) return false;
        u = next;
    }
    if (visited + 1 > limit) return false;
    visit(umin);
    return true;
}

// Visits v = vmin, v = v + step while v < vmax, then exactly vmax; false as each_curve.
template <class Visit>
bool each_point(float vmin, float vmax, float step, std::int64_t limit, Visit visit)
{
    if (!(step > 0.0f)) return false;
    std::int64_t visited = 0;
    for (float v = vmin; v < vmax;) {
        if (visited + 2 > limit) return false;  // room for this one and the one at vmax
        visit(v);
        ++visited;
        const float next = v + step;
        if (!(next > v)) return false;
        v = next;
    }
    if (visited + 1 > limit) return false;
    visit(vmax);
    return true;
}

// The values each_curve visits, in its order; empty when it stops early.
inline std::vector<float> curve_values(float umin, float umax, float curve_count,
                                       std::int64_t limit = no_value_limit)
{
    std::vector<float> u;
    if (!each_curve(umin, umax, curve_count, limit, [&](float value) { u.push_back(value); }))
        u.clear();
    return u;
}

// The values each_point visits, in its order; empty when it stops early.
inline std::vector<float> point_values(float vmin, float vmax, float step,
                                       std::int64_t limit = no_value_limit)
{
    std::vector<float> v;
    if (!each_point(vmin, vmax, step, limit, [&](float value) { v.push_back(value); })) v.clear();
    return v;
}
