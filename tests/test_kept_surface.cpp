// Kept heights drawn from every side: sound pictures, skipped points, far points and the fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "drawn_pixels.h"
#include "gfx/graphics.h"
#include "platform/fp_hold.h"
#include "render/kept_surface.h"
#include "render/render.h"
#include "render/workers.h"
#include "support.h"
#include "view/view.h"

namespace {

constexpr int top = 2;
constexpr int under = 15;
constexpr int max_column = 639;  // of the test screen
constexpr int max_row = 479;

using Height = double (*)(double x, double y);

// A surface for the tests: z = f(T(x, y)), T a turn about z by quarter turns, then
// optionally the mirror in x = y. Each point the renderer samples is recorded.
struct Surface {
    Height f;
    int quarter_turns = 0;                 // T turns (x, y) by -90 degrees this many times
    bool mirrored = false;                 // then swaps x and y
    std::vector<Vec3>* sampled = nullptr;  // where each sampled point went, when not null
    std::mutex* recording = nullptr;       // held while recording: curves are sampled side by side
};

// Read from the bits: a comparison with a NaN would trap in this test program.
bool defined(float z)
{
    return (std::bit_cast<std::uint32_t>(z) & 0x7f800000u) != 0x7f800000u;
}

void fill(const void* context, int count, const float* x, const float* y, float* z)
{
    const HeldFloatTraps held;  // as `surface` runs: log(0), 1/0 give infinities, not faults
    const Surface& s = *static_cast<const Surface*>(context);
    for (int i = 0; i < count; ++i) {
        double px = x[i], py = y[i];
        for (int k = 0; k < s.quarter_turns; ++k) {
            const double turned_x = py;
            py = -px;
            px = turned_x;
        }
        if (s.mirrored) std::swap(px, py);
        z[i] = float(s.f(px, py));
        if (s.sampled) {
            const std::lock_guard<std::mutex> hold(*s.recording);
            s.sampled->push_back({x[i], y[i], z[i]});
        }
    }
}

// Hills and a hollow at different places, and a tilt: no symmetry a swap could hide behind.
double lopsided(double x, double y)
{
    const double hill = 2.5 * std::exp(-((x - 2) * (x - 2) + (y + 1.5) * (y + 1.5)));
    const double hollow = 1.5 * std::exp(-((x + 1) * (x + 1) + (y - 2) * (y - 2)) / 2);
    return hill - hollow + 0.15 * x - 0.1 * x * y / 5 + 0.3 * std::sin(x + 2 * y);
}

SurfaceSettings coarse()
{
    SurfaceSettings s;
    s.curve_count = 40.0f;
    s.sample_step = 0.02f;
    return s;
}

void set_view(Vec3 dir, float scale, ViewRules rules = ViewRules::any_side)
{
    view_state = ViewState{};
    view_state.rules = rules;
    view_state.view_dir = dir;
    view_state.scale = scale;
    view_state.centre_x = float(max_column / 2);
    view_state.centre_y = float(max_row / 2);
    setup_view();
}

PixelMap picture(KeptSurface& kept, Vec3 dir, SurfaceColours colours = {top, under, false},
                 float scale = 30.0f)
{
    open_test_screen();
    set_view(dir, scale);
    kept.draw(colours);
    PixelMap drawn = drawn_pixels();
    closegraph();
    return drawn;
}

// Pixels of `a` that `b` lacks in that colour within one column and one row, after `a`'s
// pixel at (column, row) has been moved to where(column, row).
template <class Where>
int unmatched(const PixelMap& a, const PixelMap& b, Where where)
{
    int missing = 0;
    for (const auto& [at, colour] : a) {
        const auto [column, row] = where(at.first, at.second);
        bool found = false;
        for (int dc = -1; dc <= 1 && !found; ++dc)
            for (int dr = -1; dr <= 1 && !found; ++dr) {
                const auto other = b.find({column + dc, row + dr});
                found = other != b.end() && other->second == colour;
            }
        if (!found) ++missing;
    }
    return missing;
}

Vec3 turned(Vec3 d, int quarter_turns)  // by +90 degrees about z, this many times
{
    for (int k = 0; k < quarter_turns; ++k) d = {-d.y, d.x, d.z};
    return d;
}

}  // namespace

