// Each program's own picture drawn from kept heights: pixel for pixel what draw_surface draws.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "drawn_pixels.h"
#include "expr/expr.h"
#include "gfx/graphics.h"
#include "platform/fp_hold.h"
#include "programs/driver.h"
#include "render/kept_surface.h"
#include "support.h"
#include "view/view.h"

namespace {

// A program and what its kept heights must give.
struct Program {
    const char* name;
    // A reference, so an entry copies nothing: the preset must outlive the table and any surface
    // built from it.
    const PresetPicture& settings;
    // Their product is the number of heights sampled: 102 * 1001 = 102102 for eggcrate, 91 * 10002
    // = 910182 for ripple.
    std::int64_t curves, points_per_curve;
    const char* expression;  // its height, typed
};

const Program programs[] = {
    {"eggcrate", eggcrate_settings, 102, 1001, "3*sin(x)*sin(y)/(sin(x)*sin(y) + 2)"},
    {"ripple", ripple_settings, 91, 10002, "8*sin(x*y*y - y*x*x)/(x*x + 1 + y*y)"},
};

// The context must be the PresetPicture whose address kept_surface hands over; the cast has no way
// to check it. Its u is taken as x and its v as y, as in the ranges set there.
void program_heights(const void* context, int count, const float* x, const float* y, float* z)
{
    const PresetPicture& s = *static_cast<const PresetPicture*>(context);
    for (int i = 0; i < count; ++i) z[i] = float(s.fz(x[i], y[i]));
}

// The result holds the address of s, not a copy, so s must outlive it.
KeptSurface kept_surface(const PresetPicture& s)
{
    SurfaceSettings k;
    k.x_min = s.umin;
    k.x_max = s.umax;
    k.y_min = s.vmin;
    k.y_max = s.vmax;
    k.curve_count = s.curve_count;
    k.sample_step = s.sample_step;
    return KeptSurface({program_heights, &s}, k);
}

SurfaceColours colours(const PresetPicture& s)
{
    // With false the two sides keep one colour each, instead of colours by bands of height.
    return {s.top_colour, s.bottom_colour, false};
}

// Opens and closes a screen of its own, so call it with none open. The view needs the open
// screen's size, and the pixels are read before closegraph ends it.
PixelMap program_picture(const PresetPicture& s)
{
    open_test_screen();
    set_program_view(s, getmaxx(), getmaxy());
    draw_program_surface(s);
    PixelMap drawn = drawn_pixels();
    closegraph();
    return drawn;
}

}  // namespace

TEST(KeptProgram, SameAsDrawSurfaceUnderEitherRules)
{
    for (const Program& p : programs) {
        const PixelMap expected = program_picture(p.settings);
        // Built outside the rules loop, so the second drawing reuses the heights of the first.
        KeptSurface kept = kept_surface(p.settings);
        for (ViewRules rules : {ViewRules::classic, ViewRules::any_side}) {
            open_test_screen();
            set_program_view(p.settings, getmaxx(), getmaxy(), rules);
            kept.draw(colours(p.settings));
            const PixelMap got = drawn_pixels();
            closegraph();
            EXPECT_TRUE(got == expected)
                << p.name << ", " << (rules == ViewRules::classic ? "classic" : "any side")
                << describe_difference(expected, got);
        }
        const PointCounts counts = kept.counts(Family::constant_x);
        EXPECT_EQ(counts.finite, p.curves * p.points_per_curve) << p.name;
        // As typed above, the denominators never fall below 1 (sin(x)*sin(y) is at least -1, and
        // -1 + 2 = 1), so no height is infinite or undefined.
        EXPECT_EQ(counts.skipped, 0) << p.name;
    }
}

TEST(KeptProgram, SameAsTheCommittedPicture)
{
    for (const Program& p : programs) {
        const Picture committed = read_png(docs_dir() + "/" + p.name + ".png");
        ASSERT_TRUE(committed.ok) << p.name;
        const std::string path = scratch_dir() + "/kept-" + p.name + ".png";
        // Must come before initgraph opens the screen; the 1 lets the second program's path
        // replace the first's.
        setenv("GFX_SCREEN", ("png:" + path).c_str(), 1);
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        set_program_view(p.settings, getmaxx(), getmaxy(), ViewRules::any_side);
        KeptSurface kept = kept_surface(p.settings);
        kept.draw(colours(p.settings));
        closegraph();  // writes the picture
        const Picture got = read_png(path);
        ASSERT_TRUE(got.ok) << p.name;
        EXPECT_EQ(got.width, committed.width) << p.name;
        EXPECT_EQ(got.height, committed.height) << p.name;
        EXPECT_TRUE(got.rgb == committed.rgb) << p.name;
    }
}

namespace {

void expression_heights(const void* context, int count, const float* x, const float* y, float* z)
{
    // Held here, not in the test, because curves may be sampled on worker threads and each thread
    // has its own floating-point state.
    const HeldFloatTraps held;  // evaluating wants traps off
    expr::evaluate(*static_cast<const expr::Program*>(context), count, x, y, z);
}

}  // namespace

// The height typed as an expression gives the program's picture too.
TEST(KeptProgram, SameFromTheTypedExpression)
{
    for (const Program& p : programs) {
        expr::Error error;
        const std::optional<expr::Program> program = expr::compile(p.expression, error);
        ASSERT_TRUE(program) << p.name << ": " << error.message;
        const PixelMap expected = program_picture(p.settings);
        // The ranges stay at their defaults, -5 to 5 both ways, so the pictures match only while
        // the presets use that square.
        SurfaceSettings k;
        k.curve_count = p.settings.curve_count;
        k.sample_step = p.settings.sample_step;
        // Points into the optional, which is declared earlier in the loop body and so outlives the
        // surface.
        KeptSurface kept({expression_heights, &*program}, k);
        open_test_screen();
        set_program_view(p.settings, getmaxx(), getmaxy(), ViewRules::any_side);
        kept.draw(colours(p.settings));
        const PixelMap got = drawn_pixels();
        closegraph();
        EXPECT_TRUE(got == expected) << p.name << describe_difference(expected, got);
    }
}
