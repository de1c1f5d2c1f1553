// x y z rows laid on their grid: orders, gaps, rounded steps, and the rows that make none.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/grid_columns.h"

namespace {

// Checks that data::place_columns turns x, y, z rows into a grid, or refuses them with an exact
// message. Both tests walk a table of cases: rows_of packs a case's points into a three-column
// data::Grid, place_columns works on it, and the result is compared with what the case expects.
// One test reads the placed grid and its bounds, the other the refusal text. NaN stands for a
// missing value throughout, so the comparison and the printing of grids treat it specially.
constexpr float gap = std::numeric_limits<float>::quiet_NaN();

// Flattens the points one after another, so each must hold exactly three numbers: rows comes from
// the number of points, not from the values, and a shorter point would shift all that follow.
data::Grid rows_of(const std::vector<std::vector<float>>& points)
{
    data::Grid g;
    g.columns = 3;
    g.rows = int(points.size());
    for (const std::vector<float>& p : points) g.values.insert(g.values.end(), p.begin(), p.end());
    return g;
}

// Values print with six decimals, so two neighbouring floats such as 0.3f and the next one up look
// alike here even where same_values tells them apart.
std::string show(const data::Grid& g)
{
    std::string s = std::to_string(g.rows);  // appended: GCC 12 misreads "..." + string
    s.append(" x ").append(std::to_string(g.columns)).append(":");
    for (const float v : g.values) {
        s += ' ';
        s += std::isnan(v) ? std::string("gap") : std::to_string(v);
    }
    return s;
}

// A plain vector comparison would fail on every expected gap, since NaN is unequal to itself. Two
// NaNs match here, a NaN against a number does not. The size check comes first because the loop
// indexes b by a's length.
bool same_values(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

}  // namespace

TEST(GridColumns, RowsInAnyOrderLieOnTheirGrid)
{
    // A grid of 3 x by 2 y, x from -1 by 0.5, y from 10 by 2; z = 10 x + y, so that a swap shows.
    // North (y 12) first: -8, 7, 12 / -10, 5, 10 ... as rows of the grid.
    const std::vector<float> north_first = {2, 7, 17, 0, 5, 15};
    // points are in input order, values in grid order: row by row from the largest y, x growing
    // within a row. So {-0.5, 12, 7} belongs at index 1, row 0 and column 1.
    struct Case {
        const char* what;
        std::vector<std::vector<float>> points;
        std::vector<float> values;
        float x_min, x_max, y_min, y_max;
    };
    // The last two cases pull against each other. Among the tenths, 0.3f and its upper neighbour
    // must share a column, and x_max must still be 0.3f; near 4,200,000 floats lie 0.5 apart, so y
    // values only two floats apart must stay separate rows.
    const Case cases[] = {
        {"blocks of constant y, x growing",
         {{-1, 10, 0}, {-0.5f, 10, 5}, {0, 10, 15}, {-1, 12, 2}, {-0.5f, 12, 7}, {0, 12, 17}},
         north_first,
         -1,
         0,
         10,
         12},
        {"blocks of constant x, y falling",
         {{-1, 12, 2}, {-1, 10, 0}, {-0.5f, 12, 7}, {-0.5f, 10, 5}, {0, 12, 17}, {0, 10, 15}},
         north_first,
         -1,
         0,
         10,
         12},
        {"shuffled, one point left out",
         {{0, 12, 17}, {-1, 10, 0}, {-0.5f, 12, 7}, {0, 10, 15}, {-1, 12, 2}},
         {2, 7, 17, 0, gap, 15},
         -1,
         0,
         10,
         12},
        {"a whole column left out",
         {{-1, 10, 0}, {0, 10, 15}, {-1, 12, 2}, {0, 12, 17}, {-0.5f, 12, 7}},
         {2, 7, 17, 0, gap, 15},
         -1,
         0,
         10,
         12},
        {"steps of a tenth, as decimals round",
         {{0.1f, 0.3f, 1},
          {0.2f, 0.3f, 2},
          {0.3f, 0.3f, 3},
          {0.1f, 0.4f, 4},
          {0.2f, 0.4f, 5},
          {0.3f, 0.4f, 6},
          {0.1f, 0.5f, 7},
          {0.2f, 0.5f, 8},
          {std::nextafter(0.3f, 1.0f), 0.5f, 9}},  // a float off, as another program writes it
         {7, 8, 9, 4, 5, 6, 1, 2, 3},
         0.1f,
         0.3f,
         0.3f,
         0.5f},
        // Metres far from 0, a step of two floats: each value a line of its own.
        {"a metre apart at 4,200 km",
         {{500000, 4200000, 1},
          {500001, 4200000, 2},
          {500002, 4200000, 3},
          {500000, 4200001, 4},
          {500001, 4200001, 5},
          {500002, 4200001, 6}},
         {4, 5, 6, 1, 2, 3},
         500000,
         500002,
         4200000,
         4200001},
    };
    for (const Case& c : cases) {
        const data::ColumnsFit fit = data::place_columns(rows_of(c.points));
        // ASSERT, because placed is dereferenced next; a failure here ends the whole test and
        // leaves the later cases unrun.
        ASSERT_TRUE(fit.placed) << c.what << ": " << fit.why_not;
        const data::PlacedGrid& p = *fit.placed;
        EXPECT_TRUE(fit.repeated) << c.what;
        EXPECT_EQ(p.grid.columns, 3) << c.what;
        EXPECT_TRUE(same_values(p.grid.values, c.values))
            << c.what << "\n  expected " << show(data::Grid{int(c.values.size() / 3), 3, c.values})
            << "\n  got      " << show(p.grid);
        // The bounds are compared exactly, without tolerance: an x_min recomputed one float away
        // from 0.1f fails.
        EXPECT_EQ(p.x_min, c.x_min) << c.what;
        EXPECT_EQ(p.x_max, c.x_max) << c.what;
        EXPECT_EQ(p.y_min, c.y_min) << c.what;
        EXPECT_EQ(p.y_max, c.y_max) << c.what;
    }
}

TEST(GridColumns, RowsThatMakeNoGridSayWhy)
{
    struct Case {
        const char* what;
        std::vector<std::vector<float>> points;
        std::int64_t max_values;
        std::string why;
    };
    // Rows are counted from 1 in the messages. Steps of 0.5 would fit x at 0, 1 and 2.5, yet a
    // refusal is expected, as no two x lie that close. In the last case 10 / 0.001 gives 10000
    // steps, so 10001 columns by 2 rows is 20002 values, just over the limit of 20000.
    const Case cases[] = {
        {"x at 0, 1 and 2.5",
         {{0, 0, 1}, {1, 0, 2}, {2.5f, 0, 3}, {0, 1, 4}},
         data::max_grid_values,
         "the x y z rows lie on no regular grid (3 distinct x, 2 distinct y)"},
        {"one y",
         {{0, 5, 1}, {1, 5, 2}, {2, 5, 3}},
         data::max_grid_values,
         "the x y z rows need at least 2 distinct x and 2 distinct y (3 distinct x, 1 distinct y)"},
        {"two rows on one point",
         {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 0, 4}},
         data::max_grid_values,
         "rows 4 and another of the x y z rows lie on one grid point, x 1.000000, y 0.000000"},
        {"no y",
         {{0, 0, 1}, {1, gap, 2}},
         data::max_grid_values,
         "row 2 of the x y z rows has no y"},
        {"a fine step over a long side",
         {{0, 0, 1}, {0.001f, 0, 2}, {10, 0, 3}, {0, 1, 4}},
         20000,
         "the x y z rows make a grid of 10001 x 2, more than 20000 values (3 distinct x, 2 "
         "distinct y)"},
    };
    for (const Case& c : cases) {
        const data::ColumnsFit fit = data::place_columns(rows_of(c.points), c.max_values);
        // Nothing is dereferenced here, so EXPECT is enough: the message is still compared and the
        // remaining cases still run.
        EXPECT_FALSE(fit.placed) << c.what;
        EXPECT_EQ(fit.why_not, c.why) << c.what;
    }
}
