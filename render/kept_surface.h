// Heights of z = f(x, y) sampled once and kept, drawn from any side with hidden parts removed.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "gfx/graphics.h"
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
// umin; along a curve v = vmin, v = v + sample_step while v < vmax, then exactly vmax.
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

// Most points one family keeps (4 bytes each, 1 more where some are not usable): a family
// with more is left empty, drawn as nothing.
constexpr std::int64_t kept_point_limit = 1'000'000'000;

// Curves and points per curve of a family, counted by the sampling loops themselves.
struct FamilySize {
    std::int64_t curves = 0;            // 0: more than the limit, or u never passes umin
    std::int64_t points_per_curve = 0;  // 0: more than the limit, or v never reaches vmax
};
FamilySize family_size(const SurfaceSettings& settings, Family family, std::int64_t limit);

// The bands of a side coloured by height, low to high: blue, cyan, green, yellow, red and the
// light shades between; band i covers lowest + i (highest - lowest) / count and up.
constexpr int height_band_colours[] = {1, 9, 3, 11, 2, 10, 14, 12, 4};
constexpr int height_band_count = int(sizeof height_band_colours / sizeof height_band_colours[0]);

struct SurfaceColours {
    int top = 2;                   // colour of the top side, 0..15
    int under = 15;                // colour of the underside, 0..15
    bool top_by_height = false;    // true: the top side in bands from low (blue) to high (red)
    bool under_by_height = false;  // true: the underside in the same bands
};

struct HeightBounds {
    float lowest = 0.0f, highest = 0.0f;  // of the heights drawn, before z_scale; 0: none
};

struct PointCounts {
    std::int64_t finite = 0;   // points with a finite height: drawn or hidden
    std::int64_t skipped = 0;  // points whose height is not finite: never drawn nor recorded
    std::int64_t clipped = 0;  // of the finite ones, those outside the clip: never drawn
};

constexpr float fit_margin = 0.04f;  // fit's margin on every side, of the smaller picture side

struct Fit {
    bool ok = false;        // false: no finite point to fit, nothing changed
    float scale = 0.0f;     // pixels per unit on the plane
    float centre_x = 0.0f;  // pixel column of the plane centre, a whole number
    float centre_y = 0.0f;  // pixel row of the plane centre, a whole number
};

// The heights of one surface, sampled per family the first time a view needs that family and
// kept; a draw from a new view projects the kept heights again and runs fresh horizons.
class KeptSurface {
public:
    KeptSurface(HeightSource source, const SurfaceSettings& settings);

    // Samples the family now unless it is kept already; draw, fit and counts do this
    // themselves when they need it.
    void sample(Family family);
    PointCounts counts(Family family);          // of the family's sampled points
    HeightBounds height_bounds(Family family);  // of the family's sampled points
    // The finite heights of the family's points, every `every`-th of them in sampling order.
    std::vector<float> finite_heights(Family family, std::size_t every);
    // Draws the heights kept as (z - offset) scale from now on, leaving out those outside
    // clip_min..clip_max (the settings' other fields stay).
    void set_heights_drawn(float offset, float scale, float clip_min, float clip_max);

    // Draws the family curve_order(view_state.view_dir) gives, nearest curve first, as
    // draw_surface does: both horizon tests for every point, a column's first point ends in
    // the under colour. Needs setup_view and an open screen.
    void draw(const SurfaceColours& colours);

    // The largest scale, and the whole-number centre, at which every finite point of the
    // family the view draws, and, when axes_length > 0, the origin and the ends of the axes
    // draw_axes(axes_length, ...) draws, land inside a width x height picture with a small
    // margin, centred. Needs setup_view; reads no scale or centre.
    Fit fit(int width, int height, int axes_length);

    const SurfaceSettings& settings() const { return settings_; }

    // Whether the last draw's horizons cover the pixel: it lies between the highest and the
    // lowest row drawn in its column, where the surface hides what lies behind it.
    bool covers(int column, int row) const;

private:
    struct Kept {
        bool sampled = false;
        std::vector<float> u;  // each curve's parameter, in sampling order (umax first)
        std::vector<float> v;  // the parameter along a curve, the same for every curve
        std::vector<float> z;  // heights, curve by curve: z[curve * v.size() + point], as
                               // sampled
        std::vector<std::uint8_t> usable;  // per point as z; 0: not finite, outside the clip,
                                           // or not a float once drawn; empty: all usable
        std::vector<float> scaled;         // the heights as projected, 0 where not usable; empty:
                                           // z itself (all usable, z_scale 1, z_offset 0)
        PointCounts counts;
        float lowest = 0.0f, highest = 0.0f;  // usable heights' range; equal when none
    };

    void apply_heights(Kept& k);  // usable, scaled, clipped, lowest and highest from z

    Kept& kept(Family family);  // the family, sampled now if it is not kept yet
    // A curve's heights as projected: times z_scale.
    static const float* scaled_heights(const Kept& k, std::size_t curve);

    HeightSource source_;
    SurfaceSettings settings_;
    Kept families_[2];       // constant_x, constant_y
    std::vector<Pixel> at_;  // where each point of the family drawn lands, curve by curve
    CurveLocator locator_;   // the view's tables for the family drawn
    std::array<std::int16_t, max_screen_width> upper_;  // smallest row plotted; 9999: none yet
    std::array<std::int16_t, max_screen_width> lower_;  // largest row plotted; -9999: none yet
};
