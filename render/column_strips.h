// A joined drawing split into strips of columns: every strip's horizons pass every curve in
// order, keeping to its own columns, so that the strips are passed side by side.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "gfx/vector.h"
#include "render/column_runs.h"
#include "render/horizon.h"
#include "view/view.h"

// A strip's own: its columns, its horizons and the pixels it has not yet put.
struct alignas(64) ColumnStrip {  // a cache line of its own: each is a thread's
    int first = 0, last = -1;     // columns
    Horizons horizons;            // keeping to them
    ColumnRuns runs;
};

constexpr std::size_t chunk_points = 16;  // points of a located curve bounded together

// The columns a chunk of a located curve reaches: chunk j holds points j chunk_points to
// (j + 1) chunk_points (the last shared with the next chunk), or to the curve's last point.
struct ColumnBounds {
    std::int16_t low, high;  // the leftmost and the rightmost column; low > high: no point
};

inline std::size_t chunk_count(std::size_t points)  // a curve's chunks; one for a point alone
{
    return points <= 1 ? 1 : (points - 2) / chunk_points + 1;
}

// bounds[j stride] for every chunk j of the curve's `points` points (at least one);
// off_screen points reach nothing.
void bound_chunks(std::size_t points, const Pixel* at, ColumnBounds* bounds,
                  std::size_t stride = 1);

// bounds[j] for every chunk j (as bound_chunks) of a curve placed in picture coordinates
// (x not finite where a point is not drawn): the pixel columns its points reach, clamped to
// one beside the picture's `width` on either side.
void bound_placed(std::size_t points, const VectorPoint* at, int width, ColumnBounds* bounds);

// Points first..last (first <= last) of a located curve joined through `horizons`, which
// keep to columns low..high: only the stretches whose chunks reach those columns (bounds[j
// stride] chunk j's), so that the pixels there are those of joining the points first..last
// whole. sink_from(p): the sink for the points from p on.
template <class SinkFrom>
void join_reaching(Horizons& horizons, const Pixel* at, const ColumnBounds* bounds,
                   std::size_t stride, std::size_t first, std::size_t last, int low, int high,
                   const SinkFrom& sink_from)
{
    if (first == last) {
        const auto sink = sink_from(first);
        horizons.join(1, at + first, sink);
        return;
    }
    const auto reaches = [&](std::size_t j) {
        const ColumnBounds& b = bounds[j * stride];
        return b.low <= high && b.high >= low;
    };
    // A stretch begins or ends at a point its neighbouring chunk shares, which lies outside
    // the columns: as a point of the whole it would plot nothing here either.
    const std::size_t last_chunk = (last - 1) / chunk_points;  // the last step's
    for (std::size_t j = first / chunk_points; j <= last_chunk; ++j) {
        if (!reaches(j)) continue;
        std::size_t k = j;
        while (k < last_chunk && reaches(k + 1)) ++k;
        const std::size_t from = std::max(first, j * chunk_points);
        const std::size_t to = std::min(last, (k + 1) * chunk_points);
        const auto sink = sink_from(from);
        horizons.join(to - from + 1, at + from, sink);
        j = k;
    }
}
