// The order in which the pictures plot their points: every putpixel call, recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "gfx/graphics.h"
#include "platform/fp_hold.h"
#include "programs/driver.h"
#include "putpixel_log.h"
#include "render/kept_surface.h"
#include "render/render.h"
#include "render/workers.h"
#include "support.h"

namespace {

PutpixelLog record_program(const PresetPicture& settings, int workers)
{
    set_drawing_workers(workers);
    open_test_screen();
    set_program_view(settings, getmaxx(), getmaxy());
    start_putpixel_log();
    draw_program_surface(settings);
    const PutpixelLog got = stop_putpixel_log();
    closegraph();
    set_drawing_workers(-1);
    return got;
}

// Each program's calls as the renderer first made them, one point at a time.
struct Case {
    const char* name;
    const PresetPicture& settings;
    std::uint64_t calls, hash;
};

const Case cases[] = {
    {"eggcrate", eggcrate_settings, 24528, 0x463afe8f17e42f4bull},
    {"ripple", ripple_settings, 26788, 0xa8525fbc1d031308ull},
};

}  // namespace

TEST(PlotOrder, EachProgramPlotsItsPointsInTheFirstOrderOnAnyWorkers)
{
    for (const Case& c : cases) {
        for (int workers : {0, 1, 4}) {
            const PutpixelLog got = record_program(c.settings, workers);
            EXPECT_TRUE(got.calls == c.calls && got.hash == c.hash)
                << c.name << " on " << workers << " workers: expected " << c.calls
                << " calls hashing to " << std::hex << c.hash << ", got " << std::dec << got.calls
                << " hashing to " << std::hex << got.hash;
        }
    }
}

namespace {

// A lopsided height, not finite where x <= -2 (log of a negative number, or of 0).
void lopsided_heights(const void*, int count, const float* x, const float* y, float* z)
{
    const HeldFloatTraps held;  // the logarithm of a negative number raises invalid
    for (int i = 0; i < count; ++i)
        z[i] = float(std::log(double(x[i]) + 2.0) * std::sin(double(y[i])) + 0.1 * double(y[i]));
}

struct View {
    const char* what;
    Vec3 dir;
    float z_scale;
};

PutpixelLog drawn_by(bool kept, const View& v, int workers)
{
    SurfaceSettings settings;
    settings.curve_count = 30.0f;
    settings.sample_step = 0.05f;
    settings.z_scale = v.z_scale;
    const HeightSource source{lopsided_heights, nullptr};
    KeptSurface surface(source, settings);
    set_drawing_workers(workers);
    open_test_screen();
    view_state = ViewState{};
    view_state.rules = ViewRules::any_side;
    view_state.view_dir = v.dir;
    view_state.scale = 25.0f;
    view_state.centre_x = 319.0f;
    view_state.centre_y = 239.0f;
    setup_view();
    if (kept) surface.sample(curve_order(view_state.view_dir).family);
    start_putpixel_log();
    if (kept) {
        surface.draw({2, 6, false});
    } else {
        draw_heights(source, settings, 2, 6);
    }
    const PutpixelLog got = stop_putpixel_log();
    closegraph();
    set_drawing_workers(-1);
    return got;
}

}  // namespace

// A picture drawn once, sampling as it goes, plots exactly what kept heights plot, from
// every side, scaled or not, with points skipped.
TEST(PlotOrder, DrawnOnceAsKeptHeightsAreDrawn)
{
    const View views[] = {
        {"constant x, nearest at the largest x", {3.0f, 1.0f, 0.5f}, 1.0f},
        {"constant x, reversed", {-3.0f, 1.0f, 0.5f}, 1.0f},
        {"constant y", {1.0f, 3.0f, 0.5f}, 1.0f},
        {"constant y, reversed, from below", {1.0f, -3.0f, -0.5f}, 1.0f},
        {"heights scaled by 2.5", {3.0f, -1.0f, 0.7f}, 2.5f},
    };
    for (const View& v : views) {
        const PutpixelLog expected = drawn_by(true, v, 0);
        EXPECT_GT(expected.calls, 200u) << v.what;
        for (int workers : {0, 3}) {
            const PutpixelLog got = drawn_by(false, v, workers);
            EXPECT_TRUE(got.calls == expected.calls && got.hash == expected.hash)
                << v.what << " on " << workers << " workers: expected " << expected.calls
                << " calls hashing to " << std::hex << expected.hash << ", got " << std::dec
                << got.calls << " hashing to " << std::hex << got.hash;
        }
    }
}
