// Sampling a surface's heights: where they come from, the two families of curves, and one curve.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "view/view.h"

// Fills z[i] with the height at (x[i], y[i]); a non-finite value marks a point to skip.
// May be called from several threads at once, each on a block of its own.
struct HeightSource {
    void (*fill)(const void* context, int count, const float* x, const float* y, float* z);
    const void* context;  // handed back to fill unchanged
};

struct SurfaceSettings {
    float x_min = -5.0f, x_max = 5.0f;  // the square's side along x, world units
    float y_min = -5.0f, y_max = 5.0f;  // the square's side along y, world units
    float curve_count = 100.0f;         // steps into which a family's curve range is divided
    float sample_step = 0.01f;          // increment along each curve, world units
    float z_scale = 1.0f;               // heights are drawn as (z - z_offset) z_scale
    float z_offset = 0.0f;              // see z_scale; 0 keeps the heights times z_scale exactly
    float clip_min = -std::numeric_limits<float>::infinity();  // heights outside clip_min..
    float clip_max = std::numeric_limits<float>::infinity();   // clip_max are left out
};

// The two families of curves a surface can be drawn with. Curves sit at u = umax, then
// u = float(double(u) - (double(umax) - umin) / curve_count) while u > umin, then exactly
// umin; along a curve v = vmin, v = v + sample_step while v < vmax, then exactly vmax
// (render/curves.h).
enum class Family {
    constant_x,  // u runs over the x range, v over the y range
    constant_y,  // u runs over the y range, v over the x range
};

// The family that runs more across the line of sight, drawn nearest the eye first.
struct CurveOrder {
    Family family;
    bool reversed;  // false: the curve at umax first, down to umin; true: umin first
};
CurveOrder curve_order(const Vec3& view_dir);  // constant x when |x| >= |y|, else constant y

// Most points one family keeps (4 bytes each): a family
// with more is left empty, drawn as nothing.
constexpr std::int64_t kept_point_limit = 1'000'000'000;

// Curves and points per curve of a family, counted by the sampling loops themselves.
struct FamilySize {
    std::int64_t curves = 0;            // 0: more than the limit, or u never passes umin
    std::int64_t points_per_curve = 0;  // 0: more than the limit, or v never reaches vmax
};
FamilySize family_size(const SurfaceSettings& settings, Family family, std::int64_t limit);

struct PointCounts {
    std::int64_t finite = 0;   // points with a finite height: drawn or hidden
    std::int64_t skipped = 0;  // points whose height is not finite: never drawn nor recorded
    std::int64_t clipped = 0;  // of the finite ones, those outside the clip: never drawn
};

// The parameters of a family: u of each curve in sampling order (umax first) and v along
// every curve; both empty when the family has more than `limit` points or never ends.
struct FamilyValues {
    std::vector<float> u, v;
};
FamilyValues family_values(const SurfaceSettings& settings, Family family, std::int64_t limit);

// Whether a height is finite, read from its bits: no comparison of a NaN, which would raise
// the invalid-operation exception (and fault where that traps).
bool finite_height(float z);
// Whether a height is drawn: finite, within the clip, and still a float once drawn.
bool usable_height(float z, const SurfaceSettings& settings);
// Whether the settings draw every finite height as it is: no clip, z_scale 1, z_offset 0.
bool draws_every_finite(const SurfaceSettings& settings);
// Whether usable_height holds for every one of z[0 .. count - 1]; where the settings draw
// every finite height as it is (no clip, z_scale 1, z_offset 0), read from the bits alone.
bool all_usable_heights(const float* z, std::size_t count, const SurfaceSettings& settings);
// The height as projected: (z - z_offset) z_scale, in double, held as a float. Inline: a
// turn works it out for every point drawn, and again for the neighbours of its sides seen.
inline float drawn_height(float z, const SurfaceSettings& settings)
{
    return float((double(z) - settings.z_offset) * settings.z_scale);
}

// What one curve's heights hold.
struct CurveSummary {
    PointCounts counts;
    float lowest = std::numeric_limits<float>::infinity();    // of the finite heights
    float highest = -std::numeric_limits<float>::infinity();  // of the finite heights
};

// Fills z[0 .. along.size() - 1] with the heights along the family's curve at u; touches
// nothing else, so that curves can be sampled side by side.
void fill_curve(const HeightSource& source, Family family, float u, const std::vector<float>& along,
                float* z);
// fill_curve, and what the heights hold.
CurveSummary sample_curve(const HeightSource& source, Family family, float u,
                          const std::vector<float>& along, float* z);
