// The columns each chunk of a located curve reaches, for the strips that pass it.
#include "render/column_strips.h"

#include <cmath>
#include <limits>

// Finds the leftmost and rightmost column of each chunk of a curve, so that join_reaching can skip
// chunks outside a strip. Neighbouring chunks share an end point, so the step between them is
// covered: 20 points make chunks 0..16 and 16..19.
void bound_chunks(std::size_t points, const Pixel* at, ColumnBounds* bounds, std::size_t stride)
{
    constexpr std::int16_t none_left = std::numeric_limits<std::int16_t>::max();
    const std::size_t chunks = chunk_count(points);
    for (std::size_t j = 0; j < chunks; ++j) {
        const std::size_t first = j * chunk_points;
        const std::size_t last = std::min(first + chunk_points, points - 1);
        std::int16_t low = none_left, high = off_screen;  // off_screen is the least column
        for (std::size_t p = first; p <= last; ++p) {
            const std::int16_t column = at[p].column;
            // An off_screen point must not pull low down; a chunk of nothing else ends with low
            // above high.
            low = std::min(low, column == off_screen ? none_left : column);
            high = std::max(high, column);
        }
        bounds[j * stride] = {low, high};
    }
}

void bound_placed(std::size_t points, const VectorPoint* at, int width, ColumnBounds* bounds)
{
    for (std::size_t j = 0; j < chunk_count(points); ++j) {
        // Left as they are, these mark a chunk without points.
        double low = width, high = -1.0;
        const std::size_t last = std::min(points - 1, (j + 1) * chunk_points);
        for (std::size_t p = j * chunk_points; p <= last; ++p) {
            if (!std::isfinite(at[p].x)) continue;
            const double column = std::floor(double(at[p].x));
            low = std::fmin(low, column);
            high = std::fmax(high, column);
        }
        // Clamped before the cast, as a far column would not fit 16 bits.
        bounds[j] = {std::int16_t(std::clamp(low, -1.0, double(width))),
                     std::int16_t(std::clamp(high, -1.0, double(width)))};
    }
}