// A view and the same world turned about z, or mirrored in x = y, give the same picture, or
// its mirror image, up to a pixel where rounding moves an edge.
TEST(Sides, TurnedOrMirroredWorldGivesTheSameOrTheMirrorPicture)
{
    struct Case {
        const char* what;
        Vec3 view;
        int quarter_turns;
        bool mirrored;
    };
    const Case cases[] = {
        {"turned 90 degrees", {3, 1, 0.5f}, 1, false},
        {"turned 180 degrees", {3, 1, 0.5f}, 2, false},
        {"turned 270 degrees", {3, 1, 0.5f}, 3, false},
        {"from near the y axis, turned 90", {1, 3, 0.8f}, 1, false},
        {"from below, turned 180", {3, 1, -0.5f}, 2, false},
        {"mirrored in x = y", {3, 1, 0.5f}, 0, true},
        {"steep, mirrored in x = y", {0.2f, -3, 1}, 0, true},
    };
    constexpr double tolerance = 0.01;  // of the drawn pixels: edges that rounding moves
    const Surface original{lopsided};
    KeptSurface first({fill, &original}, coarse());
    for (const Case& c : cases) {
        const Surface moved{lopsided, c.quarter_turns, c.mirrored};
        KeptSurface second({fill, &moved}, coarse());
        Vec3 view = turned(c.view, c.quarter_turns);
        if (c.mirrored) view = {c.view.y, c.view.x, c.view.z};
        const PixelMap a = picture(first, c.view);
        const PixelMap b = picture(second, view);
        // Mirrored, column c + f (0 < f < 1) comes back as 2 * 319 - c - f: column 637 - c.
        auto where = [&](int column, int row) {
            return std::pair{c.mirrored ? 2 * (max_column / 2) - 1 - column : column, row};
        };
        auto back = [&](int column, int row) { return where(column, row); };
        const int a_missing = unmatched(a, b, where);
        const int b_missing = unmatched(b, a, back);
        EXPECT_GT(a.size(), 2000u) << c.what;
        EXPECT_LE(a_missing, tolerance * double(a.size()))
            << c.what << ": " << a_missing << " of " << a.size() << " pixels unmatched";
        EXPECT_LE(b_missing, tolerance * double(b.size()))
            << c.what << ": " << b_missing << " of " << b.size() << " pixels unmatched";
    }
}

namespace {

// Flat, with one tall narrow peak at (0, 3): the only high ground.
double peak_at_0_3(double x, double y)
{
    return 4.0 * std::exp(-4.0 * (x * x + (y - 3) * (y - 3)));
}

}  // namespace

// From every side the peak appears on the viewer's right or left as the world says (never
// mirrored), and the square keeps its width (never squashed).
TEST(Sides, EveryViewIsSound)
{
    struct Case {
        const char* what;
        Vec3 view;
        bool peak_on_the_right;  // (0, 3) lies to the right of a viewer at view looking back
    };
    const Case cases[] = {
        {"the programs' view", {3, 1, 0.5f}, true},
        {"from -x", {-3, 1, 0.5f}, false},
        {"from near +y", {1, 3, 0.5f}, true},
        {"from near -y, steep", {0.2f, -3, 1}, true},
        {"nearly straight above, from +x", {0.05f, 0, 1}, true},
        {"from -x, steep", {-1, -0.5f, 2}, false},
    };
    const Surface s{peak_at_0_3};
    KeptSurface kept({fill, &s}, coarse());
    for (const Case& c : cases) {
        const PixelMap drawn = picture(kept, c.view, {top, under, true});
        // The peak's top is in the highest band's colour, red; the origin's column for
        // reference.
        set_view(c.view, 30.0f);
        const int origin = project_to_pixel(0, 0, 0).column;
        int red = 0;
        long long columns = 0;
        int left = max_column, right = 0;
        for (const auto& [at, colour] : drawn) {
            left = std::min(left, at.first);
            right = std::max(right, at.first);
            if (colour != 4) continue;
            ++red;
            columns += at.first;
        }
        ASSERT_GT(red, 0) << c.what << ": the peak is not in sight";
        const double peak = double(columns) / red;
        EXPECT_EQ(peak > origin, c.peak_on_the_right)
            << c.what << ": peak at column " << peak << ", origin at " << origin;
        // The square's sides are 10 long: seen from anywhere, its width on the screen is at
        // least its smallest across the line of sight, 10 * 0.8 at the plane, times the scale.
        EXPECT_GE(right - left, int(10 * 0.8 * 30 * 0.95)) << c.what << ": squashed";
    }
}

namespace {

double flat(double, double)
{
    return 0.0;
}

}  // namespace

// A plane seen from above shows its top side; from below, its underside only.
TEST(Sides, FromBelowTheUndersideShows)
{
    const Surface s{flat};
    KeptSurface kept({fill, &s}, coarse());
    struct Case {
        const char* what;
        Vec3 view;
        // Share of the drawn pixels in the top colour; a few points of a curve that climbs
        // within a column show their top side from below too.
        double least_top, most_top;
    };
    const Case cases[] = {
        {"from above", {3, 1, 0.5f}, 0.9, 1.0},
        {"from below", {3, 1, -0.5f}, 0.0, 0.01},
        {"straight below", {0, 0, -1}, 0.0, 0.01},
        {"from below, the other side", {-1, -3, -0.7f}, 0.0, 0.01},
    };
    for (const Case& c : cases) {
        const PixelMap drawn = picture(kept, c.view);
        int tops = 0;
        for (const auto& [at, colour] : drawn) tops += colour == top;
        ASSERT_GT(drawn.size(), 1000u) << c.what;
        const double share = double(tops) / double(drawn.size());
        EXPECT_GE(share, c.least_top) << c.what;
        EXPECT_LE(share, c.most_top) << c.what;
    }
}

