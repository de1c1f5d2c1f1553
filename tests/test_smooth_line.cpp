// Smooth lines: Wu's coverage, joints mixed once, clipping, and a surface drawn with them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "gfx/vector.h"
#include "render/kept_surface.h"
#include "render/workers.h"
#include "support.h"
#include "view/view.h"

namespace {

constexpr int white = 15;        // 0xffffff: a pixel's red is its coverage over black
constexpr int half_shown = 128;  // a half-covered pixel's red, 127.5 rounded
constexpr int background = 0;    // black

int red(int x, int y)
{
    return getpixel(x, y) >> 16 & 0xff;
}

void open_true_colour_screen()
{
    set_true_colour(true);
    open_test_screen();
}

struct Covered {
    int x, y, red;  // the pixel and its red after the line, white over black
};

struct LineCase {
    const char* what;
    std::vector<VectorPoint> points;  // one smooth_polyline
    std::vector<Covered> expected;
    int lit;  // pixels not black
};

std::string describe(const std::vector<VectorPoint>& points)
{
    std::ostringstream out;
    for (const VectorPoint& p : points) out << " (" << p.x << ", " << p.y << ")";
    return out.str();
}

}  // namespace

TEST(SmoothLine, CoverageJointsAndClipping)
{
    constexpr float huge = 1e30f;
    const LineCase cases[] = {
        {"horizontal, halfway between two rows' centres: half each",
         {{10.5f, 20.0f}, {30.5f, 20.0f}},
         {{15, 19, half_shown}, {15, 20, half_shown}, {15, 18, 0}, {15, 21, 0}},
         42},
        {"horizontal through the row's centres: that row whole",
         {{10.5f, 20.5f}, {30.5f, 20.5f}},
         {{10, 20, 255}, {30, 20, 255}, {15, 19, 0}, {15, 21, 0}, {9, 20, 0}, {31, 20, 0}},
         21},
        {"45 degrees through pixel centres: one pixel a column, whole",
         {{10.5f, 10.5f}, {20.5f, 20.5f}},
         {{15, 15, 255}, {15, 16, 0}, {16, 15, 0}, {20, 20, 255}},
         11},
        {"a quarter of the way from one row's centre to the next",
         {{0.5f, 5.75f}, {8.5f, 5.75f}},
         {{4, 5, 191}, {4, 6, 64}},
         18},
        {"joint halfway between rows: mixed once, not twice darker",
         {{10.5f, 20.0f}, {20.5f, 20.0f}, {30.5f, 20.0f}},
         {{20, 19, half_shown}, {20, 20, half_shown}},
         42},
        {"joint of a shallow and a steep segment: its pixel once",
         {{10.5f, 20.5f}, {20.5f, 20.5f}, {20.5f, 30.5f}},
         {{20, 20, 255}, {20, 25, 255}, {19, 25, 0}},
         21},
        {"across the whole screen and beyond: clipped at both edges",
         {{-100.0f, 5.0f}, {700.0f, 5.0f}},
         {{0, 4, half_shown}, {0, 5, half_shown}, {639, 4, half_shown}, {639, 5, half_shown}},
         1280},
        {"far beyond the screen: nothing", {{-huge, -huge}, {-huge, huge}}, {}, 0},
        {"down the left edge from far above to far below",
         {{0.5f, -huge}, {0.5f, huge}},
         {{0, 0, 255}, {0, 479, 255}, {1, 240, 0}},
         480},
        {"a point: its pixel whole", {{7.5f, 8.5f}}, {{7, 8, 255}}, 1},
        {"shorter than a pixel, between two centres: covered by its length",
         {{7.6f, 8.5f}, {7.9f, 8.5f}},
         {{7, 8, 77}},
         1},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ":" + describe(c.points));
        open_true_colour_screen();
        setcolor(white);
        smooth_polyline(c.points.data(), c.points.size());
        for (const Covered& e : c.expected)
            EXPECT_EQ(red(e.x, e.y), e.red) << "pixel (" << e.x << ", " << e.y << ")";
        int lit = 0;
        for (int y = 0; y <= getmaxy(); ++y)
            for (int x = 0; x <= getmaxx(); ++x) lit += getpixel(x, y) != background;
        EXPECT_EQ(lit, c.lit) << "pixels lit";
        closegraph();
        set_true_colour(false);
    }
}

