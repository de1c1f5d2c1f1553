// The view: axes built by setup_view, where points project to, and the pixel rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "support.h"
#include "view/view.h"

namespace {

// Exercises the view through the global view_state: a direction, scale and centre go in,
// setup_view derives the eye, plane and axes from them, and the tests read those fields back or
// send points on to pixels. project_point yields plane coordinates h and v, and screen_pixel turns
// such a pair into a Pixel. The batch paths are held to the single ones: locate_points to
// project_to_pixel, CurveLocator to locate_points. Because the state is shared and setup_view
// overwrites view_dir with its unit vector, helpers start from a fresh ViewState and give the
// direction anew.
struct ViewSettings {
    Vec3 dir;
    float scale, centre_x, centre_y;
};

// The direction has length sqrt(10.25), about 3.2, so it also exercises the normalising. The
// pixels and axis components expected below were worked out for these numbers and must change with
// them.
constexpr ViewSettings program_view{{3.0f, 1.0f, 0.5f}, 60.0f, 319.0f, 239.0f};

// Starting from ViewState{} drops whatever an earlier case left, the rules included, so the
// classic rules apply here. The fields must be filled before setup_view, which reads view_dir and
// replaces it with the unit direction.
void set_view(const ViewSettings& s)
{
    view_state = ViewState{};
    view_state.view_dir = s.dir;
    view_state.scale = s.scale;
    view_state.centre_x = s.centre_x;
    view_state.centre_y = s.centre_y;
    setup_view();
}

// Reads the current view_state, so the result belongs to whichever view was set up last.
Pixel pixel_of(Vec3 p)
{
    return project_to_pixel(p.x, p.y, p.z);
}

// The products are taken in double, so that the check adds next to no rounding of its own to the
// 1e-6 tolerances it is used with.
double length(Vec3 a)
{
    return std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
}

double dot(Vec3 a, Vec3 b)
{
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

}  // namespace

// Looking down, y = 5 lands at column 559: (559 - 319) / 60 = 4 plane units, so perspective
// shrinks lengths at the origin to 0.8. The same 240 pixels upwards give row 239 - 240 = -1 for x
// = 5, which is returned as it is and not clamped to the screen.
TEST(Projection, PointsLandOnTheirPixels)
{
    struct Case {
        const char* what;
        ViewSettings view;
        Vec3 point;
        int column, row;
    };
    const ViewSettings down{{0.0f, 0.0f, 1.0f}, 60.0f, 319.0f, 239.0f};
    // Length 2 must not alter the picture: x = 5 here reaches column 559, just as y = 5 does with
    // the unit direction above.
    const ViewSettings along_y{{0.0f, 2.0f, 0.0f}, 60.0f, 319.0f, 239.0f};
    const Case cases[] = {
        {"origin: 318.9965 truncates", program_view, {0, 0, 0}, 318, 239},
        {"y axis end", program_view, {0, 5, 0}, 546, 250},
        {"x axis end", program_view, {5, 0, 0}, 243, 274},
        {"z axis end", program_view, {0, 0, 5}, 318, 1},
        {"back corner", program_view, {-5, 5, 0}, 622, 215},
        {"front corner", program_view, {5, -5, 0}, 15, 262},
        {"looking down, y", down, {0, 5, 0}, 559, 239},
        {"looking down, x: row above the screen", down, {5, 0, 0}, 319, -1},
        {"looking along y, x", along_y, {5, 0, 0}, 559, 239},
    };
    for (const Case& c : cases) {
        set_view(c.view);
        const Pixel p = pixel_of(c.point);
        EXPECT_EQ(p.column, c.column) << c.what;
        EXPECT_EQ(p.row, c.row) << c.what;
    }
}

// h and v start at 1 so that a project_point that left them unwritten would fail. The tolerance
// leaves room for the small float residue that makes the origin's column 318 and not 319.
TEST(Projection, OriginProjectsToThePlaneCentre)
{
    set_view(program_view);
    float h = 1.0f, v = 1.0f;
    project_point(0, 0, 0, h, v);
    EXPECT_LT(std::fabs(h), 1e-4);
    EXPECT_LT(std::fabs(v), 1e-4);
}

// Both directions have x = 0, where the axes line up with world axes and can be written down
// exactly.
TEST(SetupView, AxesFollowTheViewingDirection)
{
    struct Case {
        const char* what;
        Vec3 dir;
        Vec3 normal, unit_dir, h_axis, v_axis;
        // Grows with the length of the given direction: -2000 for length 1, -4000 for length 2,
        // because the plane's normal is kept unnormalised.
        float offset;
    };
    const Case cases[] = {
        {"looking straight down: V from x, U from y",
         {0, 0, 1},
         {0, 0, 1},
         {0, 0, 1},
         {0, 1, 0},
         {1, 0, 0},
         -2000.0f},
        {"x = 0: V from z, U from x; N keeps its length",
         {0, 2, 0},
         {0, 2, 0},
         {0, 1, 0},
         {1, 0, 0},
         {0, 0, 1},
         -4000.0f},
    };
    for (const Case& c : cases) {
        set_view({c.dir, 60.0f, 319.0f, 239.0f});
        const ViewState& s = view_state;
        // plane_normal is compared with the direction as given, view_dir with its unit form, since
        // setup_view has replaced it by now.
        const std::pair<Vec3, Vec3> vectors[] = {{s.plane_normal, c.normal},
                                                 {s.view_dir, c.unit_dir},
                                                 {s.axis_h, c.h_axis},
                                                 {s.axis_v, c.v_axis}};
        for (const auto& [got, want] : vectors) {
            EXPECT_NEAR(got.x, want.x, 1e-6) << c.what;
            EXPECT_NEAR(got.y, want.y, 1e-6) << c.what;
            EXPECT_NEAR(got.z, want.z, 1e-6) << c.what;
        }
        // Compared exactly: both expected offsets are whole numbers that a float holds without
        // rounding.
        EXPECT_EQ(s.plane_offset, c.offset) << c.what;
    }
}

// With no component zero, the axes have no simple closed values, so this checks the relations
// between them and a few components to four places.
TEST(SetupView, ObliqueViewKeepsItsInvariants)
{
    set_view(program_view);
    const ViewState& s = view_state;
    EXPECT_NEAR(length(s.view_dir), 1.0, 1e-6);
    EXPECT_NEAR(length(s.axis_v), 1.0, 1e-6);
    EXPECT_NEAR(dot(s.axis_h, s.axis_v), 0.0, 1e-6);
    // The x and y parts below already account for this length: sqrt(0.3158² + 0.9474²) is about
    // 0.9986, so U has practically no z part.
    EXPECT_NEAR(length(s.axis_h), 0.9986, 1e-4);  // U is not normalised after the correction
    // E, S and the origin on one line, in the viewing direction.
    EXPECT_NEAR(s.eye.x / s.eye_distance, s.view_dir.x, 1e-6);
    // A position divided by its distance from the origin is a unit vector, so the plane's centre
    // has to repeat view_dir's component, here about 0.3123.
    EXPECT_NEAR(s.plane_centre.y / s.plane_distance, s.view_dir.y, 1e-6);
    // World y to the right, world z upwards.
    EXPECT_NEAR(s.axis_h.x, -0.3158, 1e-4);
    EXPECT_NEAR(s.axis_h.y, 0.9474, 1e-4);
    EXPECT_NEAR(s.axis_v.x, -0.1482, 1e-4);
    // Rows are centre_y minus v times the scale, so a positive z part in V makes higher points
    // land on smaller rows.
    EXPECT_NEAR(s.axis_v.z, 0.9877, 1e-4);
}

// Wrapping keeps the value modulo 65536 as a signed 16-bit number: 65541 - 65536 = 5, 32768
// becomes -32768, and -32769 + 65536 = 32767.
TEST(ScreenMapping, TruncatesTowardZeroAndKeepsLow16Bits)
{
    struct Case {
        float h, v;
        int column, row;
    };
    const Case cases[] = {
        {-0.7f, 0.7f, 0, 0},  // -0.7 truncates to 0, not -1
        {-1.0f, 1.0f, -1, -1},
        {2.99f, -2.99f, 2, 2},
        {65541.0f, 0.0f, 5, 0},  // beyond 16 bits wraps
        {32768.0f, -32768.0f, -32768, -32768},
        {-32769.0f, 0.0f, 32767, 0},
    };
    // With scale 1 and the centre at zero, h is the column and -v the row before truncation. No
    // setup_view is needed, as screen_pixel uses none of the axes.
    view_state = ViewState{};
    view_state.scale = 1.0f;
    for (const Case& c : cases) {
        const Pixel p = screen_pixel(c.h, c.v);
        EXPECT_EQ(p.column, c.column) << "h " << c.h;
        EXPECT_EQ(p.row, c.row) << "v " << c.v;
    }
}

TEST(ScreenMapping, CentreIsAddedBeforeTruncating)
{
    view_state = ViewState{};
    view_state.scale = 60.0f;
    view_state.centre_x = 319.0f;
    view_state.centre_y = 239.0f;
    // -0.0000583 * 60 + 319 = 318.9965: truncating the product first would give 319.
    const Pixel p = screen_pixel(-0.0000583f, 0.0000583f);
    EXPECT_EQ(p.column, 318);
    // The row is rounded down by the same order of steps: 239 - 0.0035 = 238.9965, which truncates
    // to 238.
    EXPECT_EQ(p.row, 238);
}

// The two visible points are the y and x axis ends from the projection table, so their pixels are
// known. The screen must be open before anything is plotted or read back.
TEST(PlotPoint, SetsTheProjectedPixel)
{
    open_test_screen();
    set_view(program_view);
    plot_point(0, 5, 0, 6);
    plot_point(5, 0, 0, 2);
    plot_point(0, 200, 0, 15);  // far off the screen: ignored
    EXPECT_EQ(getpixel(546, 250), 6);
    EXPECT_EQ(getpixel(243, 274), 2);
    // The neighbour keeps the background colour: a point sets a single pixel.
    EXPECT_EQ(getpixel(545, 250), 0);
    closegraph();
}

// The single-point path is the reference, and the batch must match it exactly for empty, odd and
// larger counts, also where positions no longer fit a 32-bit integer.
TEST(LocatePoints, AgreesWithProjectingEachPointAlone)
{
    // Points over the pictures' area, from a fixed sequence. With a large enough scale some
    // of them land so far off the screen that their positions exceed the 32-bit range.
    auto spread = [](int count) {
        std::vector<Vec3> points;
        points.reserve(std::size_t(count));
        // Seeded inside the lambda, so each call restarts the sequence: spread(1) is the first
        // point of spread(13). The far counts in the table rely on that.
        unsigned seed = 12345u;
        auto next = [&seed] {
            // Unsigned arithmetic wraps modulo 2^32 by definition, so the points are the same on
            // every platform with a 32-bit unsigned.
            seed = seed * 1103515245u + 12345u;
            return float((seed >> 8) % 20001u) / 1000.0f - 10.0f;  // -10 .. 10
        };
        // A braced list is evaluated left to right, so the three calls fill x, y and z in a fixed
        // order; function arguments would not promise that.
        for (int i = 0; i < count; ++i) points.push_back({next(), next(), next()});
        return points;
    };
    struct Case {
        const char* what;
        float scale;
        std::vector<Vec3> points;
        // Follows from the scale: at 4e8 a position passes 2^31 once h or v exceeds about 5.4, at
        // 2e9 already at about 1.07. Changing the scale, the seed or a count means finding these
        // numbers again.
        int far;  // points whose position exceeds the 32-bit range
    };
    const Case cases[] = {
        {"no points", 60.0f, {}, 0},
        {"one point", 60.0f, spread(1), 0},
        {"an odd count", 60.0f, spread(13), 0},
        {"a renderer's whole batch", 60.0f, spread(64), 0},
        {"about half the points far", 4e8f, spread(29), 14},
        {"all points but one far", 2e9f, spread(40), 39},
        {"every point far", 1e15f, spread(17), 17},
    };
    for (const Case& c : cases) {
        set_view({program_view.dir, c.scale, program_view.centre_x, program_view.centre_y});
        const int count = int(c.points.size());
        std::vector<float> x, y, z;
        for (const Vec3& p : c.points) {
            x.push_back(p.x);
            y.push_back(p.y);
            z.push_back(p.z);
        }
        // One slot more than needed, holding a marker that shows a write past the end. It also
        // keeps data() pointing at real storage when there are no points.
        std::vector<Pixel> at(c.points.size() + 1, Pixel{-7, -7});
        locate_points(count, x.data(), y.data(), z.data(), at.data());
        int far = 0;
        for (int i = 0; i < count; ++i) {
            const Pixel want = pixel_of(c.points[i]);
            EXPECT_EQ(at[i].column, want.column) << c.what << ", point " << i;
            EXPECT_EQ(at[i].row, want.row) << c.what << ", point " << i;
            float h = 0.0f, v = 0.0f;
            project_point(x[i], y[i], z[i], h, v);
            // Repeats the pixel rule in double and without truncating, to see how large the
            // position is before it becomes an integer.
            const double column = double(h) * c.scale + program_view.centre_x;
            const double row = program_view.centre_y - double(v) * c.scale;
            // One coordinate beyond 2^31 is enough to make the point far.
            if (std::max(std::fabs(column), std::fabs(row)) >= 2147483648.0) ++far;
        }
        // Makes sure the case really covers the range it names; otherwise the comparisons could
        // pass without reaching any far point.
        EXPECT_EQ(far, c.far) << c.what;
        EXPECT_EQ(at[count].column, -7) << c.what << ": wrote past the last point";
    }
}

namespace {

// Stricter than ==: 0.0 and -0.0 differ here, while a NaN equals itself when its bits are the
// same.
bool same_bits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool same_bits(const Vec3& a, const Vec3& b)
{
    return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

// Every field setup_view writes, compared bit for bit.
bool same_bits(const ViewState& a, const ViewState& b)
{
    // The rules, scale and centre are left out, so a classic and an any_side view can compare
    // equal although their rules differ.
    return same_bits(a.view_dir, b.view_dir) && same_bits(a.given_dir, b.given_dir) &&
           same_bits(a.plane_normal, b.plane_normal) && same_bits(a.eye, b.eye) &&
           same_bits(a.plane_centre, b.plane_centre) && same_bits(a.plane_offset, b.plane_offset) &&
           same_bits(a.axis_h, b.axis_h) && same_bits(a.axis_v, b.axis_v);
}

// The rules have to be in place before setup_view, because the axes it builds depend on them.
// Scale and centre are those of program_view.
void set_any_side_view(Vec3 dir)
{
    view_state = ViewState{};
    view_state.rules = ViewRules::any_side;
    view_state.view_dir = dir;
    view_state.scale = 60.0f;
    view_state.centre_x = 319.0f;
    view_state.centre_y = 239.0f;
    setup_view();
}

}  // namespace

// All these directions have x > 0, the side on which the two rule sets must build identical views.
TEST(AnySideAxes, SameBitsAsClassicFromThePlusXSide)
{
    const Vec3 views[] = {{3, 1, 0.5f}, {1, 1, 0.2f},  {5, -2, -1},        {2, -2, 3},
                          {1, 0, 0},    {4, -4, 0.1f}, {0.5f, 0.1f, 0.05f}};
    for (const Vec3& dir : views) {
        set_view({dir, 60.0f, 319.0f, 239.0f});
        // A copy, as the next call overwrites view_state.
        const ViewState classic = view_state;
        set_any_side_view(dir);
        EXPECT_TRUE(same_bits(view_state, classic)) << dir.x << "," << dir.y << "," << dir.z;
    }
}

// From anywhere, columns grow to the viewer's right (U x V towards the eye), U is horizontal
// and of nearly unit length, and V is a unit vector in the plane.
TEST(AnySideAxes, ColumnsGrowToTheViewersRightUnsquashed)
{
    // Covers all sides, the exact verticals and directions a hair away from them, where the
    // horizontal part that U is built from nearly vanishes.
    const Vec3 views[] = {
        {-3, 1, 0.5f},   {1, 3, 0.5f},      {0.2f, -3, 1},       {3, 1, -0.5f},  {0, 2, 0},
        {0, -2, 0},      {-1, 0, 0},        {0, 0, 1},           {0, 0, -1},     {1e-6f, 0, 1},
        {0, -1e-5f, -1}, {1e-3f, 1e-3f, 1}, {-0.02f, 0.001f, 1}, {-5, -0.3f, 4},
    };
    for (const Vec3& dir : views) {
        set_any_side_view(dir);
        const ViewState& s = view_state;
        const Vec3& u = s.axis_h;
        const Vec3& v = s.axis_v;
        // The cross product U x V, with the products taken in double and rounded only once at the
        // end.
        const Vec3 across{float(double(u.y) * v.z - double(u.z) * v.y),
                          float(double(u.z) * v.x - double(u.x) * v.z),
                          float(double(u.x) * v.y - double(u.y) * v.x)};
        const std::string what =
            std::to_string(dir.x) + "," + std::to_string(dir.y) + "," + std::to_string(dir.z);
        // Near 1 for a right-handed picture and near -1 for a mirrored one. The classic axes for
        // {0, 2, 0}, U = x and V = z, would fail: x cross z is -y, pointing away from the eye. The
        // limit is below 1 because U may be slightly short.
        EXPECT_GT(dot(across, s.view_dir), 0.99) << what << ": mirrored";
        EXPECT_GT(length(u), 0.99) << what << ": squashed";
        EXPECT_NEAR(length(v), 1.0, 1e-5) << what;
        // Near straight above, the float rounding of E and S is felt: within 0.001.
        EXPECT_NEAR(dot(v, s.view_dir), 0.0, 2e-3) << what << ": V leaves the plane";
        EXPECT_NEAR(u.z, 0.0, 1e-4) << what << ": U not horizontal";
        // Away from straight above or below, V leans up: world z runs up the screen.
        if (std::hypot(dir.x, dir.y) > 0.1 * std::fabs(dir.z)) {
            // Only tested when the horizontal part exceeds a tenth of the vertical one: {-5, -0.3,
            // 4} qualifies, {-0.02, 0.001, 1} does not.
            EXPECT_GT(v.z, 0.0f) << what;
        }
    }
}

// Five units at scale 60 with the factor 0.8 make 240 pixels: from above, y = 5 goes up to row 239
// - 240 = -1; from below, V is reversed and it goes down to 239 + 240 = 479. x = 5 reaches column
// 559 both times.
TEST(AnySideAxes, StraightAboveAndBelow)
{
    struct Case {
        const char* what;
        Vec3 dir;
        Vec3 h_axis, v_axis;
        Pixel y_end, x_end;  // of (0, 5, 0) and (5, 0, 0), scale 60, centre (319, 239)
    };
    const Case cases[] = {
        {"above: x to the right, y up the screen, as on a map",
         {0, 0, 1},
         {1, 0, 0},
         {0, 1, 0},
         {319, -1},
         {559, 239}},
        {"below: x to the right, y down the screen",
         {0, 0, -1},
         {1, 0, 0},
         {0, -1, 0},
         {319, 479},
         {559, 239}},
    };
    for (const Case& c : cases) {
        set_any_side_view(c.dir);
        const ViewState& s = view_state;
        for (const auto& [got, want] : {std::pair{s.axis_h, c.h_axis}, {s.axis_v, c.v_axis}}) {
            EXPECT_NEAR(got.x, want.x, 1e-6) << c.what;
            EXPECT_NEAR(got.y, want.y, 1e-6) << c.what;
            EXPECT_NEAR(got.z, want.z, 1e-6) << c.what;
        }
        const Pixel y_end = pixel_of({0, 5, 0});
        const Pixel x_end = pixel_of({5, 0, 0});
        EXPECT_EQ(y_end.column, c.y_end.column) << c.what;
        EXPECT_EQ(y_end.row, c.y_end.row) << c.what;
        EXPECT_EQ(x_end.column, c.x_end.column) << c.what;
        EXPECT_EQ(x_end.row, c.x_end.row) << c.what;
    }
}

// setup_view normalises view_dir in place, so setting up again from it would start from a
// different vector. given_dir keeps the original, and putting that back reproduces the view to the
// last bit.
TEST(SetupView, KeepsTheGivenDirectionToBeUsedAgain)
{
    const Vec3 given{2.93f, 1.27f, 0.5f};
    for (ViewRules rules : {ViewRules::classic, ViewRules::any_side}) {
        view_state = ViewState{};
        view_state.rules = rules;
        view_state.view_dir = given;
        setup_view();
        const ViewState first = view_state;
        EXPECT_TRUE(same_bits(first.given_dir, given));
        view_state.view_dir = view_state.given_dir;
        setup_view();
        EXPECT_TRUE(same_bits(view_state, first));
        // The normalised direction does not give the same view again.
        view_state.view_dir = first.view_dir;
        setup_view();
        // The given vector is about 3.23 long and the normalised one 1. The offset grows with that
        // length, so it must come out different.
        EXPECT_NE(view_state.plane_offset, first.plane_offset);
    }
}

// The tiny vector's square would vanish in float, yet it still has a direction. In the last case
// each component fits a float, but the length, about 4.2e38, exceeds the largest float, about
// 3.4e38.
TEST(SetupView, UsableDirections)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Vec3 dir;
        bool usable;
    };
    const Case cases[] = {
        {"the programs' view", {3, 1, 0.5f}, true},
        {"straight below", {0, 0, -1}, true},
        {"a tiny vector", {1e-45f, 0, 0}, true},
        {"zero", {0, 0, 0}, false},
        {"negative zero", {-0.0f, 0, -0.0f}, false},
        {"not a number", {nan, 1, 0}, false},
        {"infinite", {0, inf, 0}, false},
        {"length beyond a float", {3e38f, 3e38f, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(view_dir_usable(c.dir), c.usable) << c.what;
}

// Under any_side, a position of 32768 or more in either coordinate sends both to off_screen, so a
// far row cannot leave a plausible column behind. Just below the limit, 32767.9 still truncates to
// 32767. Infinity has no integer value to wrap, so classic gives off_screen for it as well.
TEST(ScreenMapping, AnySideRulesPutFarPositionsOffTheScreen)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        ViewRules rules;
        float h, v;
        int column, row;
    };
    constexpr int off = off_screen;
    const Case cases[] = {
        {ViewRules::any_side, 2.99f, -2.99f, 2, 2},
        {ViewRules::any_side, 32767.9f, 0.0f, 32767, 0},
        {ViewRules::any_side, -32767.9f, 0.0f, -32767, 0},
        {ViewRules::any_side, 32768.0f, 0.0f, off, off},
        {ViewRules::any_side, 65541.0f, 0.0f, off, off},  // classic wraps it to 5
        {ViewRules::any_side, 3.0f, 1e6f, off, off},      // the row alone is far
        {ViewRules::any_side, -1e30f, 0.0f, off, off},
        {ViewRules::any_side, inf, 0.0f, off, off},
        {ViewRules::classic, inf, 0.0f, off, off},
        {ViewRules::classic, 0.0f, -inf, off, off},
        {ViewRules::classic, 65541.0f, 0.0f, 5, 0},
    };
    for (const Case& c : cases) {
        view_state = ViewState{};
        view_state.rules = c.rules;
        view_state.scale = 1.0f;
        const Pixel p = screen_pixel(c.h, c.v);
        EXPECT_EQ(p.column, c.column) << "h " << c.h << ", v " << c.v;
        EXPECT_EQ(p.row, c.row) << "h " << c.h << ", v " << c.v;
    }
}

// Behind or at the eye a point has no pixel, in a batch as alone, under either rules.
TEST(LocatePoints, BehindOrAtTheEyeLandsNowhere)
{
    set_view(program_view);
    const Vec3 e = view_state.eye;
    // Points on the line from the origin through the eye: k below 1 lies in front of the eye, 1 at
    // it, above 1 behind it.
    auto along = [&](float k) { return Vec3{e.x * k, e.y * k, e.z * k}; };
    const std::vector<Vec3> points = {{0, 5, 0},          e,         along(2.0f), {0, 0, 5},
                                      along(1.001f),      {5, 0, 0}, along(0.5f), along(40.0f),
                                      {e.x, e.y, e.z + 1}};
    // The last lies beside the eye, just past the plane through it square to the view.
    const std::vector<bool> nowhere = {false, true, true, false, true, false, false, true, true};
    for (ViewRules rules : {ViewRules::classic, ViewRules::any_side}) {
        set_view(program_view);
        // Changed after setup_view, so both rounds share the classic axes and differ only in the
        // rules used when locating points.
        view_state.rules = rules;
        std::vector<float> x, y, z;
        for (const Vec3& p : points) {
            x.push_back(p.x);
            y.push_back(p.y);
            z.push_back(p.z);
        }
        std::vector<Pixel> at(points.size());
        locate_points(int(points.size()), x.data(), y.data(), z.data(), at.data());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Pixel alone = pixel_of(points[i]);
            EXPECT_EQ(at[i].column, alone.column) << "point " << i;
            EXPECT_EQ(at[i].row, alone.row) << "point " << i;
            // Both coordinates have to be off_screen for a point to count as nowhere, and points
            // in front of the eye must not come out that way.
            EXPECT_EQ(alone.column == off_screen && alone.row == off_screen, bool(nowhere[i]))
                << "point " << i;
        }
    }
}