namespace {

Height current = nullptr;  // the function the coordinate functions below draw

// draw_surface's view of a surface whose undefined points are moved far off the screen:
// sampled, neither drawn nor recorded in a horizon.
double held_height(float u, float v)
{
    const HeldFloatTraps held;
    return current(u, v);
}
double surface_x(float u, float)
{
    return u;
}
double off_screen_if_undefined_y(float u, float v)
{
    return defined(float(held_height(u, v))) ? double(v) : 1e4;
}
double zero_if_undefined_z(float u, float v)
{
    const float z = float(held_height(u, v));
    return defined(z) ? double(z) : 0.0;
}

double log_of_x(double x, double y)
{
    return std::log(x) + 0.2 * y;
}
double one_over_xy(double x, double y)
{
    return 1 / (x * y);
}
double root_of_x(double x, double y)
{
    return std::sqrt(x) * std::cos(y);
}
double nowhere(double x, double)
{
    return std::sqrt(-1.0 - x * x);
}

}  // namespace

// Points where the function is not finite are counted, neither drawn nor recorded: the
// picture is the one draw_surface gives with those points moved off the screen.
TEST(Skipped, CountedNeitherDrawnNorRecorded)
{
    struct Case {
        const char* what;
        Height f;
        SurfaceSettings settings;
        long long skipped;  // -1: as many as the height source gave
    };
    SurfaceSettings quarter = coarse();  // every quarter from -1 to 1: x = 0 and y = 0 sampled
    quarter.x_min = quarter.y_min = -1.0f;
    quarter.x_max = quarter.y_max = 1.0f;
    quarter.curve_count = 8.0f;
    quarter.sample_step = 0.25f;
    const Case cases[] = {
        {"log(x): x <= 0 skipped", log_of_x, coarse(), -1},
        {"1/(x*y): the axes skipped, 9 + 9 - 1", one_over_xy, quarter, 17},
        {"sqrt(x): x < 0 skipped", root_of_x, coarse(), -1},
    };
    for (const Case& c : cases) {
        std::vector<Vec3> sampled;
        std::mutex recording;
        const Surface s{c.f, 0, false, &sampled, &recording};
        KeptSurface kept({fill, &s}, c.settings);
        const PointCounts counts = kept.counts(Family::constant_x);
        long long undefined = 0;
        for (const Vec3& p : sampled) undefined += !defined(p.z);
        ASSERT_GT(undefined, 0) << c.what;
        EXPECT_EQ(counts.skipped, c.skipped < 0 ? undefined : c.skipped) << c.what;
        EXPECT_EQ(counts.skipped, undefined) << c.what;
        EXPECT_EQ(counts.finite + counts.skipped, (long long)sampled.size()) << c.what;

        const Vec3 view{3, 1, 0.5f};
        const PixelMap got = picture(kept, view);
        current = c.f;
        open_test_screen();
        set_view(view, 30.0f, ViewRules::classic);
        draw_surface(surface_x, off_screen_if_undefined_y, zero_if_undefined_z, c.settings.x_min,
                     c.settings.x_max, c.settings.y_min, c.settings.y_max,
                     {c.settings.curve_count, c.settings.sample_step}, top, under);
        const PixelMap expected = drawn_pixels();
        closegraph();
        EXPECT_GT(expected.size(), 40u) << c.what;
        EXPECT_TRUE(got == expected) << c.what << describe_difference(expected, got);
    }
}

TEST(Skipped, NowhereFiniteDrawsNothingAndFitsNothing)
{
    const Surface s{nowhere};
    KeptSurface kept({fill, &s}, coarse());
    EXPECT_TRUE(picture(kept, {3, 1, 0.5f}).empty());
    set_view({3, 1, 0.5f}, 30.0f);
    EXPECT_FALSE(kept.fit(640, 480, 0).ok);
    const PointCounts counts = kept.counts(Family::constant_x);
    const FamilySize size = family_size(coarse(), Family::constant_x, 1'000'000);
    EXPECT_EQ(counts.finite, 0);
    EXPECT_EQ(counts.skipped, size.curves * size.points_per_curve);
}

namespace {

// One point, at (x, y) and a height of its own.
struct OnePoint {
    float x, y, z;
};

void one_height(const void* context, int count, const float*, const float*, float* z)
{
    for (int i = 0; i < count; ++i) z[i] = static_cast<const OnePoint*>(context)->z;
}

}  // namespace

