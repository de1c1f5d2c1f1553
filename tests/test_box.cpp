// The box round the data: edges behind the surface hidden where it covers them, edges in front
// drawn over it, its colour unlike the sides', and the fit that holds it turned every way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "gfx/graphics.h"
#include "programs/surface/box.h"
#include "programs/surface/check.h"
#include "programs/surface/live.h"
#include "programs/surface/picture.h"
#include "render/kept_surface.h"
#include "support.h"
#include "view/view.h"

namespace {

// A hill near the back corner (-5, -5), seen from the default side: low ground in front.
void hill(const void*, int count, const float* x, const float* y, float* z)
{
    for (int i = 0; i < count; ++i) {
        const double dx = x[i] + 3.0, dy = y[i] + 3.0;
        z[i] = float(3.0 * std::exp(-(dx * dx + dy * dy) / 6.0));
    }
}

Options hill_options()
{
    Options o;
    o.z_fit = false;  // heights as they are: 0 to 3
    o.sample_step = 0.01f;
    return o;
}

struct EdgePixels {
    int covered_in_colour = 0;    // pixels the surface covers, in the box's colour
    int covered_other = 0;        // pixels the surface covers, in another colour
    int uncovered_in_colour = 0;  // pixels outside the surface, in the box's colour
};

// Whether (column, row) lies within a pixel of the top edge in front, (5, -5, 3) to (5, 5, 3),
// which crosses the back edges on the screen.
bool near_front_top(int column, int row)
{
    const Pixel a = project_to_pixel(5.0f, -5.0f, 3.0f), b = project_to_pixel(5.0f, 5.0f, 3.0f);
    if (column < std::min(a.column, b.column) || column > std::max(a.column, b.column))
        return false;
    const double t = double(column - a.column) / (b.column - a.column);
    return std::fabs(a.row + t * (b.row - a.row) - row) <= 1.5;
}

// The vertical edge at (x, y) of the box from height 0 to 3, pixel by pixel as a line.
EdgePixels vertical_edge(const KeptSurface& surface, float x, float y, int colour)
{
    const Pixel bottom = project_to_pixel(x, y, 0.0f), top = project_to_pixel(x, y, 3.0f);
    EdgePixels e;
    const int rows = std::abs(bottom.row - top.row);
    constexpr int ends = 2;  // pixels left out at each end: other edges meet there
    for (int k = ends; k <= rows - ends; ++k) {
        const int row = top.row + (bottom.row - top.row) * k / rows;
        const int column = top.column + (bottom.column - top.column) * k / rows;
        if (near_front_top(column, row)) continue;
        const bool in_colour = getpixel(column, row) == colour;
        if (surface.covers(column, row)) (in_colour ? e.covered_in_colour : e.covered_other)++;
        else if (in_colour) ++e.uncovered_in_colour;
    }
    return e;
}

TEST(Box, BackEdgesHideBehindTheSurfaceFrontEdgesShowOverIt)
{
    open_test_screen();
    const Options o = hill_options();
    KeptSurface surface({hill, nullptr}, surface_settings(o));
    draw_picture(o, surface);
    const int colour = box_colour(o);
    // From (3, 1, 0.5) the corner (-5, -5) lies behind everything, (5, 5) in front.
    const EdgePixels back = vertical_edge(surface, -5.0f, -5.0f, colour);
    const EdgePixels front = vertical_edge(surface, 5.0f, 5.0f, colour);
    EXPECT_GT(back.covered_other, 0) << "the hill covers none of the back edge";
    EXPECT_EQ(back.covered_in_colour, 0) << "the back edge shows through the surface";
    EXPECT_GT(back.uncovered_in_colour, 0) << "the back edge is missing above the hill";
    EXPECT_GT(front.covered_in_colour, 0) << "the front edge is not drawn over the surface";
    EXPECT_EQ(front.covered_other, 0) << "the front edge is hidden by the surface";
    closegraph();
}

TEST(Box, ItsColourIsUnlikeBothSides)
{
    struct Case {
        int top, under;
    };
    const Case cases[] = {{2, 15},
                          {7, 15},
                          {7, 14},
                          {colour_by_height, 8},
                          {15, colour_by_height},
                          {7, colour_by_height},
                          {colour_by_height, colour_by_height}};
    for (const Case& c : cases) {
        Options o;
        o.top_colour = c.top;
        o.under_colour = c.under;
        const int got = box_colour(o);
        EXPECT_NE(got, c.top) << "top " << c.top << ", under " << c.under;
        EXPECT_NE(got, c.under) << "top " << c.top << ", under " << c.under;
        if (c.top != colour_by_height && c.under != colour_by_height) continue;
        for (const int band : height_band_colours)
            EXPECT_NE(got, band) << "top " << c.top << ", under " << c.under;
    }
}

}  // namespace

namespace {

struct SizeCase {
    int width, height;
    bool title, numbers;  // what picture_text leaves room for
};

}  // namespace

// At every size the box, turned about z to any side at the first fit's scale and centre, stays
// inside the room left beside its text; the title goes first, then the numbers, when the box
// would get less than half the picture.
TEST(Box, TheFitHoldsTheBoxTurnedEveryWayAtEverySize)
{
    const SizeCase cases[] = {
        {64, 48, false, false},   {160, 120, false, false}, {320, 240, false, false},
        {480, 360, true, true},   {640, 480, true, true},   {300, 900, false, false},
        {1920, 1080, true, true}, {3840, 2160, true, true}, {3840, 150, false, true},
        {3840, 48, false, false},
    };
    const HeightBounds heights{-2.5f, 1.0f};
    for (const SizeCase& c : cases) {
        Options o;
        o.width = c.width;
        o.height = c.height;
        o.z_fit = false;
        o.z_scale = 2.0f;
        o.z_offset = 0.5f;
        o.x_range = {-84.41f, -84.08f};
        o.y_range = {36.45f, 36.73f};
        o.top_colour = colour_by_height;
        o.title = "Ridges";
        set_view(o);
        const PictureText text = picture_text(o, heights);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(text.title, c.title) << what;
        EXPECT_EQ(text.numbers, c.numbers) << what;
        const Fit fit = fit_box(o, heights, text);
        ASSERT_TRUE(fit.ok) << what;
        const int margin =
            std::max(1, int(std::lround(double(fit_margin) * std::min(c.width, c.height))));
        const int left = margin + text.pad_x - 1,
                  right = c.width - margin - text.pad_x - text.key_width;
        const int top = margin + text.pad_y + text.title_height - 1,
                  bottom = c.height - margin - text.pad_y;
        const Range x = about_middle(o.x_range), y = about_middle(o.y_range);
        for (int turn = 0; turn < 360; turn += 5) {
            set_view(hand_options(o, HandView{.turn = double(turn)}, std::nullopt));
            view_state.scale = fit.scale;
            view_state.centre_x = fit.centre_x;
            view_state.centre_y = fit.centre_y;
            for (const float px : {x.min, x.max})
                for (const float py : {y.min, y.max})
                    for (const float pz : {-6.0f, 1.0f}) {  // (z - 0.5) 2 of -2.5 and 1
                        const Pixel p = project_to_pixel(px, py, pz);
                        EXPECT_TRUE(p.column >= left && p.column <= right && p.row >= top &&
                                    p.row <= bottom)
                            << what << " turned " << turn << ": corner at " << p.column << ","
                            << p.row << " outside " << left << ".." << right << " x " << top << ".."
                            << bottom;
                    }
        }
    }
}
