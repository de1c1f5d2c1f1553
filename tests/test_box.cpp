// The box round the data: edges behind the surface hidden where it covers them, edges in front
// drawn over it, its colour unlike the sides', and the fit that holds it turned every way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "gfx/framebuffer.h"
#include "gfx/graphics.h"
#include "programs/surface/box.h"
#include "programs/surface/check.h"
#include "programs/surface/live.h"
#include "programs/surface/picture.h"
#include "render/colour_maps.h"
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
        const int shown = true_colour() ? int(shown_rgb(colour)) : colour;
        const bool in_colour = getpixel(column, row) == shown;
        if (surface.covers(column, row)) (in_colour ? e.covered_in_colour : e.covered_other)++;
        else if (in_colour) ++e.uncovered_in_colour;
    }
    return e;
}

TEST(Box, BackEdgesHideBehindTheSurfaceFrontEdgesShowOverIt)
{
    for (const Style style : {Style::lines, Style::filled}) {
        const bool filled = style == Style::filled;
        set_true_colour(filled);  // the fill's shades: none then takes the box's colour
        open_test_screen();
        Options o = hill_options();
        o.style = style;
        if (!filled) {  // in the 16 colours: green and white, apart from the box's
            o.top_colour = 2;
            o.under_colour = 15;
        }
        KeptSurface surface({hill, nullptr}, surface_settings(o));
        draw_picture(o, surface);
        const int colour = box_colour(o);
        // From (3, 1, 0.5) the corner (-5, -5) lies behind everything, (5, 5) in front.
        const EdgePixels back = vertical_edge(surface, -5.0f, -5.0f, colour);
        const EdgePixels front = vertical_edge(surface, 5.0f, 5.0f, colour);
        const char* const name = filled ? "filled" : "lines";
        EXPECT_GT(back.covered_other, 0) << name << ": the hill covers none of the back edge";
        EXPECT_EQ(back.covered_in_colour, 0) << name << ": the back edge shows through the surface";
        EXPECT_GT(back.uncovered_in_colour, 0)
            << name << ": the back edge is missing above the hill";
        EXPECT_GT(front.covered_in_colour, 0)
            << name << ": the front edge is not drawn over the surface";
        EXPECT_EQ(front.covered_other, 0) << name << ": the front edge is hidden by the surface";
        closegraph();
    }
    set_true_colour(false);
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

namespace {

struct BarCase {
    const char* map;
    double lowest, highest;
};

// The bar's pixel at `row` from its bottom, in the middle of its width.
Rgb bar_pixel(const Options& o, const PictureText& text, int row)
{
    const int margin =
        std::max(1, int(std::lround(double(fit_margin) * std::min(o.width, o.height))));
    const int left = o.width - margin - text.key_width + text_gap;
    const int bottom = (o.height + bar_height(o)) / 2 - 1;
    return unpacked(std::uint32_t(getpixel(left + 4, bottom - row)));
}

std::string shown(Rgb c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

int channel_distance(Rgb a, Rgb b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

}  // namespace

// Each number on the colour bar stands where its value's colour is: on a smooth map, the
// map's colour of the value (within the one level a row of a bar shorter than the map's 256
// may round it by); with the bands, the colour changes exactly at each numbered edge.
TEST(ColourBar, EachNumberStandsAtItsValuesColour)
{
    // The heights' ranges of the ticks' own cases, and a flat one.
    const BarCase cases[] = {
        {"viridis", -5.0, 5.0},      {"viridis", 0.0, 1e-6},        {"magma", 1.0, 1.000001},
        {"plasma", 0.0, 1e9},        {"cividis", -1e9, 3e8},        {"grey", -7.25, -3.1},
        {"viridis", -84.41, -84.08}, {"inferno", -0.37, 2.9},       {"bands", 0.0, 79.0},
        {"bands", 0.0, 403.0},       {"bands", 500000.0, 530000.0}, {"bands", 3.0, 1000003.0},
        {"bands", -0.555, 0.555},    {"viridis", 0.001, 0.0013},    {"magma", 3.0, 3.5},
    };
    set_true_colour(true);
    open_test_screen();
    for (const BarCase& c : cases) {
        cleardevice();
        Options o;
        o.top_colour = colour_by_height;
        o.colour_map = c.map;
        const HeightBounds heights{float(c.lowest), float(c.highest)};
        set_view(o);
        set_picture_colours(o);
        const PictureText text = picture_text(o, heights);
        ASSERT_TRUE(text.key) << c.map;
        draw_key(o, surface_colours(o), heights, text, 15);
        const int rows = bar_height(o);
        const double lowest = heights.lowest, span = double(heights.highest) - lowest;
        const std::vector<BarTick> ticks = bar_ticks(o, heights);
        const std::string what = std::string(c.map) + " over " + std::to_string(c.lowest) + ":" +
                                 std::to_string(c.highest);
        EXPECT_GE(ticks.size(), 3u) << what;
        const ColourMap& map = *colour_map_named(c.map);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const double t = (ticks[i].value - lowest) / span;
            const int row = bar_row(ticks[i].value, heights, rows);
            const Rgb got = bar_pixel(o, text, row);
            if (!map.bands()) {
                const Rgb want = colour_map_rgb(map, t);
                const double level = 1.0 / colour_map_size;
                const bool near = channel_distance(got, want) == 0 ||
                                  got == colour_map_rgb(map, t - level) ||
                                  got == colour_map_rgb(map, t + level);
                EXPECT_TRUE(near) << what << ": " << ticks[i].label << " at row " << row
                                  << " shows " << shown(got) << ", its colour is " << shown(want);
                continue;
            }
            const auto band_colour = [](int band) {
                return palette[height_band_colours[std::clamp(band, 0, height_band_count - 1)]];
            };
            const int band = int(i);  // edge i: band i above it, band i - 1 below
            EXPECT_TRUE(got == band_colour(band))
                << what << ": edge " << ticks[i].label << " at row " << row << " shows "
                << shown(got) << ", above it band " << band;
            if (i > 0 && row > 0) {
                EXPECT_TRUE(bar_pixel(o, text, row - 1) == band_colour(band - 1))
                    << what << ": below edge " << ticks[i].label << ", band " << band - 1;
            }
        }
    }
    closegraph();
    set_true_colour(false);
}

// The bands' edges are numbered with their own values, as few digits as keep every number
// apart and within a hundredth of a band of its edge: no number misstates its edge.
TEST(ColourBar, BandEdgesAreNumberedWithTheirOwnValues)
{
    struct EdgeCase {
        double lowest, highest;
        std::vector<std::string> expected;
    };
    const EdgeCase cases[] = {
        {0.0, 9.0, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {3.0,
         1000003.0,
         {"3", "1.11e5", "2.22e5", "3.33e5", "4.44e5", "5.56e5", "6.67e5", "7.78e5", "8.89e5",
          "1e6"}},
        {100.0,
         100.9,
         {"100", "100.1", "100.2", "100.3", "100.4", "100.5", "100.6", "100.7", "100.8", "100.9"}},
        {-0.555,
         0.555,
         {"-0.555", "-0.432", "-0.308", "-0.185", "-0.0617", "0.0617", "0.185", "0.308", "0.432",
          "0.555"}},
        {-4.5e-7,
         0.0,
         {"-4.5e-7", "-4e-7", "-3.5e-7", "-3e-7", "-2.5e-7", "-2e-7", "-1.5e-7", "-1e-7", "-5e-8",
          "0"}},
    };
    for (const EdgeCase& c : cases) {
        Options o;
        o.top_colour = colour_by_height;
        o.colour_map = "bands";
        std::vector<std::string> got;
        for (const BarTick& t : bar_ticks(o, {float(c.lowest), float(c.highest)}))
            got.push_back(t.label);
        std::string listed;
        for (const std::string& g : got) listed += g + " ";
        EXPECT_EQ(got, c.expected) << c.lowest << ":" << c.highest << " got " << listed;
    }
}