// Positions beyond the 16-bit range wrap under the classic rules only; points behind or at
// the eye land nowhere under either.
TEST(FarPoints, OffTheScreenNotWrapped)
{
    struct Case {
        const char* what;
        OnePoint point;
        ViewRules rules;
        PixelMap drawn;
    };
    // Looking along -x from (10000, 0, 0): world (0, y, z) lands on column y and row -z.
    const PixelMap at_3_7{{{3, 7}, under}};
    const Case cases[] = {
        {"on the screen", {0, 3.5f, -7.5f}, ViewRules::any_side, at_3_7},
        {"column 65539: off the screen", {0, 65539.5f, -7.5f}, ViewRules::any_side, {}},
        {"column 65539 wraps to 3, classic", {0, 65539.5f, -7.5f}, ViewRules::classic, at_3_7},
        {"row 65543: off the screen", {0, 3.5f, -65543.5f}, ViewRules::any_side, {}},
        {"row 65543 wraps to 7, classic", {0, 3.5f, -65543.5f}, ViewRules::classic, at_3_7},
        {"row -32769: off the screen", {0, 3.5f, 32769.5f}, ViewRules::any_side, {}},
        {"behind the eye", {20000, 3.5f, -7.5f}, ViewRules::any_side, {}},
        {"behind the eye, classic", {20000, 3.5f, -7.5f}, ViewRules::classic, {}},
        {"at the eye", {10000, 0, 0}, ViewRules::any_side, {}},
        {"at the eye, classic", {10000, 0, 0}, ViewRules::classic, {}},
    };
    for (const Case& c : cases) {
        SurfaceSettings one;
        one.x_min = one.x_max = c.point.x;
        one.y_min = one.y_max = c.point.y;
        KeptSurface kept({one_height, &c.point}, one);
        open_test_screen();
        set_view({1, 0, 0}, 1.25f, c.rules);
        view_state.centre_x = view_state.centre_y = 0.0f;
        kept.draw({top, under, false});
        const PixelMap got = drawn_pixels();
        closegraph();
        EXPECT_TRUE(got == c.drawn) << c.what << describe_difference(c.drawn, got);
    }
}

// The fit: every finite point, and the axes when asked, inside the picture with the margin;
// as large as that allows; centred.
TEST(Fit, EverythingInsideLargestCentred)
{
    struct Case {
        const char* what;
        Height f;
        Vec3 view;
        int width, height, axes;
    };
    const Case cases[] = {
        {"the programs' view", lopsided, {3, 1, 0.5f}, 640, 480, 0},
        {"from -x, a tall picture", lopsided, {-3, 1, 0.5f}, 200, 1000, 0},
        {"straight above, the smallest picture", lopsided, {0, 0, 1}, 64, 48, 0},
        {"steep, the largest picture, axes", lopsided, {0.2f, -3, 1}, 3840, 2160, 7},
        {"axes longer than the surface", peak_at_0_3, {3, 1, 0.5f}, 640, 480, 20},
        {"skipped points left out", log_of_x, {1, 3, 0.5f}, 640, 480, 0},
    };
    for (const Case& c : cases) {
        std::vector<Vec3> sampled;
        std::mutex recording;
        const Surface s{c.f, 0, false, &sampled, &recording};
        KeptSurface kept({fill, &s}, coarse());
        set_view(c.view, 1.0f);
        const Fit fit = kept.fit(c.width, c.height, c.axes);
        ASSERT_TRUE(fit.ok) << c.what;
        EXPECT_EQ(fit.centre_x, std::round(fit.centre_x)) << c.what;
        EXPECT_EQ(fit.centre_y, std::round(fit.centre_y)) << c.what;
        view_state.scale = fit.scale;
        view_state.centre_x = fit.centre_x;
        view_state.centre_y = fit.centre_y;

        std::vector<Vec3> points;
        for (const Vec3& p : sampled)
            if (defined(p.z)) points.push_back(p);
        ASSERT_FALSE(points.empty()) << c.what;
        const float end = float(c.axes);
        if (c.axes > 0)
            points.insert(points.end(), {{0, 0, 0}, {end, 0, 0}, {0, end, 0}, {0, 0, end}});
        int left = c.width, right = -1, high = c.height, low = -1;
        for (const Vec3& p : points) {
            const Pixel at = project_to_pixel(p.x, p.y, p.z);
            left = std::min(left, int(at.column));
            right = std::max(right, int(at.column));
            high = std::min(high, int(at.row));
            low = std::max(low, int(at.row));
        }
        const int margin = std::max(1, int(std::lround(0.04 * std::min(c.width, c.height))));
        EXPECT_GE(left, margin) << c.what;
        EXPECT_LE(right, c.width - 1 - margin) << c.what;
        EXPECT_GE(high, margin) << c.what;
        EXPECT_LE(low, c.height - 1 - margin) << c.what;
        // Largest: one direction fills its room to within the pixel kept for rounding.
        const int slack_h = (c.width - 1 - 2 * margin) - (right - left);
        const int slack_v = (c.height - 1 - 2 * margin) - (low - high);
        EXPECT_LE(std::min(slack_h, slack_v), 2) << c.what;
        // Centred: equal gaps on either side, up to the centre's rounding.
        EXPECT_LE(std::abs((left - margin) - (c.width - 1 - margin - right)), 2) << c.what;
        EXPECT_LE(std::abs((high - margin) - (c.height - 1 - margin - low)), 2) << c.what;
    }
}

