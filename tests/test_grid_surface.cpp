// A grid laid out as a surface: exact at its points, bilinear between, gaps where data is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "data/grid_surface.h"

namespace {

constexpr float gap = std::numeric_limits<float>::quiet_NaN();

data::Grid make_grid(int rows, int columns, std::vector<float> values)
{
    return data::Grid{rows, columns, std::move(values)};
}

// Three rows of four, no two values alike; row 0 is the north edge.
const data::Grid three_by_four = make_grid(3, 4, {1, 2, 4, 8, 16, 32, 64, 128, 3, 5, 7, 11});

// The grid point's coordinates as the surface documents them.
float column_x(float x_min, float x_max, int columns, int c)
{
    return float(x_min + c * (double(x_max) - x_min) / (columns - 1));
}
float row_y(float y_min, float y_max, int rows, int r)
{
    return float(y_max - r * (double(y_max) - y_min) / (rows - 1));
}

}  // namespace

TEST(GridSurface, GridPointsGiveTheGridsValuesExactly)
{
    struct Case {
        float x_min, x_max, y_min, y_max;  // steps that are no binary fraction, far from 0 too
    };
    const Case cases[] = {
        {0, 3, 0, 2}, {-5, 5, -5, 5}, {0.1f, 0.7f, -1.3f, 2.9f}, {1000.25f, 1000.9f, -7, -6.9f}};
    std::vector<float> values(35);  // 7 rows of 5
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = std::sin(float(i) * 0.37f) * 100;
    for (const Case& c : cases) {
        const data::GridSurface surface(make_grid(7, 5, values), c.x_min, c.x_max, c.y_min,
                                        c.y_max);
        for (int r = 0; r < 7; ++r) {
            for (int col = 0; col < 5; ++col) {
                const float x = column_x(c.x_min, c.x_max, 5, col);
                const float y = row_y(c.y_min, c.y_max, 7, r);
                EXPECT_EQ(surface.height(x, y), surface.grid().at(r, col))
                    << "ranges " << c.x_min << ":" << c.x_max << ", " << c.y_min << ":" << c.y_max
                    << "; row " << r << ", column " << col << " at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(GridSurface, BetweenGridPointsTheBlendOfTheCornersAround)
{
    // Columns at x = 0, 1, 2, 3; rows at y = 2 (row 0), 1, 0 (row 2).
    const data::GridSurface surface(three_by_four, 0, 3, 0, 2);
    struct Case {
        const char* what;
        float x, y;
        double expected;
    };
    const Case cases[] = {
        {"north-west corner", 0, 2, 1},
        {"south-east corner", 3, 0, 11},
        {"middle of the north-west cell", 0.5f, 1.5f, (1 + 2 + 16 + 32) / 4.0},
        {"on the northern edge, between columns 2 and 3", 2.5f, 2, (4 + 8) / 2.0},
        {"on column 1, between rows 1 and 2", 1, 0.5f, (32 + 5) / 2.0},
        {"a quarter east, three quarters north in the south-east cell", 2.25f, 0.75f,
         0.75 * (0.75 * 64 + 0.25 * 128) + 0.25 * (0.75 * 7 + 0.25 * 11)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(surface.height(c.x, c.y), float(c.expected))
            << c.what << ": (" << c.x << ", " << c.y << ")";
}

TEST(GridSurface, APlaneComesBackAsThePlane)
{
    // Bilinear blends reproduce a linear function: any fault in a weight or a corner shows.
    const int rows = 9, columns = 13;
    const float x_min = -2.5f, x_max = 4, y_min = 10, y_max = 13.5f;
    const auto plane = [](double x, double y) { return 3.0 * x - 2.0 * y + 1.0; };
    data::Grid grid = make_grid(rows, columns, {});
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            grid.values.push_back(
                float(plane(column_x(x_min, x_max, columns, c), row_y(y_min, y_max, rows, r))));
    const data::GridSurface surface(std::move(grid), x_min, x_max, y_min, y_max);
    for (float y = y_min; y <= y_max; y += 0.0625f)
        for (float x = x_min; x <= x_max; x += 0.03125f)
            EXPECT_NEAR(surface.height(x, y), plane(x, y), 1e-4) << "(" << x << ", " << y << ")";
}

TEST(GridSurface, MissingValuesLeaveGapsOnlyWhereTheyAreNeeded)
{
    // The value at row 1, column 1 (x = 1, y = 1) is missing.
    data::Grid grid = three_by_four;
    grid.values[1 * 4 + 1] = gap;
    const data::GridSurface surface(std::move(grid), 0, 3, 0, 2);
    struct Case {
        const char* what;
        float x, y;
        bool present;
    };
    const Case cases[] = {
        {"the missing point itself", 1, 1, false},
        {"inside a cell with it as a corner", 0.5f, 0.5f, false},
        {"on an edge ending at it", 1, 1.5f, false},
        {"a grid point beside it", 2, 1, true},
        {"on an edge beside it, not ending at it", 0.5f, 2, true},
        {"inside a cell without it", 2.5f, 0.5f, true},
        {"west of the grid", -0.001f, 1, false},
        {"north of the grid", 2, 2.001f, false},
        {"a NaN coordinate", gap, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!std::isnan(surface.height(c.x, c.y)), c.present)
            << c.what << ": (" << c.x << ", " << c.y << ")";
}

TEST(GridSurface, EveryGridPointBesideAGapKeepsItsValue)
{
    // With x over 0.1:0.7 in five steps, x of column 3 as a float lies a hair below three steps
    // from x_min: a cell found from the spacing alone would be the one west of it, with the
    // missing column 2 as a corner.
    const int columns = 6;
    data::Grid grid = make_grid(2, columns, {1, 2, gap, 4, 5, 6, 7, 8, gap, 10, 11, 12});
    const data::GridSurface surface(grid, 0.1f, 0.7f, 0, 1);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < columns; ++c) {
            const float x = column_x(0.1f, 0.7f, columns, c);
            const float got = surface.height(x, row_y(0, 1, 2, r));
            if (c == 2) EXPECT_TRUE(std::isnan(got)) << "row " << r << ", column " << c;
            else EXPECT_EQ(got, grid.at(r, c)) << "row " << r << ", column " << c << ", x " << x;
        }
    }
}

TEST(GridSurface, FillGivesEachPointsHeight)
{
    const data::GridSurface surface(three_by_four, 0, 3, 0, 2);
    const float x[] = {0, 0.5f, 3, 2.25f};
    const float y[] = {2, 1.5f, 0, 0.75f};
    float z[4] = {};
    void (*const fill)(const void*, int, const float*, const float*, float*) =
        &data::GridSurface::fill;
    fill(&surface, 4, x, y, z);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(z[i], surface.height(x[i], y[i])) << i;
}
