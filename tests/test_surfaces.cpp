// Each program's picture: where its surface lands with its own settings.
#include <gtest/gtest.h>

#include <string>

#include "programs/surface.h"
#include "view/view.h"

namespace {

// The settings both programs use, with the scale of the program under test.
void set_program_view()
{
    view_state = ViewState{};
    view_state.view_dir = {3.0f, 1.0f, 0.5f};
    view_state.scale = EGG_SCALE;
    view_state.centre_x = float(639 / 2);
    view_state.centre_y = float(479 / 2);
    setup_view();
}

Pixel surface_pixel(float u, float v)
{
    const float z = float(surface_z(u, v));
    const float y = float(surface_y(u, v));
    const float x = float(surface_x(u, v));
    return project_to_pixel(x, y, z);
}

}  // namespace

TEST(Surface, SideCornersLandOnTheirColumns)
{
    set_program_view();
    EXPECT_EQ(view_state.centre_x, 319.0f);
    EXPECT_EQ(view_state.centre_y, 239.0f);
    EXPECT_EQ(surface_pixel(5.0f, -5.0f).column, EGG_FRONT_CORNER_COLUMN);
    EXPECT_EQ(surface_pixel(-5.0f, 5.0f).column, EGG_BACK_CORNER_COLUMN);
}

TEST(Surface, FirstCurveOffTheScreenSidewaysOnly)
{
    set_program_view();
    int skipped = 0;
    int points = 0;
    const float u = 5.0f;
    auto count = [&](float v) {
        const Pixel p = surface_pixel(u, v);
        ++points;
        if (p.column < 0 || p.column > 639) ++skipped;
        EXPECT_GE(p.row, 0) << "v " << v;
        EXPECT_LE(p.row, 479) << "v " << v;
    };
    for (float v = -5.0f; v < 5.0f; v = v + EGG_SAMPLE_STEP) count(v);
    count(5.0f);
    EXPECT_EQ(points, EGG_POINTS_PER_CURVE);
    EXPECT_EQ(skipped, EGG_SKIPPED_ON_FIRST_CURVE);
}

TEST(Surface, HeightStaysWithinItsRange)
{
    double lowest = 1e9, highest = -1e9;
    for (float u = -5.0f; u <= 5.0f; u = u + 0.05f)
        for (float v = -5.0f; v <= 5.0f; v = v + 0.05f) {
            const double z = surface_z(u, v);
            lowest = std::min(lowest, z);
            highest = std::max(highest, z);
        }
    EXPECT_GE(lowest, EGG_LOWEST);
    EXPECT_LE(highest, EGG_HIGHEST);
    EXPECT_EQ(surface_x(1.5f, -2.5f), 1.5);
    EXPECT_EQ(surface_y(1.5f, -2.5f), -2.5);
}
