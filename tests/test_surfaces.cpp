// Each program's picture: where its surface lands with its own settings.
#include <gtest/gtest.h>

#include <algorithm>

#include "programs/driver.h"
#include "render/workers.h"
#include "view/view.h"

namespace {

constexpr int last_column = 639;  // the 640 x 480 screen's
constexpr int last_row = 479;

// What each program's settings must give.
struct Program {
    const char* name;
    const PresetPicture& settings;
    // Loop steps of FirstCurveOffTheScreenSidewaysOnly plus one for the end point: 1001 is 1000 +
    // 1.
    int points_per_curve;
    int front_corner_column;  // where (5, -5) lands
    int back_corner_column;   // where (-5, 5) lands
    int skipped_on_first_curve;
    double lowest, highest;  // bounds of the height
};

// Columns 15 and 622 lie on the screen; -9 and 647 fall outside 0..639, in keeping with ripple's
// 174 skipped points.
const Program programs[] = {
    {"eggcrate", eggcrate_settings, 1001, 15, 622, 0, -3.0, 1.0},
    {"ripple", ripple_settings, 10002, -9, 647, 174, -8.0, 8.0},
};

// Callers first run set_program_view with the same settings, so that the view in force is the one
// belonging to `s`.
Pixel surface_pixel(const PresetPicture& s, float x, float y)
{
    return project_to_pixel(x, y, float(s.fz(x, y)));
}

}  // namespace

TEST(Surface, SideCornersLandOnTheirColumns)
{
    for (const Program& p : programs) {
        set_program_view(p.settings, last_column, last_row);
        // The centre is the last column and row halved in whole numbers: 639 / 2 is 319 and 479 /
        // 2 is 239.
        EXPECT_EQ(view_state.centre_x, 319.0f) << p.name;
        EXPECT_EQ(view_state.centre_y, 239.0f) << p.name;
        EXPECT_EQ(surface_pixel(p.settings, 5.0f, -5.0f).column, p.front_corner_column) << p.name;
        EXPECT_EQ(surface_pixel(p.settings, -5.0f, 5.0f).column, p.back_corner_column) << p.name;
    }
}

TEST(Surface, FirstCurveOffTheScreenSidewaysOnly)
{
    for (const Program& p : programs) {
        const PresetPicture& s = p.settings;
        set_program_view(s, last_column, last_row);
        int skipped = 0;
        int points = 0;
        auto count = [&](float v) {
            const Pixel at = surface_pixel(s, s.umax, v);
            ++points;
            // A column off the screen is only counted, while a row off it fails the test.
            if (at.column < 0 || at.column > last_column) ++skipped;
            EXPECT_GE(at.row, 0) << p.name << ", v " << v;
            EXPECT_LE(at.row, last_row) << p.name << ", v " << v;
        };
        // The step is added up in float, so rounding can decide whether one more point falls below
        // vmax; the exact count checked below depends on this form of the loop.
        for (float v = s.vmin; v < s.vmax; v = v + s.sample_step) count(v);
        // The loop stops short of vmax, so the curve's end is counted here.
        count(s.vmax);
        EXPECT_EQ(points, p.points_per_curve) << p.name;
        EXPECT_EQ(skipped, p.skipped_on_first_curve) << p.name;
    }
}

TEST(Surface, HeightStaysWithinItsRange)
{
    for (const Program& p : programs) {
        const PresetPicture& s = p.settings;
        double lowest = 1e9, highest = -1e9;
        // About 200 steps a side; a grid can miss the true peaks, hence bounds and not exact
        // extremes.
        for (float u = -5.0f; u <= 5.0f; u = u + 0.05f)
            for (float v = -5.0f; v <= 5.0f; v = v + 0.05f) {
                const double z = s.fz(u, v);
                lowest = std::min(lowest, z);
                highest = std::max(highest, z);
            }
        EXPECT_GE(lowest, p.lowest) << p.name;
        EXPECT_LE(highest, p.highest) << p.name;
    }
}

TEST(Settings, DrawWorkersIsAWholeNumberOrTheDefault)
{
    struct Case {
        const char* text;
        int workers;  // -1: the default
    };
    // Numbers above 8 come down to 8, even one too long for 64 bits. A sign, a leading space or a
    // trailing letter gives the default, whereas "0" is a setting of its own.
    const Case cases[] = {
        {nullptr, -1}, {"", -1},   {"0", 0},   {"1", 1},
        {"3", 3},      {"8", 8},   {"12", 8},  {"99999999999999999999", 8},
        {"-1", -1},    {" 3", -1}, {"3x", -1}, {"two", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workers_setting(c.text), c.workers) << (c.text ? c.text : "unset");
}