TEST(Families, OrderFollowsTheViewAndSizesFollowTheLoops)
{
    struct OrderCase {
        Vec3 view;
        Family family;
        bool reversed;
    };
    const OrderCase orders[] = {
        {{3, 1, 0.5f}, Family::constant_x, false}, {{-3, 1, 0.5f}, Family::constant_x, true},
        {{1, 3, 0.5f}, Family::constant_y, false}, {{0.2f, -3, 1}, Family::constant_y, true},
        {{0, 0, 1}, Family::constant_x, false},    {{2, -2, 1}, Family::constant_x, false},
        {{-2, 2, -1}, Family::constant_x, true},
    };
    for (const OrderCase& c : orders) {
        const CurveOrder got = curve_order(c.view);
        EXPECT_EQ(got.family, c.family) << c.view.x << "," << c.view.y << "," << c.view.z;
        EXPECT_EQ(got.reversed, c.reversed) << c.view.x << "," << c.view.y << "," << c.view.z;
    }

    struct SizeCase {
        const char* what;
        SurfaceSettings settings;
        Family family;
        std::int64_t limit, curves, points;
    };
    SurfaceSettings egg;
    SurfaceSettings ripple;
    ripple.curve_count = 90.0f;
    ripple.sample_step = 0.001f;
    SurfaceSettings wide = egg;  // x over 0..20, y over -5..5: 2001 points along x
    wide.x_min = 0.0f;
    wide.x_max = 20.0f;
    SurfaceSettings stuck = egg;  // 1e8 + 0.01 is 1e8 again as a float
    stuck.x_min = 1e8f;
    stuck.x_max = 2e8f;
    SurfaceSettings no_curves = egg;
    no_curves.curve_count = 0.0f;
    const SizeCase sizes[] = {
        {"eggcrate's", egg, Family::constant_x, 1'000'000, 102, 1001},
        {"ripple's", ripple, Family::constant_x, 1'000'000, 91, 10002},
        {"constant y over a wide x range", wide, Family::constant_y, 1'000'000, 102, 2001},
        {"constant x over a wide x range", wide, Family::constant_x, 1'000'000, 101, 1001},
        {"more points than the limit", ripple, Family::constant_x, 10'000, 0, 0},
        {"a step that does not move v", stuck, Family::constant_y, 1'000'000, 0, 0},
        {"no curve count", no_curves, Family::constant_x, 1'000'000, 0, 0},
    };
    for (const SizeCase& c : sizes) {
        const FamilySize got = family_size(c.settings, c.family, c.limit);
        EXPECT_EQ(got.curves, c.curves) << c.what;
        EXPECT_EQ(got.points_per_curve, c.points) << c.what;
    }
}

// A family that cannot be sampled (its steps do not move its coordinates) is kept empty:
// drawn as nothing, counted as nothing, fitted to nothing, with no fault and no hang; the
// other family of the same surface draws as usual, before and after.
TEST(Families, AFamilyThatCannotBeSampledDrawsNothing)
{
    struct Case {
        const char* what;
        SurfaceSettings settings;
        Family stuck;
    };
    SurfaceSettings fine_along_x = coarse();  // 1000 + 1e-5 is 1000: no curve along x ends
    fine_along_x.x_min = 1000.0f;
    fine_along_x.x_max = 1010.0f;
    fine_along_x.y_min = 0.0f;
    fine_along_x.y_max = 0.01f;
    fine_along_x.sample_step = 1e-5f;
    SurfaceSettings close_across_y = coarse();  // 1e5 - 0.003 is 1e5: curves of y never pass
    close_across_y.y_min = 1e5f;
    close_across_y.y_max = 1e5f + 0.12f;
    close_across_y.sample_step = 0.01f;
    const Case cases[] = {
        {"a step along x that does not move x", fine_along_x, Family::constant_y},
        {"curves across y that do not move y", close_across_y, Family::constant_y},
    };
    const Vec3 x_side{3, 1, 0.5f}, y_side{1, 3, 0.5f};  // curves of constant x; of constant y
    for (const Case& c : cases) {
        ASSERT_EQ(family_size(c.settings, c.stuck, kept_point_limit).curves, 0) << c.what;
        const Surface s{lopsided};
        KeptSurface kept({fill, &s}, c.settings);
        // Drawn at the fitting scale, the eye far beyond these far-off surfaces.
        const auto drawn = [&](Vec3 dir, bool& fitted) {
            open_test_screen();
            set_view(dir, 1.0f);
            view_state.eye_distance = 1e6f;
            view_state.plane_distance = 2e5f;
            setup_view();
            const Fit fit = kept.fit(max_column + 1, max_row + 1, 0);
            fitted = fit.ok;
            if (fit.ok) {
                view_state.scale = fit.scale;
                view_state.centre_x = fit.centre_x;
                view_state.centre_y = fit.centre_y;
            }
            kept.draw({top, under, false});
            PixelMap pixels = drawn_pixels();
            closegraph();
            return pixels;
        };
        bool fitted = false;
        const PixelMap first = drawn(x_side, fitted);
        EXPECT_FALSE(first.empty()) << c.what;
        EXPECT_TRUE(fitted) << c.what;
        EXPECT_TRUE(drawn(y_side, fitted).empty()) << c.what;
        EXPECT_FALSE(fitted) << c.what;
        const PointCounts counts = kept.counts(c.stuck);
        EXPECT_EQ(counts.finite, 0) << c.what;
        EXPECT_EQ(counts.skipped, 0) << c.what;
        EXPECT_TRUE(drawn(x_side, fitted) == first) << c.what << ", turned back";
    }
}

namespace {

double along_x(float, float v)
{
    return v;
}
double across_y(float u, float)
{
    return u;
}
double lopsided_turned(float u, float v)
{
    return float(lopsided(v, u));
}

}  // namespace

// Curves of constant y, from a view on the +y side, are exactly draw_surface's curves of
// constant u with x = v and y = u.
TEST(Families, ConstantYCurvesAreDrawSurfacesCurves)
{
    const Vec3 view{1, 3, 0.5f};
    SurfaceSettings settings = coarse();
    settings.x_min = -4.0f;  // sides of their own, to catch x and y ranges swapped
    settings.x_max = 6.0f;
    settings.y_min = -3.0f;
    settings.y_max = 5.0f;
    const Surface s{lopsided};
    KeptSurface kept({fill, &s}, settings);
    const PixelMap got = picture(kept, view);
    open_test_screen();
    set_view(view, 30.0f);
    draw_surface(along_x, across_y, lopsided_turned, settings.y_min, settings.y_max, settings.x_min,
                 settings.x_max, {settings.curve_count, settings.sample_step}, top, under);
    const PixelMap expected = drawn_pixels();
    closegraph();
    EXPECT_GT(expected.size(), 2000u);
    EXPECT_TRUE(got == expected) << describe_difference(expected, got);
}

// On the widest screen the horizons reach every column: the picture is draw_surface's.
TEST(WideScreen, EveryColumnHasItsHorizons)
{
    ASSERT_TRUE(set_screen_size(max_screen_width, 2160));
    const Vec3 view{3, 1, 0.5f};
    const Surface s{lopsided};
    KeptSurface kept({fill, &s}, coarse());
    open_test_screen();
    set_view(view, 300.0f);
    view_state.centre_x = float(getmaxx() / 2);
    view_state.centre_y = float(getmaxy() / 2);
    kept.draw({top, under, false});
    const PixelMap got = drawn_pixels();
    closegraph();
    current = lopsided;
    open_test_screen();
    set_view(view, 300.0f);
    view_state.centre_x = float(getmaxx() / 2);
    view_state.centre_y = float(getmaxy() / 2);
    draw_surface(surface_x, off_screen_if_undefined_y, zero_if_undefined_z, -5, 5, -5, 5,
                 {coarse().curve_count, coarse().sample_step}, top, under);
    const PixelMap expected = drawn_pixels();
    closegraph();
    set_screen_size(640, 480);
    int right = 0;
    for (const auto& [at, colour] : got) right = std::max(right, at.first);
    EXPECT_GT(right, 3000);
    EXPECT_TRUE(got == expected) << describe_difference(expected, got);
}

namespace {

// lopsided with holes: not finite where x + y > 7, in one corner only.
double lopsided_with_holes(double x, double y)
{
    return x + y > 7.0 ? std::numeric_limits<double>::quiet_NaN() : lopsided(x, y);
}

// The heights of another surface as a kept surface draws them: (z - offset) scale, in double,
// held as a float; not finite where z is left out.
struct DrawnAs {
    Height f;
    float offset, scale, clip_min, clip_max;
};

void fill_drawn_as(const void* context, int count, const float* x, const float* y, float* z)
{
    const HeldFloatTraps held;
    const DrawnAs& d = *static_cast<const DrawnAs*>(context);
    for (int i = 0; i < count; ++i) {
        const float sampled = float(d.f(x[i], y[i]));
        const double drawn = (double(sampled) - d.offset) * d.scale;
        const bool kept = defined(sampled) && sampled >= d.clip_min && sampled <= d.clip_max &&
                          std::fabs(drawn) <= std::numeric_limits<float>::max();
        z[i] = kept ? float(drawn) : std::numeric_limits<float>::quiet_NaN();
    }
}

}  // namespace

// Heights drawn shifted, scaled and clipped give the pixels and the fit of a surface whose
// heights are those drawn heights, and count and bound what they leave out; each case is
// drawn on the same kept surface after the one before it.
TEST(HeightsDrawn, AsASurfaceOfTheHeightsDrawn)
{
    constexpr float none = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float offset, scale, clip_min, clip_max;
        long long clipped;  // finite heights outside the clip
        std::size_t shown;  // at least this many pixels drawn
    };
    const Case cases[] = {
        {"shifted and scaled", 0.5f, 2.0f, -none, none, 0, 40},
        {"clipped, as sampled", 0.0f, 1.0f, -0.5f, 1.0f, -1, 40},
        {"shifted, scaled and clipped", -1.0f, 0.5f, 0.0f, 2.0f, -1, 40},
        {"scaled past a float's range away from the offset", 0.25f, 3e38f, -none, none, 0, 0},
        {"as sampled again", 0.0f, 1.0f, -none, none, 0, 40},
    };
    const SurfaceSettings settings = coarse();
    const Surface s{lopsided_with_holes};
    KeptSurface kept({fill, &s}, settings);
    const FamilyValues grid = family_values(settings, Family::constant_x, 1'000'000);
    const Vec3 view{3, 1, 0.5f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kept.set_heights_drawn(c.offset, c.scale, c.clip_min, c.clip_max);
        const DrawnAs as{lopsided_with_holes, c.offset, c.scale, c.clip_min, c.clip_max};
        KeptSurface expected({fill_drawn_as, &as}, settings);

        // What is left out and the bounds of what is drawn, as sampled.
        long long clipped = 0;
        float lowest = none, highest = -none;
        for (const float x : grid.u)
            for (const float y : grid.v) {
                const float z = float(lopsided_with_holes(x, y));
                const double drawn = (double(z) - c.offset) * c.scale;
                if (!defined(z)) continue;
                if (!(z >= c.clip_min && z <= c.clip_max)) {
                    ++clipped;
                } else if (std::fabs(drawn) <= std::numeric_limits<float>::max()) {
                    lowest = std::min(lowest, z);
                    highest = std::max(highest, z);
                }
            }
        if (c.clipped == 0) EXPECT_EQ(clipped, 0);  // else the clip leaves some out
        else EXPECT_GT(clipped, 0);
        EXPECT_EQ(kept.counts(Family::constant_x).clipped, clipped);
        const HeightBounds bounds = kept.height_bounds(Family::constant_x);
        EXPECT_EQ(bounds.lowest, lowest);
        EXPECT_EQ(bounds.highest, highest);

        const PixelMap want = picture(expected, view);
        EXPECT_GE(want.size(), c.shown);
        const PixelMap got = picture(kept, view);
        EXPECT_TRUE(got == want) << describe_difference(want, got);

        const auto lines_by_side = [&](KeptSurface& k) {
            open_test_screen();
            set_view(view, 30.0f);
            k.draw({top, under, false}, {true, true, false});
            PixelMap drawn = drawn_pixels();
            closegraph();
            return drawn;
        };
        const PixelMap want_lines = lines_by_side(expected);
        const PixelMap got_lines = lines_by_side(kept);
        EXPECT_TRUE(got_lines == want_lines) << describe_difference(want_lines, got_lines);

        set_view(view, 30.0f);
        const Fit want_fit = expected.fit(640, 480, 0);
        const Fit got_fit = kept.fit(640, 480, 0);
        EXPECT_EQ(got_fit.ok, want_fit.ok);
        EXPECT_EQ(got_fit.scale, want_fit.scale);
        EXPECT_EQ(got_fit.centre_x, want_fit.centre_x);
        EXPECT_EQ(got_fit.centre_y, want_fit.centre_y);
    }
}

