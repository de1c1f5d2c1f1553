// The floating horizons: which points of a curve show above or below everything before it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "view/view.h"

// Where a pixel of a joined curve lies: on the line from point `from` to the next, a fraction
// t of the way (0 for a point standing alone).
struct Along {
    std::size_t from;
    float t;
    std::size_t nearer() const { return t <= 0.5f ? from : from + 1; }  // the nearer point
};

// Per column, the smallest and the largest row reached so far, at whatever resolution the
// caller locates its points in (screen pixels today).
class Horizons {
public:
    // A run of rows down one column of a joined line of `steps` steps from point `from`:
    // row `row` lies `first` steps along, each row below it `per_row` steps further.
    struct Rows {
        std::size_t from;
        std::int64_t steps, first, per_row;
        int column, row;
        std::int64_t step(int r) const { return first + per_row * (r - row); }
        Along along(int r) const { return {from, float(step(r)) / float(steps)}; }
    };

    // Columns 0 .. columns - 1, nothing reached yet. Keeps its room when it does not grow.
    // Joined passes plot only rows 0 .. rows - 1 (the horizons keep every row reached).
    void reset(int columns, int rows = none_above)
    {
        columns_ = columns;
        rows_ = rows;
        upper_.assign(std::size_t(columns), none_above);
        lower_.assign(std::size_t(columns), none_below);
        next_upper_ = upper_;
        next_lower_ = lower_;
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

    // One curve's points joined by lines: each point to the next unless either is off_screen
    // (a gap: a point with gaps on both sides stands alone). Every pixel of a line is tested
    // against the horizons as they stood before this curve: one above its column's upper
    // horizon goes to sink.top(along, p), one below the lower to sink.under(along, p) (both
    // when the column is not reached yet), `along` telling where on the line the pixel lies;
    // a sink that takes runs gets them whole instead: sink.top_rows(rows, first, last) and
    // sink.under_rows(rows, first, last) for rows first..last of the run.
    // The curve's rows join the horizons once it is done. Between resets, joined passes only.
    template <class Sink>
    void pass_joined(std::size_t count, const Pixel* at, Sink& sink)
    {
        start_curve();
        join(count, at, sink);
        end_curve();
    }

    // pass_joined in parts: a curve made of several runs of points (a mesh's strip), each
    // run joined as pass_joined joins a curve's points, all against the horizons before
    // start_curve, merged at end_curve.
    void start_curve()
    {
        touched_low_ = columns_;
        touched_high_ = -1;
    }
    template <class Sink>
    void join(std::size_t count, const Pixel* at, Sink& sink)
    {
        const auto usable = [&](std::size_t i) { return i < count && at[i].column != off_screen; };
        for (std::size_t i = 0; i < count; ++i) {
            if (!usable(i)) continue;
            const bool after_line = i > 0 && usable(i - 1);  // its first pixel is drawn already
            if (usable(i + 1)) {
                line(i, at[i], at[i + 1], after_line, sink);
            } else if (!after_line) {
                line(i, at[i], at[i], false, sink);
            }
        }
    }
    void end_curve()
    {
        for (int c = touched_low_; c <= touched_high_; ++c) {
            upper_[std::size_t(c)] = next_upper_[std::size_t(c)];
            lower_[std::size_t(c)] = next_lower_[std::size_t(c)];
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
    // The pixels from a to b, one step along the longer axis at a time, the other coordinate
    // rounded half up; the first left out when `skip_first`. Column by column, each column's
    // run of rows through span.
    template <class Sink>
    void line(std::size_t i, Pixel a, Pixel b, bool skip_first, Sink& sink)
    {
        const std::int64_t dc = std::int64_t(b.column) - a.column;
        const std::int64_t dr = std::int64_t(b.row) - a.row;
        const std::int64_t m = dc < 0 ? -dc : dc, rr = dr < 0 ? -dr : dr;
        const std::int64_t sc = dc < 0 ? -1 : 1, sr = dr < 0 ? -1 : 1;
        const std::int64_t n = std::max(m, rr);  // steps
        const std::int64_t first = skip_first ? 1 : 0;
        if (n == 0) {  // a point, or a line within one pixel
            if (!skip_first && a.column >= 0 && a.column < columns_)
                span({i, 1, 0, 0, a.column, a.row}, a.row, sink);
            return;
        }
        if (m >= rr) {  // a pixel a column; only the steps whose column is on the screen
            std::int64_t k_low = first, k_high = n;
            const std::int64_t to_left = a.column, to_right = columns_ - 1 - a.column;
            if (sc > 0) {
                k_low = std::max(k_low, -to_left);
                k_high = std::min(k_high, to_right);
            } else {
                k_low = std::max(k_low, -to_right);
                k_high = std::min(k_high, to_left);
            }
            if (k_low > k_high) return;
            // The row's offset floor((2 k rr + n) / (2 n)), carried from step to step.
            std::int64_t rise = (2 * k_low * rr + n) / (2 * n);
            std::int64_t left = (2 * k_low * rr + n) % (2 * n);
            for (std::int64_t k = k_low; k <= k_high; ++k) {
                const int column = int(a.column + sc * k);
                const int row = int(a.row + sr * rise);
                span({i, n, k, 0, column, row}, row, sink);
                left += 2 * rr;
                if (left >= 2 * n) {  // rr <= n: at most one row a step
                    left -= 2 * n;
                    ++rise;
                }
            }
            return;
        }
        // Steep: the steps k whose column rounds to a.column + sc * j, for each column j:
        // from ceil((2 j - 1) n / (2 m)) to ceil((2 j + 1) n / (2 m)) - 1, the bound
        // (2 j + 1) n = quotient (2 m) + remainder carried from column to column.
        if (m == 0) {  // straight down
            if (a.column < 0 || a.column >= columns_) return;
            const std::int64_t r0 = a.row + sr * first, r1 = a.row + sr * n;
            if (sr > 0) {
                span({i, n, first, 1, a.column, int(r0)}, int(r1), sink);
            } else {
                span({i, n, n, -1, a.column, int(r1)}, int(r0), sink);
            }
            return;
        }
        const std::int64_t d = 2 * m;
        std::int64_t quotient = n / d, remainder = n % d;
        const std::int64_t more = (2 * n) / d, more_left = (2 * n) % d;
        std::int64_t k_next = first;  // the first step of the column after (ceil((-n) / d) <= 0)
        for (std::int64_t j = 0; j <= m; ++j) {
            const std::int64_t column = a.column + sc * j;
            const std::int64_t k_low = k_next;
            const std::int64_t k_high = std::min(quotient + (remainder > 0 ? 1 : 0) - 1, n);
            k_next = std::max(k_high + 1, first);
            quotient += more;
            remainder += more_left;
            if (remainder >= d) {
                remainder -= d;
                ++quotient;
            }
            if (column < 0 || column >= columns_ || k_low > k_high) continue;
            const std::int64_t r0 = a.row + sr * k_low, r1 = a.row + sr * k_high;
            if (sr > 0) {
                span({i, n, k_low, 1, int(column), int(r0)}, int(r1), sink);
            } else {
                span({i, n, k_high, -1, int(column), int(r1)}, int(r0), sink);
            }
        }
    }

    // Rows run.row .. to of one column: what shows beyond the horizons before this curve goes
    // to the sink, and the curve's reach is kept for after it.
    template <class Sink>
    [[gnu::always_inline]] inline void span(Rows run, int to, Sink& sink)
    {
        const int column = run.column, from = run.row;
        const std::size_t c = std::size_t(column);
        const int upper = upper_[c], lower = lower_[c];
        const int top_from = std::max(from, 0), top_to = std::min({to, upper - 1, rows_ - 1});
        const int under_from = std::max({from, lower + 1, 0}), under_to = std::min(to, rows_ - 1);
        if constexpr (requires { sink.top_rows(run, from, to); }) {
            if (top_from <= top_to) sink.top_rows(run, top_from, top_to);
            if (under_from <= under_to) sink.under_rows(run, under_from, under_to);
        } else {
            for (int r = top_from; r <= top_to; ++r)
                sink.top(run.along(r), Pixel{std::int16_t(column), std::int16_t(r)});
            for (int r = under_from; r <= under_to; ++r)
                sink.under(run.along(r), Pixel{std::int16_t(column), std::int16_t(r)});
        }
        next_upper_[c] = std::int16_t(std::min<int>(next_upper_[c], from));
        next_lower_[c] = std::int16_t(std::max<int>(next_lower_[c], to));
        touched_low_ = std::min(touched_low_, column);
        touched_high_ = std::max(touched_high_, column);
    }

    static constexpr std::int16_t none_above = 9999;   // upper horizon of a column not reached
    static constexpr std::int16_t none_below = -9999;  // lower horizon of a column not reached
    int columns_ = 0;
    int rows_ = none_above;
    std::vector<std::int16_t> upper_, lower_;
    std::vector<std::int16_t> next_upper_, next_lower_;  // with the curve being passed
    int touched_low_ = 0, touched_high_ = -1;            // columns it reached
};
