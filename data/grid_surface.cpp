// Grid surface: finding the cell around a point, then blending its corners.
#include "grid_surface.h"

#include <cmath>
#include <limits>
#include <utility>

namespace data {
namespace {

constexpr float outside = std::numeric_limits<float>::quiet_NaN();

}  // namespace

GridSurface::GridSurface(Grid grid, float x_min, float x_max, float y_min, float y_max)
    : grid_(std::move(grid))
{
    const int columns = grid_.columns, rows = grid_.rows;
    columns_.at.resize(columns);
    for (int c = 0; c < columns; ++c)
        columns_.at[c] = float(x_min + c * (double(x_max) - x_min) / (columns - 1));
    columns_.at.back() = x_max;
    rows_.at.resize(rows);
    for (int r = 0; r < rows; ++r)
        rows_.at[rows - 1 - r] = float(y_max - r * (double(y_max) - y_min) / (rows - 1));
    rows_.at.front() = y_min;
    for (Axis* axis : {&columns_, &rows_}) {
        axis->low = axis->at.front();
        axis->per_step = double(axis->at.size() - 1) / (double(axis->at.back()) - axis->at.front());
    }
}

GridSurface::Place GridSurface::Axis::place(float u) const
{
    const int last = int(at.size()) - 1;
    // Quiet comparisons: a NaN coordinate is outside, without raising the invalid exception.
    if (!(std::isgreaterequal(u, at.front()) && std::islessequal(u, at.back()))) return {};
    if (u == at.back()) return {last, 0.0};
    // A first guess from the even spacing, then the line at or below u, u below the next one
    // (float rounding of the lines' coordinates can move the guess by one).
    int i = int((u - low) * per_step);
    if (i < 0) i = 0;
    if (i > last - 1) i = last - 1;
    while (i > 0 && u < at[i]) --i;
    while (i < last - 1 && u >= at[i + 1]) ++i;
    if (u == at[i]) return {i, 0.0};
    return {i, (double(u) - at[i]) / (double(at[i + 1]) - at[i])};
}

float GridSurface::height(float x, float y) const
{
    return blend(columns_.place(x), rows_.place(y));
}

float GridSurface::blend(const Place& c, const Place& k) const
{
    if (c.index < 0 || k.index < 0) return outside;
    const int r = grid_.rows - 1 - k.index;  // the row at or south of y
    // Along x on row `row`: the value itself on a column, else the blend of its two neighbours.
    const auto along_x = [&](int row) {
        const double left = grid_.at(row, c.index);
        if (c.weight == 0.0) return left;
        return (1.0 - c.weight) * left + c.weight * grid_.at(row, c.index + 1);
    };
    const double south = along_x(r);
    if (k.weight == 0.0) return float(south);
    return float((1.0 - k.weight) * south + k.weight * along_x(r - 1));
}

void GridSurface::fill(const void* context, int count, const float* x, const float* y, float* z)
{
    const GridSurface& surface = *static_cast<const GridSurface*>(context);
    // Along a curve one coordinate stays the same: its place is found once.
    Place c, k;
    for (int i = 0; i < count; ++i) {
        if (i == 0 || x[i] != x[i - 1]) c = surface.columns_.place(x[i]);
        if (i == 0 || y[i] != y[i - 1]) k = surface.rows_.place(y[i]);
        z[i] = surface.blend(c, k);
    }
}

}  // namespace data
