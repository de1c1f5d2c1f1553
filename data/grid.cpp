// Grids made from grey levels, and the range of the heights a grid holds.
#include "grid.h"

#include <cmath>

namespace data {

Grid grid_from_levels(int rows, int columns, const std::vector<std::uint16_t>& levels,
                      int max_level, float z_min, float z_max)
{
    Grid grid;
    grid.rows = rows;
    grid.columns = columns;
    // Sized by the levels, so the caller must pass rows * columns of them for at() to stay in
    // range.
    grid.values.resize(levels.size());
    const double span = double(z_max) - z_min;
    // With z from 0 to 10 and max_level 255, level 51 gives 10 * 51 / 255 = 2.
    for (std::size_t i = 0; i < levels.size(); ++i)
        grid.values[i] = float(z_min + span * levels[i] / max_level);
    return grid;
}

HeightRange height_range(const Grid& grid)
{
    HeightRange range;
    for (const float z : grid.values) {
        if (std::isnan(z)) continue;
        // The first present value sets both ends, so the default 0.0 never enters the range.
        if (!range.ok) {
            range = {true, z, z};
            continue;
        }
        if (z < range.lowest) range.lowest = z;
        if (z > range.highest) range.highest = z;
    }
    return range;
}

}  // namespace data
