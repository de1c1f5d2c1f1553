// Sampling a surface's heights along the curves of either family.
#include "sampling.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "render/curves.h"

namespace {

// Turns a surface's settings into the u and v values of one family of curves, and fills the
// heights along a curve through the caller's HeightSource. The family decides which axis u runs
// over, and sizes are counted against a limit before values are built. The height tests then judge
// what fill_curve wrote. Nothing is kept between calls, so curves may be sampled side by side
// where the source allows it.
constexpr int sample_block = 1024;  // points handed to the height source at once

struct Ranges {
    float umin, umax;  // the curves' parameter
    float vmin, vmax;  // the parameter along a curve
};

Ranges ranges_of(const SurfaceSettings& s, Family family)
{
    if (family == Family::constant_x) return {s.x_min, s.x_max, s.y_min, s.y_max};
    return {s.y_min, s.y_max, s.x_min, s.x_max};
}

}  // namespace

// The larger horizontal component picks the family and its sign the order: (0.6, -0.8) gives
// constant_y, reversed. A tie goes to constant_x.
CurveOrder curve_order(const Vec3& view_dir)
{
    if (std::fabs(view_dir.x) >= std::fabs(view_dir.y))
        return {Family::constant_x, view_dir.x < 0.0f};
    return {Family::constant_y, view_dir.y < 0.0f};
}

FamilySize family_size(const SurfaceSettings& settings, Family family, std::int64_t limit)
{
    const Ranges r = ranges_of(settings, family);
    FamilySize size;
    const bool curves_end =
        each_curve(r.umin, r.umax, settings.curve_count, limit, [&](float) { ++size.curves; });
    const bool points_end = each_point(r.vmin, r.vmax, settings.sample_step, limit,
                                       [&](float) { ++size.points_per_curve; });
    // A loop cut short leaves a partial count, so both counts go back to 0.
    if (!curves_end || !points_end) return {};
    return size;
}

FamilyValues family_values(const SurfaceSettings& settings, Family family, std::int64_t limit)
{
    const FamilySize size = family_size(settings, family, limit);
    // The zero test guards the division, and dividing avoids a product that could overflow: with
    // limit 1000 and 300 curves, 3 points a curve pass and 4 do not.
    if (size.curves == 0 || size.points_per_curve > limit / size.curves) return {};
    const Ranges r = ranges_of(settings, family);
    return {curve_values(r.umin, r.umax, settings.curve_count, limit),
            point_values(r.vmin, r.vmax, settings.sample_step, limit)};
}

bool finite_height(float z)
{
    constexpr std::uint32_t exponent = 0x7f800000u;  // all ones: infinite or NaN
    return (std::bit_cast<std::uint32_t>(z) & exponent) != exponent;
}

bool usable_height(float z, const SurfaceSettings& s)
{
    // finite_height comes first so that no NaN reaches the comparisons. The product is taken in
    // double: 1e30 scaled by 1e10 is seen to pass the float range.
    return finite_height(z) && z >= s.clip_min && z <= s.clip_max &&
           std::fabs((double(z) - s.z_offset) * s.z_scale) <= std::numeric_limits<float>::max();
}

bool draws_every_finite(const SurfaceSettings& s)
{
    constexpr float everything = std::numeric_limits<float>::infinity();
    return double(s.z_scale) == 1.0 && double(s.z_offset) == 0.0 && s.clip_min == -everything &&
           s.clip_max == everything;
}

bool all_usable_heights(const float* z, std::size_t count, const SurfaceSettings& s)
{
    // Stays true for a count of 0; &= reads on to the end even after a failure.
    bool all = true;
    if (draws_every_finite(s)) {
        for (std::size_t i = 0; i < count; ++i) all &= finite_height(z[i]);
    } else {
        for (std::size_t i = 0; i < count; ++i) all &= usable_height(z[i], s);
    }
    return all;
}

void fill_curve(const HeightSource& source, Family family, float u, const std::vector<float>& along,
                float* z)
{
    float fixed[sample_block];
    std::fill(fixed, fixed + sample_block, u);
    const int count = int(along.size());
    for (int first = 0; first < count; first += sample_block) {
        // The last block may be short: 2500 points go as 1024, 1024 and 452, all sharing the one
        // filled `fixed`.
        const int n = std::min(sample_block, count - first);
        const float* v = along.data() + first;
        if (family == Family::constant_x) {
            source.fill(source.context, n, fixed, v, z + first);
        } else {
            source.fill(source.context, n, v, fixed, z + first);
        }
    }
}

CurveSummary sample_curve(const HeightSource& source, Family family, float u,
                          const std::vector<float>& along, float* z)
{
    fill_curve(source, family, u, along, z);
    // With no finite height, lowest stays above highest. The clip is not applied here, so
    // counts.clipped stays 0.
    CurveSummary summary;
    const int count = int(along.size());
    for (int i = 0; i < count; ++i) {
        if (!finite_height(z[i])) {
            ++summary.counts.skipped;
            continue;
        }
        ++summary.counts.finite;
        summary.lowest = std::min(summary.lowest, z[i]);
        summary.highest = std::max(summary.highest, z[i]);
    }
    return summary;
}
