// The floating horizons: which points of a curve show above or below everything before it.
#pragma once

#include <cstdint>
#include <vector>

#include "view/view.h"

// Per column, the smallest and the largest row reached so far, at whatever resolution the
// caller locates its points in (screen pixels today).
class Horizons {
public:
    // Columns 0 .. columns - 1, nothing reached yet. Keeps its room when it does not grow.
    void reset(int columns)
    {
        columns_ = columns;
        upper_.assign(std::size_t(columns), none_above);
        lower_.assign(std::size_t(columns), none_below);
    }

    // One curve's points, in order: a point above its column's upper horizon raises it and
    // goes to sink.top(i, p), then one below the lower horizon lowers it and goes to
    // sink.under(i, p) (a column's first point does both); a point on or between them, or
    // outside the columns (off_screen included), is hidden and changes nothing.
    template <class Sink>
    void pass(std::size_t count, const Pixel* at, Sink& sink)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const Pixel p = at[i];
            if (p.column < 0 || p.column >= columns_) continue;
            std::int16_t& upper = upper_[std::size_t(p.column)];
            std::int16_t& lower = lower_[std::size_t(p.column)];
            if (upper > p.row) {
                upper = p.row;
                sink.top(i, p);
            }
            if (lower < p.row) {
                lower = p.row;
                sink.under(i, p);
            }
        }
    }

    // Whether the pixel lies between the highest and the lowest row reached in its column
    // (where the surface drawn hides what lies behind it); false outside the columns.
    bool covers(int column, int row) const
    {
        if (column < 0 || column >= columns_) return false;
        return upper_[std::size_t(column)] <= row && row <= lower_[std::size_t(column)];
    }

private:
    static constexpr std::int16_t none_above = 9999;   // upper horizon of a column not reached
    static constexpr std::int16_t none_below = -9999;  // lower horizon of a column not reached
    int columns_ = 0;
    std::vector<std::int16_t> upper_, lower_;
};
