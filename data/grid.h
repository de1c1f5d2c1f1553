// A grid of heights: rows of numbers read from a text file or a greyscale PNG.
#pragma once

#include <cstdint>
#include <vector>

namespace data {

constexpr std::int64_t max_grid_values = 100'000'000;  // largest rows x columns accepted (400 MB)

struct Grid {
    int rows = 0;               // lines of the grid; row 0 is the first line (the north edge)
    int columns = 0;            // values in each row
    std::vector<float> values;  // row by row: values[row * columns + column]; NaN: missing

    float at(int row, int column) const { return values[std::size_t(row) * columns + column]; }
};

// Heights from a picture's grey levels 0..max_level, row by row: level 0 becomes z_min,
// max_level becomes z_max, those between a linear blend (in double, rounded to float).
Grid grid_from_levels(int rows, int columns, const std::vector<std::uint16_t>& levels,
                      int max_level, float z_min, float z_max);

struct HeightRange {
    bool ok = false;       // false: no value is present
    float lowest = 0.0f;   // smallest value present
    float highest = 0.0f;  // largest value present
};
HeightRange height_range(const Grid& grid);

}  // namespace data
