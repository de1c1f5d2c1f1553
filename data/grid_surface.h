// A grid as a surface: heights between the grid points by bilinear interpolation.
#pragma once

#include "grid.h"

namespace data {

// The grid laid over a rectangle: row r, column c sits at
//   x = x_min + c * (x_max - x_min) / (columns - 1),
//   y = y_max - r * (y_max - y_min) / (rows - 1)
// (in double, rounded to float), so the first row is the north edge, at y_max. Needs a grid
// of at least 2 x 2 and x_min < x_max, y_min < y_max.
class GridSurface {
public:
    GridSurface(Grid grid, float x_min, float x_max, float y_min, float y_max);

    // At a grid point (x and y equal to its coordinates) exactly the grid's value; between,
    // the bilinear blend of the values around (x, y) that it needs: the four corners of its
    // cell, two on a cell's edge. NaN where one of those is missing, or outside the rectangle.
    float height(float x, float y) const;

    // height() for count points: z[i] = height(x[i], y[i]). The form a renderer calls back,
    // with `context` this surface; safe from several threads at once.
    static void fill(const void* context, int count, const float* x, const float* y, float* z);

    const Grid& grid() const { return grid_; }

private:
    // Where a coordinate lies along one axis of the grid.
    struct Place {
        int index = -1;       // the grid line at or below the coordinate; -1: outside
        double weight = 0.0;  // 0 <= weight < 1: how far towards line index + 1; 0 exactly on it
    };
    struct Axis {
        std::vector<float> at;  // the lines' coordinates, increasing
        double low = 0.0;       // at.front()
        double per_step = 0.0;  // lines per unit of the coordinate
        Place place(float u) const;
    };

    float blend(const Place& c, const Place& k) const;  // height() from the places of x and y

    Grid grid_;
    Axis columns_;  // along x: column c at at[c]
    Axis rows_;     // along y, south first: row grid_.rows - 1 - k at at[k]
};

}  // namespace data
