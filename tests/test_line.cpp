// Lines: Bresenham's pixels in every octant, both ends included, clipped without a trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <sstream>
#include <vector>

#include "drawn_pixels.h"
#include "gfx/graphics.h"
#include "support.h"

namespace {

constexpr int line_colour = 13;  // not the default white, so the current colour must be used

struct Ends {
    int x1, y1, x2, y2;
};

std::string show(const Ends& e)
{
    std::ostringstream out;
    out << "line(" << e.x1 << ", " << e.y1 << ", " << e.x2 << ", " << e.y2 << ")";
    return out.str();
}

// The whole line as the textbook Bresenham steps along it from the first end, kept only where
// it lies on the screen.
PixelMap reference_line(const Ends& e)
{
    const long long dx = std::llabs(static_cast<long long>(e.x2) - e.x1);
    const long long dy = std::llabs(static_cast<long long>(e.y2) - e.y1);
    const int sx = e.x2 >= e.x1 ? 1 : -1;
    const int sy = e.y2 >= e.y1 ? 1 : -1;
    const bool steep = dy > dx;
    const long long major = steep ? dy : dx;
    const long long minor = steep ? dx : dy;
    long long x = e.x1;
    long long y = e.y1;
    long long decision = 2 * minor - major;
    PixelMap pixels;
    for (long long i = 0; i <= major; ++i) {
        if (x >= 0 && x < default_screen_width && y >= 0 && y < default_screen_height)
            pixels[{int(x), int(y)}] = line_colour;
        if (decision > 0) {
            if (steep) x += sx;
            else y += sy;
            decision -= 2 * major;
        }
        decision += 2 * minor;
        if (steep) y += sy;
        else x += sx;
    }
    return pixels;
}

// Draws on a cleared screen; also checks that exactly the rows drawn in are marked changed.
void expect_line(const Ends& e, const PixelMap& expected)
{
    layer.framebuffer.clear();
    layer.framebuffer.take_changed();
    line(e.x1, e.y1, e.x2, e.y2);
    const RowSpan changed = layer.framebuffer.take_changed();
    const PixelMap got = drawn_pixels();
    EXPECT_TRUE(got == expected) << show(e) << describe_difference(expected, got);

    int first_row = default_screen_height;
    int last_row = -1;
    for (const auto& [at, colour] : got) {
        first_row = std::min(first_row, at.second);
        last_row = std::max(last_row, at.second);
    }
    EXPECT_EQ(changed.first, first_row) << show(e) << ": first row marked changed";
    EXPECT_EQ(changed.last, last_row) << show(e) << ": last row marked changed";
}

PixelMap in_line_colour(std::initializer_list<std::pair<int, int>> points)
{
    PixelMap pixels;
    for (const auto& p : points) pixels[p] = line_colour;
    return pixels;
}

class Line : public ::testing::Test {
protected:
    void SetUp() override
    {
        open_test_screen();
        setcolor(line_colour);
    }
};

TEST_F(Line, SmallCasesByHand)
{
    struct Case {
        Ends ends;
        PixelMap expected;
    };
    const Case cases[] = {
        {{3, 2, 3, 2}, in_line_colour({{3, 2}})},
        {{1, 4, 5, 4}, in_line_colour({{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}})},
        {{5, 4, 1, 4}, in_line_colour({{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}})},
        {{2, 1, 2, 4}, in_line_colour({{2, 1}, {2, 2}, {2, 3}, {2, 4}})},
        {{2, 4, 2, 1}, in_line_colour({{2, 1}, {2, 2}, {2, 3}, {2, 4}})},
        {{3, 3, 0, 0}, in_line_colour({{0, 0}, {1, 1}, {2, 2}, {3, 3}})},
        {{0, 0, 5, 2}, in_line_colour({{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}})},
        {{1, 0, 0, 3}, in_line_colour({{1, 0}, {1, 1}, {0, 2}, {0, 3}})},
        // Halfway between two rows or columns: the pixel on the first end's side.
        {{0, 0, 2, 1}, in_line_colour({{0, 0}, {1, 0}, {2, 1}})},
        {{2, 1, 0, 0}, in_line_colour({{2, 1}, {1, 1}, {0, 0}})},
        {{0, 0, 1, 2}, in_line_colour({{0, 0}, {0, 1}, {1, 2}})},
        {{1, 2, 0, 0}, in_line_colour({{1, 2}, {1, 1}, {0, 0}})},
        // Along the last row and column.
        {{637, 479, 639, 479}, in_line_colour({{637, 479}, {638, 479}, {639, 479}})},
        {{639, 477, 639, 481}, in_line_colour({{639, 477}, {639, 478}, {639, 479}})},
    };
    for (const Case& c : cases) expect_line(c.ends, c.expected);
}

// Every slope from a point to the ends of a 25 x 25 square around it: all eight octants,
// steep and shallow, the diagonals and the exact halfway cases.
TEST_F(Line, EveryOctantMatchesTheReference)
{
    constexpr int from_x = 40;
    constexpr int from_y = 30;
    constexpr int reach = 12;  // pixels
    for (int dx = -reach; dx <= reach; ++dx)
        for (int dy = -reach; dy <= reach; ++dy) {
            const Ends e{from_x, from_y, from_x + dx, from_y + dy};
            expect_line(e, reference_line(e));
        }
}

TEST_F(Line, EndsOffTheScreenDrawExactlyTheVisiblePart)
{
    const Ends cases[] = {
        {-1000, -300, 1500, 900},
        {1500, 900, -1000, -300},
        {-50, 600, 700, -20},
        {320, -5000, 321, 5000},
        {-100000, 240, 100000, 241},
        {100000, 241, -100000, 240},
        {-1, -1, 640, 480},
        {0, 0, 639, 479},
        {639, 479, -3, -2},
        {-7, 100, 20, 100},
        {200, -7, 200, 20},
        {-300, 10, 10, -300},  // crosses the top-left corner
        {600, 500, 700, 400},  // crosses the bottom-right corner
        {-1000003, 999997, 999999, -1000001},
        // Halfway between the last column or row off the screen and the first one on it.
        {-1, 0, 0, 2},
        {640, 0, 639, 2},
        {0, -1, 2, 0},
        {0, 480, 2, 479},
        {0, 479, 2, 480},
        {639, 0, 640, 2},
        {0, 0, -1, 2},
        {2, 0, 0, -1},
    };
    for (const Ends& e : cases) expect_line(e, reference_line(e));
}

TEST_F(Line, LinesWithEndsScatteredAroundTheScreenMatchTheReference)
{
    std::mt19937 numbers(20240611);  // fixed seed: the same lines every run
    std::uniform_int_distribution<int> column(-2 * default_screen_width, 3 * default_screen_width);
    std::uniform_int_distribution<int> row(-2 * default_screen_height, 3 * default_screen_height);
    for (int i = 0; i < 300; ++i) {
        const int x1 = column(numbers);
        const int y1 = row(numbers);
        const int x2 = column(numbers);
        const int y2 = row(numbers);
        const Ends e{x1, y1, x2, y2};
        expect_line(e, reference_line(e));
    }
}

TEST_F(Line, LinesMissingTheScreenDrawNothing)
{
    const Ends cases[] = {
        {-10, -10, -1, -100},
        {640, 0, 700, 479},
        {0, 480, 639, 480},
        {-20, 5, 5, -20},      // passes the top-left corner outside
        {630, 490, 650, 470},  // passes the bottom-right corner outside
        {INT_MIN, INT_MIN, INT_MAX, INT_MIN},
    };
    for (const Ends& e : cases) expect_line(e, {});
}

// Ends at the limits of int: the steps are worked out, not walked (2^32 steps would take seconds).
TEST_F(Line, EndsAtTheLimitsOfInt)
{
    PixelMap row_one;
    PixelMap row_zero;
    PixelMap diagonal;
    for (int x = 0; x < default_screen_width; ++x) row_one[{x, 1}] = line_colour;
    for (int x = 0; x < default_screen_width; ++x) row_zero[{x, 0}] = line_colour;
    for (int k = 0; k < default_screen_height; ++k) diagonal[{k, k}] = line_colour;
    struct Case {
        Ends ends;
        const PixelMap& expected;
    };
    // The ideal line lies halfway between its two rows at column -0.5, so from column 0 on
    // each pixel takes the row of the end at INT_MAX, whichever end comes first.
    const Case cases[] = {
        {{INT_MIN, 0, INT_MAX, 1}, row_one},
        {{INT_MIN, 1, INT_MAX, 0}, row_zero},
        {{INT_MAX, 1, INT_MIN, 0}, row_one},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, diagonal},
        {{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, diagonal},
    };
    for (const Case& c : cases) expect_line(c.ends, c.expected);
}

}  // namespace