namespace {

double ripple(double x, double y)
{
    return 8.0 * std::sin(x * y * y - y * x * x) / (x * x + 1.0 + y * y);
}

void fill_ripple(const void*, int count, const float* x, const float* y, float* z)
{
    for (int i = 0; i < count; ++i) z[i] = float(ripple(x[i], y[i]));
}

constexpr int top = 2;  // green, 0x00aa00, both sides: one line colour
constexpr float scale = 40.0f;

// The screen's pixels after the kept surface is drawn, and which it covers.
struct Drawn {
    std::vector<std::uint32_t> rgb;
    std::vector<bool> covered;
};

Drawn drawn(bool true_colour_screen, bool smooth, int workers)
{
    SurfaceSettings settings;
    settings.curve_count = 60.0f;
    settings.sample_step = 0.02f;
    KeptSurface kept({fill_ripple, nullptr}, settings);
    set_true_colour(true_colour_screen);
    open_test_screen();
    set_drawing_workers(workers);
    view_state = ViewState{};
    view_state.rules = ViewRules::any_side;
    view_state.view_dir = {3, 1, 0.5f};
    view_state.scale = scale;
    view_state.centre_x = float(getmaxx() / 2);
    view_state.centre_y = float(getmaxy() / 2);
    setup_view();
    kept.draw({top, top, false}, {true, true, false, smooth});
    Drawn d;
    for (int y = 0; y <= getmaxy(); ++y)
        for (int x = 0; x <= getmaxx(); ++x) {
            d.rgb.push_back(std::uint32_t(true_colour_screen ? getpixel(x, y)
                                                             : int(shown_rgb(getpixel(x, y)))));
            d.covered.push_back(kept.covers(x, y));
        }
    closegraph();
    set_true_colour(false);
    set_drawing_workers(-1);
    return d;
}

}  // namespace

// A smooth surface: every pixel between the line's colour and the background, some of them
// partly covered, the same with any number of workers; the box's hidden edges see the same
// horizons within a row; without smoothing, a true-colour screen shows the 16-colour picture.
TEST(SmoothSurface, MixedBetweenLineAndBackgroundAlike)
{
    const Drawn plain = drawn(false, false, 0);
    const Drawn off = drawn(true, false, 8);
    EXPECT_TRUE(off.rgb == plain.rgb)
        << "--antialias=off in true colour is not the 16-colour picture";
    const Drawn smooth = drawn(true, true, 0);
    int partly = 0, unlike = 0;
    constexpr std::uint32_t green = 0xaa;  // the line's green; its red and blue are 0
    for (std::size_t i = 0; i < smooth.rgb.size(); ++i) {
        const std::uint32_t p = smooth.rgb[i], g = p >> 8 & 0xff;
        if ((p & 0xff00ff) != 0 || g > green) {
            if (unlike++ < 5)
                ADD_FAILURE() << "pixel (" << i % 640 << ", " << i / 640 << "): expected a mix of "
                              << "0x00aa00 over black, got 0x" << std::hex << p;
        }
        partly += g > 0 && g < green;
    }
    EXPECT_EQ(unlike, 0);
    EXPECT_GT(partly, 1000) << "few pixels partly covered: not smooth";
    EXPECT_FALSE(smooth.rgb == off.rgb);
    // covers() from the smooth lines' own horizons, at the curves' true rows, not the
    // rounded ones: a column's covered rows are the pixels' horizons' give or take the row
    // that rounding moves, and a few more where a curve ends within a column.
    int moved = 0, covered = 0;
    constexpr int columns = 640, rows = 480;
    constexpr int most_moved_per_mille = 2;  // of the pixels covered
    for (std::size_t i = 0; i < smooth.covered.size(); ++i) {
        covered += off.covered[i] ? 1 : 0;
        if (smooth.covered[i] == off.covered[i]) continue;
        const int x = int(i % columns), y = int(i / columns);
        bool beside = false;
        for (const int dy : {-1, 1})
            beside = beside || (y + dy >= 0 && y + dy < rows &&
                                off.covered[std::size_t(y + dy) * columns + std::size_t(x)] ==
                                    smooth.covered[i]);
        moved += beside ? 0 : 1;
    }
    EXPECT_LE(moved * 1000, covered * most_moved_per_mille)
        << moved << " pixels' covers() moved more than a row with smoothing, of " << covered;
    for (const int workers : {1, 8})
        EXPECT_TRUE(drawn(true, true, workers).rgb == smooth.rgb) << workers << " workers";
}
