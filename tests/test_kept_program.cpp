// A program's own picture drawn from kept heights: pixel for pixel what draw_surface draws.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "drawn_pixels.h"
#include "expr/expr.h"
#include "gfx/graphics.h"
#include "gfx/platform/fp_hold.h"
#include "programs/surface.h"
#include "render/kept_surface.h"
#include "render/render.h"
#include "support.h"
#include "view/view.h"

namespace {

constexpr int top_colour = 2;

// The program's view, under the rules given.
void set_program_view(ViewRules rules)
{
    view_state = ViewState{};
    view_state.rules = rules;
    view_state.view_dir = {3.0f, 1.0f, 0.5f};
    view_state.sample_step = EGG_SAMPLE_STEP;
    view_state.curve_count = EGG_CURVE_COUNT;
    view_state.centre_x = float(getmaxx() / 2);
    view_state.centre_y = float(getmaxy() / 2);
    view_state.scale = EGG_SCALE;
    setup_view();
}

void program_heights(const void*, int count, const float* x, const float* y, float* z)
{
    for (int i = 0; i < count; ++i) z[i] = float(surface_z(x[i], y[i]));
}

SurfaceSettings program_settings()
{
    SurfaceSettings s;
    s.curve_count = EGG_CURVE_COUNT;
    s.sample_step = EGG_SAMPLE_STEP;
    return s;
}

PixelMap program_picture()
{
    open_test_screen();
    set_program_view(ViewRules::classic);
    draw_surface(surface_x, surface_y, surface_z, -5.0f, 5.0f, -5.0f, 5.0f, top_colour,
                 EGG_UNDER_COLOUR);
    PixelMap drawn = drawn_pixels();
    closegraph();
    return drawn;
}

}  // namespace

TEST(KeptProgram, SameAsDrawSurfaceUnderEitherRules)
{
    const PixelMap expected = program_picture();
    KeptSurface kept({program_heights, nullptr}, program_settings());
    for (ViewRules rules : {ViewRules::classic, ViewRules::any_side}) {
        open_test_screen();
        set_program_view(rules);
        kept.draw({top_colour, EGG_UNDER_COLOUR, false});
        const PixelMap got = drawn_pixels();
        closegraph();
        EXPECT_TRUE(got == expected) << (rules == ViewRules::classic ? "classic" : "any side")
                                     << describe_difference(expected, got);
    }
    const PointCounts counts = kept.counts(Family::constant_x);
    EXPECT_EQ(counts.finite, EGG_CURVES * EGG_POINTS_PER_CURVE);
    EXPECT_EQ(counts.skipped, 0);
}

TEST(KeptProgram, SameAsTheCommittedPicture)
{
    const Picture committed = read_png(docs_dir() + "/" + EGG_PICTURE);
    ASSERT_TRUE(committed.ok);
    const std::string path = scratch_dir() + "/kept.png";
    setenv("GFX_SCREEN", ("png:" + path).c_str(), 1);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    set_program_view(ViewRules::any_side);
    KeptSurface kept({program_heights, nullptr}, program_settings());
    kept.draw({top_colour, EGG_UNDER_COLOUR, false});
    closegraph();  // writes the picture
    const Picture got = read_png(path);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.width, committed.width);
    EXPECT_EQ(got.height, committed.height);
    EXPECT_TRUE(got.rgb == committed.rgb);
}

namespace {

void expression_heights(const void* context, int count, const float* x, const float* y, float* z)
{
    const HeldFloatTraps held;  // evaluating wants traps off
    expr::evaluate(*static_cast<const expr::Program*>(context), count, x, y, z);
}

}  // namespace

// The height typed as an expression gives the program's picture too.
TEST(KeptProgram, SameFromTheTypedExpression)
{
    expr::Error error;
    const std::optional<expr::Program> program = expr::compile(EGG_EXPRESSION, error);
    ASSERT_TRUE(program) << error.message;
    const PixelMap expected = program_picture();
    KeptSurface kept({expression_heights, &*program}, program_settings());
    open_test_screen();
    set_program_view(ViewRules::any_side);
    kept.draw({top_colour, EGG_UNDER_COLOUR, false});
    const PixelMap got = drawn_pixels();
    closegraph();
    EXPECT_TRUE(got == expected) << describe_difference(expected, got);
}