// A family drawn before anything else asked for it is sampled as it is drawn: the pixels,
// points or lines, and then the counts and bounds, are those of the same surface sampled
// first, whatever the heights drawn, the family, and the workers; and so when the draw was
// to be the only one (draw_once), its heights let go, for what comes after it too.
TEST(SampledAsDrawn, SameAsSampledFirst)
{
    constexpr float none = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float offset, scale, clip_min, clip_max;
    };
    const Case cases[] = {
        {"as sampled", 0.0f, 1.0f, -none, none},
        {"clipped, as sampled", 0.0f, 1.0f, -0.5f, 1.0f},
        {"shifted, scaled and clipped", -1.0f, 0.5f, 0.0f, 2.0f},
        {"scaled past a float's range", 0.25f, 3e38f, -none, none},
    };
    const Vec3 views[] = {{3, 1, 0.5f}, {-1, 3, 0.5f}};  // curves of constant x, of constant y
    const Surface s{lopsided_with_holes};
    for (const int workers : {0, 3}) {
        set_drawing_workers(workers);
        for (const Case& c : cases)
            for (const Vec3& view : views)
                for (const bool joined : {false, true})
                    for (const bool once : {false, true}) {
                        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(workers) +
                                     " workers, view x " + std::to_string(view.x) +
                                     (joined ? ", lines" : ", points") + (once ? ", once" : ""));
                        SurfaceSettings settings = coarse();
                        settings.z_offset = c.offset;
                        settings.z_scale = c.scale;
                        settings.clip_min = c.clip_min;
                        settings.clip_max = c.clip_max;
                        const Family family = curve_order(view).family;
                        KeptSurface first({fill, &s}, settings), as_drawn({fill, &s}, settings);
                        first.sample(family);
                        const auto drawn = [&](KeptSurface& k) {
                            open_test_screen();
                            set_view(view, 30.0f);
                            k.draw({top, under, false}, {joined, false, false});
                            PixelMap pixels = drawn_pixels();
                            closegraph();
                            return pixels;
                        };
                        const PixelMap want = drawn(first);
                        if (once) as_drawn.draw_once();
                        const PixelMap got = drawn(as_drawn);
                        EXPECT_TRUE(got == want) << describe_difference(want, got);
                        const PointCounts want_counts = first.counts(family);
                        const PointCounts got_counts = as_drawn.counts(family);
                        EXPECT_EQ(got_counts.finite, want_counts.finite);
                        EXPECT_EQ(got_counts.skipped, want_counts.skipped);
                        EXPECT_EQ(got_counts.clipped, want_counts.clipped);
                        const HeightBounds want_bounds = first.height_bounds(family);
                        const HeightBounds got_bounds = as_drawn.height_bounds(family);
                        EXPECT_EQ(got_bounds.lowest, want_bounds.lowest);
                        EXPECT_EQ(got_bounds.highest, want_bounds.highest);
                        const PixelMap again = drawn(as_drawn);  // now from the heights kept
                        EXPECT_TRUE(again == want) << describe_difference(want, again);
                        first.set_heights_drawn(0.5f, 2.0f, -1.0f, 1.5f);
                        as_drawn.set_heights_drawn(0.5f, 2.0f, -1.0f, 1.5f);
                        EXPECT_EQ(as_drawn.counts(family).clipped, first.counts(family).clipped);
                        const PixelMap want_scaled = drawn(first);
                        const PixelMap got_scaled = drawn(as_drawn);
                        EXPECT_TRUE(got_scaled == want_scaled)
                            << describe_difference(want_scaled, got_scaled);
                    }
    }
    set_drawing_workers(-1);
}