// A grid curve's points land where locate_points puts them, for either family, from either
// side, a curve's length not a whole number of vectors, a point behind the eye among them.
TEST(CurveLocator, AgreesWithLocatePoints)
{
    struct Case {
        const char* what;
        Vec3 dir;
        bool constant_x;
        // The coordinate that stays fixed along the curve: x when constant_x is set, otherwise y.
        float u;
    };
    // In the last case y alone reaches 10672 * 3 / sqrt(10.25), about 10000, along the view
    // direction. x between -5 and 4.9 shifts that by up to about 1.6 either way, which carries the
    // curve across the eye's plane.
    const Case cases[] = {
        {"constant x, the programs' view", {3, 1, 0.5f}, true, 4.9f},
        {"constant y, from near -y", {0.2f, -3, 1}, false, -2.5f},
        {"constant x, from below", {-3, 1, -0.5f}, true, -5.0f},
        {"constant y, crossing the eye's plane", {1, 3, 0.5f}, false, 10672.0f},
    };
    // 67 leaves a remainder of 3 when divided by 4, 8 or 16, so the points left after the last
    // whole vector are covered too.
    const int count = 67;
    std::vector<float> along, z;
    for (int i = 0; i < count; ++i) {
        along.push_back(-5.0f + 0.15f * float(i));
        z.push_back(float(std::sin(0.3 * i)) * 3.0f);
    }
    long nowhere = 0;
    for (const Case& c : cases) {
        set_any_side_view(c.dir);
        CurveLocator locator;
        // The curve family and the positions along it are given once; locate then takes just the
        // fixed coordinate and the heights.
        locator.set_curves(c.constant_x, count, along.data());
        std::vector<Pixel> got(count + 1, Pixel{-7, -7});
        locator.locate(c.u, z.data(), got.data());
        // locate_points wants all three coordinates for each point, so the fixed one is repeated
        // to full length and stands in for x or y according to the family.
        const std::vector<float> fixed(count, c.u);
        const float* x = c.constant_x ? fixed.data() : along.data();
        const float* y = c.constant_x ? along.data() : fixed.data();
        std::vector<Pixel> want(count);
        locate_points(count, x, y, z.data(), want.data());
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(got[i].column, want[i].column) << c.what << ", point " << i;
            EXPECT_EQ(got[i].row, want[i].row) << c.what << ", point " << i;
        }
        EXPECT_EQ(got[count].column, -7) << c.what << ": wrote past the last point";
        // Stops at count, so the marker slot is not examined.
        nowhere += std::count_if(got.begin(), got.begin() + count,
                                 [](Pixel p) { return p.column == off_screen; });
    }
    // Guards the test itself: without such a point, the agreement on off_screen results would not
    // have been tried.
    EXPECT_GT(nowhere, 0);  // the last case's points behind the eye, or too far off
}
