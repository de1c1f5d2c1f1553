// x y z rows, one point a row, laid on the regular grid their x and y values make.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "grid.h"

namespace data {

// Two x (or y) closer than this fraction of the grid's step are the same, and every distinct
// x (or y) must lie within it of its grid line.
constexpr double column_tolerance = 0.01;

// Points placed on their grid: the grid with the x and y of its first and last lines.
struct PlacedGrid {
    Grid grid;  // row 0 at y_max (north), column 0 at x_min; cells with no row missing
    float x_min = 0.0f, x_max = 0.0f, y_min = 0.0f, y_max = 0.0f;
};

// What the rows of three columns make.
struct ColumnsFit {
    std::optional<PlacedGrid> placed;  // set when they lie on a regular grid, each on its cell
    std::string why_not;               // else why not, one line without the input's name
    bool repeated = false;             // some x or some y comes in more than one row
    double filled = 0.0;               // the share of the grid's cells that have a row
};

// Lays `rows` (3 columns: x, y, z; rows in any order, blocks or not) on the grid of their
// distinct x and y: those within column_tolerance of a step of each other are one; the step
// the smallest gap between distinct values, each of which must lie within column_tolerance of
// a step of its line. Refused (why_not) when x or y is missing, there are fewer than 2 distinct x
// or y, the values lie on no such grid, the grid would hold more than `max_values` cells (told
// before it is made), or two rows fall on one cell. Memory: a copy of one column at a time (4 bytes
// a row) besides `rows`, then the grid (4 bytes a cell).
ColumnsFit place_columns(const Grid& rows, std::int64_t max_values = max_grid_values);

}  // namespace data