namespace {

// lopsided, telling which threads asked for heights and when the first asked.
struct Watched {
    std::mutex lock;
    std::condition_variable asked;
    std::set<std::thread::id> threads;
};

void fill_watched(const void* context, int count, const float* x, const float* y, float* z)
{
    auto& w = *static_cast<Watched*>(const_cast<void*>(context));
    {
        const std::lock_guard<std::mutex> hold(w.lock);
        w.threads.insert(std::this_thread::get_id());
    }
    w.asked.notify_all();
    for (int i = 0; i < count; ++i) z[i] = float(lopsided(x[i], y[i]));
}

}  // namespace

// A family sampled in the background draws as one sampled when first needed, whatever comes
// next: the family needed, its heights drawn otherwise, or the surface's end.
TEST(Background, SampledOnAnotherThreadDrawnAsSampledHere)
{
    enum class Next { draw, draw_scaled, end };
    struct Case {
        const char* what;
        bool wait_for_a_start;  // until the pool thread has asked for heights
        Next next;
    };
    const Case cases[] = {
        {"drawn once begun", true, Next::draw},
        {"drawn at once, begun or not", false, Next::draw},
        {"scaled once begun", true, Next::draw_scaled},
        {"ended once begun", true, Next::end},
        {"ended at once", false, Next::end},
    };
    const Vec3 across_y{1, 3, 0.5f};  // a view that draws the curves of constant y
    ASSERT_EQ(curve_order(across_y).family, Family::constant_y);
    const Surface plain{lopsided};
    KeptSurface here({fill, &plain}, coarse());
    const PixelMap want = picture(here, across_y);
    here.set_heights_drawn(0.5f, 2.0f, -1.0f, 1.5f);
    const PixelMap want_scaled = picture(here, across_y);
    ASSERT_GT(want.size(), 40u);
    ASSERT_FALSE(want == want_scaled);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Watched watched;
        {
            KeptSurface kept({fill_watched, &watched}, coarse());
            kept.sample_in_background(Family::constant_y);
            if (c.wait_for_a_start) {
                std::unique_lock<std::mutex> hold(watched.lock);
                watched.asked.wait(hold, [&] { return !watched.threads.empty(); });
                EXPECT_EQ(watched.threads.count(std::this_thread::get_id()), 0u);
            }
            if (c.next == Next::draw) {
                const PixelMap got = picture(kept, across_y);
                EXPECT_TRUE(got == want) << describe_difference(want, got);
            } else if (c.next == Next::draw_scaled) {
                kept.set_heights_drawn(0.5f, 2.0f, -1.0f, 1.5f);
                const PixelMap got = picture(kept, across_y);
                EXPECT_TRUE(got == want_scaled) << describe_difference(want_scaled, got);
            }
        }
        // Begun on a pool thread, the family is sampled there alone.
        const std::lock_guard<std::mutex> hold(watched.lock);
        if (c.wait_for_a_start) {
            EXPECT_EQ(watched.threads.size(), 1u);
        }
    }
}
