// Filled cells: each cell between two curves painted where the floating horizons show it,
// in its colour shaded by a light.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "gfx/vector.h"
#include "view/view.h"

// How a filled cell is shaded: flat, by a light fixed to the viewer, diffuse plus ambient.
struct Shading {
    bool on = true;                 // false: every cell in its colour as it is
    Vec3 light{-1.0f, 1.0f, 2.0f};  // towards the light in the viewer's frame: x right, y up,
                                    // z towards the viewer (from the upper left); not zero
    bool operator==(const Shading&) const = default;
};

constexpr double ambient_light = 0.35;  // of a side's colour where the light does not reach
constexpr double diffuse_light = 1.0 - ambient_light;  // more, facing the light squarely

// The light's direction in the world, of unit length, for the view set up: `light` in the
// viewer's frame (x along the columns, y up the rows, z towards the eye).
Vec3 world_light(const Vec3& light);

// A colour 0xRRGGBB times `intensity` (0..1), each channel rounded.
inline std::uint32_t shaded(std::uint32_t rgb, double intensity)
{
    const auto channel = [&](int shift) {
        const double c = double(rgb >> shift & 0xffu) * intensity + 0.5;
        return std::uint32_t(std::clamp(c, 0.0, 255.0)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

// One cell's corners in the world: x, y and the height as projected, a and b the curves'
// points p and p + 1 (a the nearer curve).
struct CellCorners {
    double x[4], y[4], z[4];  // a p, a p + 1, b p, b p + 1
    int missing = -1;         // a corner not drawn (its place taken by the other three's
                              // parallelogram), or -1
};

// Which side of a cell the eye sees, and how brightly the light lights it there.
struct CellLight {
    bool top;          // the eye sees the top side (a tie counts as the top)
    double intensity;  // 0..1: ambient, plus diffuse by the normal against the light
};
// `eye` the eye's position, `light` world_light's (ignored when not `shaded`).
CellLight light_cell(const CellCorners& c, const Vec3& eye, const Vec3& light, bool shaded);

// Per column of a strip of columns, the rows covered by the cells filled so far: a cell's
// pixels are those whose centres it holds (a pixel column's centre on the edges' half-open
// rule, so that cells sharing an edge share no pixel and leave none between them), and of
// them those outside the rows covered before its strip of cells show.
class FillHorizons {
public:
    // Columns first..last, rows 0..rows - 1 painted; nothing covered.
    void reset(int first, int last, int rows)
    {
        first_ = first;
        last_ = last;
        rows_ = rows;
        const std::size_t n = std::size_t(std::max(last - first + 1, 0));
        upper_.assign(n, none_above);
        lower_.assign(n, none_below);
        next_upper_ = upper_;
        next_lower_ = lower_;
    }

    // Cell p of the strip between curves placed at a and b (picture coordinates, x not finite
    // where a point is not drawn): in each of its columns the rows it covers beyond those
    // covered before the strip go to show(column, first, last), at most one run above and
    // one below. A cell with one corner not drawn is the triangle of the other three (so
    // that an edge where the heights end is not left ragged by whole cells); with more,
    // nothing.
    template <class Show>
    [[gnu::always_inline]] inline void cell(const VectorPoint* a, const VectorPoint* b,
                                            std::size_t p, Show& show)
    {
        const VectorPoint c[4] = {a[p], a[p + 1], b[p], b[p + 1]};
        int missing = -1;
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (int k = 0; k < 4; ++k) {
            if (!std::isfinite(c[k].x)) {
                if (missing >= 0) return;
                missing = k;
                continue;
            }
            low = std::min(low, double(c[k].x));
            high = std::max(high, double(c[k].x));
        }
        // The edges: the quad's, each from the same end as the cell beside that shares it;
        // or the triangle's, its two sides of the quad and the diagonal across.
        constexpr int quad[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
        int edges[4][2] = {};
        int edge_count = 0;
        if (missing >= 0) {
            for (const auto& e : quad)
                if (e[0] != missing && e[1] != missing) {
                    edges[edge_count][0] = e[0];
                    edges[edge_count++][1] = e[1];
                }
            // The diagonal that leaves out the missing corner.
            edges[edge_count][0] = missing == 0 || missing == 3 ? 1 : 0;
            edges[edge_count++][1] = missing == 0 || missing == 3 ? 2 : 3;
        }
        // Columns whose centres lie in low..high (high left out).
        const int from = std::max(first_, column_at(low)),
                  to = std::min(last_, column_at(high) - 1);
        for (int column = from; column <= to; ++column) {
            const double x = column + 0.5;
            double top = std::numeric_limits<double>::infinity(), bottom = -top;
            if (missing < 0) {
                for (const auto& e : quad) crossing(c[e[0]], c[e[1]], x, top, bottom);
            } else {
                for (int e = 0; e < edge_count; ++e)
                    crossing(c[edges[e][0]], c[edges[e][1]], x, top, bottom);
            }
            if (!(top <= bottom)) continue;
            const int first = row_at(top), last = row_at(bottom) - 1;
            if (first > last) continue;
            const std::size_t i = std::size_t(column - first_);
            next_upper_[i] = std::min(next_upper_[i], first);
            next_lower_[i] = std::max(next_lower_[i], last);
            const int upper = upper_[i], lower = lower_[i];
            const int above_last = std::min({last, upper - 1, rows_ - 1});
            const int below_first = std::max({first, lower + 1, 0});
            if (std::max(first, 0) <= above_last) show(column, std::max(first, 0), above_last);
            if (below_first <= std::min(last, rows_ - 1) && below_first > above_last)
                show(column, below_first, std::min(last, rows_ - 1));
        }
    }
    void end_strip()  // the strip's cells join the rows covered
    {
        upper_ = next_upper_;
        lower_ = next_lower_;
    }

    // The rows covered in a column of the strip: upper..lower; false when none.
    bool reach(int column, int& upper, int& lower) const
    {
        const std::size_t i = std::size_t(column - first_);
        if (column < first_ || column > last_ || upper_[i] > lower_[i]) return false;
        upper = upper_[i];
        lower = lower_[i];
        return true;
    }

private:
    static constexpr int none_above = std::numeric_limits<int>::max();  // no row covered
    static constexpr int none_below = std::numeric_limits<int>::min();
    static constexpr double far_off = 1e7;  // pixels: beyond any picture, within an int

    // The column or row whose centre is the first at or beyond a position.
    static int column_at(double x)
    {
        return int(std::ceil(std::clamp(x, -far_off, far_off) - 0.5));
    }
    static int row_at(double y) { return column_at(y); }
    // Where the edge p..q crosses the column's centre x, when it does (x between its ends,
    // q's end left out), widening top..bottom.
    [[gnu::always_inline]] static inline void crossing(VectorPoint p, VectorPoint q, double x,
                                                       double& top, double& bottom)
    {
        if ((double(p.x) <= x) == (double(q.x) <= x)) return;
        const double y = double(p.y) + (x - double(p.x)) * (double(q.y) - double(p.y)) /
                                           (double(q.x) - double(p.x));
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }

    int first_ = 0, last_ = -1, rows_ = 0;
    std::vector<int> upper_, lower_;            // covered before the strip being filled
    std::vector<int> next_upper_, next_lower_;  // and with it
};
