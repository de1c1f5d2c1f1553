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
        bool fresh = false;  // the column reached by no curve before: past both horizons
        std::int64_t step(int r) const { return first + per_row * (r - row); }
        Along along(int r) const { return {from, float(step(r)) / float(steps)}; }
    };

    // Columns 0 .. columns - 1, nothing reached yet. Keeps its room when it does not grow.
    // Joined passes plot only rows 0 .. rows - 1 (the horizons keep every row reached).
    void reset(int columns, int rows = none_above)
    {
        columns_ = columns;
        rows_ = rows;
        low_column_ = 0;
        high_column_ = columns - 1;
        reach_.assign(std::size_t(columns), Reach{none_above, none_below});
        next_ = reach_;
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
            Reach& reach = reach_[std::size_t(p.column)];
            if (reach.upper > p.row) {
                reach.upper = p.row;
                sink.top(i, p);
            }
            if (reach.lower < p.row) {
                reach.lower = p.row;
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
        // The reaches and the columns touched held here, out of reach of the sink's stores.
        const Reach* const reach = reach_.data();
        Reach* const next = next_.data();
        const int low_column = low_column_, high_column = high_column_;
        const unsigned columns = unsigned(high_column_ - low_column + 1), rows = unsigned(rows_);
        int low = touched_low_, high = touched_high_;
        for (std::size_t i = 0; i < count;) {
            if (at[i].column == off_screen) {
                ++i;
                continue;
            }
            if (i + 1 == count || at[i + 1].column == off_screen) {
                line(i, at[i], at[i], false, sink);  // a point alone
                i += 2;
                continue;
            }
            line(i, at[i], at[i + 1], false, sink);
            // Points i + 1 .. : each line's first pixel drawn already, until a gap.
            Pixel a = at[i + 1];
            std::size_t j = i + 1;
            for (; j + 1 < count; ++j) {
                const Pixel b = at[j + 1];
                const int dc = b.column - a.column, dr = b.row - a.row;
                if (unsigned(dc + 1) <= 2u && unsigned(dr + 1) <= 2u) {  // at most pixel b
                    if (unsigned(b.column - low_column) < columns) {
                        // Step 1 of 1, or nothing new where b is a's pixel (whose row its
                        // column's reach takes again, holding it already).
                        const int column = b.column, row = b.row;
                        const Reach before = reach[column];
                        Reach& after = next[column];
                        after.upper = std::min(after.upper, b.row);
                        after.lower = std::max(after.lower, b.row);
                        low = std::min(low, column);
                        high = std::max(high, column);
                        const bool above = row < before.upper;
                        const bool below = row > before.lower;
                        if ((above || below) && (dc | dr) != 0 && unsigned(row) < rows) {
                            const Rows run{j, 1, 1, 0, column, row, above && below};
                            if (above) top(run, row, row, sink);
                            if (below) under(run, row, row, sink);
                        }
                    } else if (b.column == off_screen) {
                        break;
                    }
                } else if (b.column == off_screen) {
                    break;
                } else if (std::max(a.column, b.column) >= low_column &&
                           std::min(a.column, b.column) <= high_column) {
                    line(j, a, b, true, sink);  // else beside the columns kept to
                }
                a = b;
            }
            i = j + 1;  // a gap, or the end
        }
        touched_low_ = std::min(touched_low_, low);
        touched_high_ = std::max(touched_high_, high);
    }
    void end_curve()  // the columns the curve reached take its rows
    {
        if (touched_low_ > touched_high_) return;
        std::copy(next_.begin() + touched_low_, next_.begin() + touched_high_ + 1,
                  reach_.begin() + touched_low_);
    }

    // Joined passes from now on plot and reach only columns first..last (within the columns),
    // as though the others were off the screen: horizons that each take a strip of the
    // columns pass the same curves side by side, the pixels as one pass over all would plot.
    void keep_to_columns(int first, int last)
    {
        low_column_ = std::max(first, 0);
        high_column_ = std::min(last, columns_ - 1);
    }
    // Columns first..last as `from` has them (the same columns in all).
    void take_columns(const Horizons& from, int first, int last)
    {
        std::copy(from.reach_.begin() + first, from.reach_.begin() + last + 1,
                  reach_.begin() + first);
    }

    // Column `column` (within the columns) reached from row upper to row lower, as another
    // drawing of the same curves found them.
    void set_reach(int column, int upper, int lower)
    {
        const auto row = [](int r) {
            return std::int16_t(std::clamp(r, int(none_below), int(none_above)));
        };
        reach_[std::size_t(column)] = {row(upper), row(lower)};
    }

    // Whether the pixel lies between the highest and the lowest row reached in its column
    // (where the surface drawn hides what lies behind it); false outside the columns.
    bool covers(int column, int row) const
    {
        if (column < 0 || column >= columns_) return false;
        const Reach reach = reach_[std::size_t(column)];
        return reach.upper <= row && row <= reach.lower;
    }

private:
    struct Reach {
        std::int16_t upper, lower;  // the smallest and the largest row reached
    };

    // The pixels from a to b, one step along the longer axis at a time, the other coordinate
    // rounded half up; the first left out when `skip_first`. Column by column: a shallow
    // line's one pixel a column tested here, a steep line's run of rows through span.
    template <class Sink>
    void line(std::size_t i, Pixel a, Pixel b, bool skip_first, Sink& sink)
    {
        // 16-bit ends: every difference and every bound below fits an int but 2 k rr.
        const int dc = b.column - a.column, dr = b.row - a.row;
        const int m = dc < 0 ? -dc : dc, rr = dr < 0 ? -dr : dr;
        const int sc = dc < 0 ? -1 : 1, sr = dr < 0 ? -1 : 1;
        const int n = std::max(m, rr);  // steps
        const int first = skip_first ? 1 : 0;
        if (n == 0) {  // a point, or a line within one pixel
            if (!skip_first && a.column >= low_column_ && a.column <= high_column_) {
                touch(a.column, a.column);
                span({i, 1, 0, 0, a.column, a.row}, a.row, sink);
            }
            return;
        }
        if (m >= rr) {  // a pixel a column; only the steps whose column is on the screen
            int k_low = first, k_high = n;
            const int to_left = a.column - low_column_, to_right = high_column_ - a.column;
            if (sc > 0) {
                k_low = std::max(k_low, -to_left);
                k_high = std::min(k_high, to_right);
            } else {
                k_low = std::max(k_low, -to_right);
                k_high = std::min(k_high, to_left);
            }
            if (k_low > k_high) return;
            int column = a.column + sc * k_low;
            const int last_column = a.column + sc * k_high;
            touch(std::min(column, last_column), std::max(column, last_column));
            // The row's offset floor((2 k rr + n) / (2 n)), carried from step to step: from
            // k = 0 (0, n left) or 1, or where the screen begins.
            const int two_n = 2 * n, two_rr = 2 * rr;
            int row = a.row, left = n;
            if (k_low > 1) {
                const std::int64_t start = 2 * std::int64_t(k_low) * rr + n;
                row += sr * int(start / two_n);
                left = int(start % two_n);
            } else if (k_low == 1) {
                left += two_rr;
                if (left >= two_n) {
                    left -= two_n;
                    row += sr;
                }
            }
            // The reaches held here, out of reach of the sink's stores.
            const Reach* const reaches = reach_.data();
            Reach* const nexts = next_.data();
            const unsigned rows = unsigned(rows_);
            for (int k = k_low; k <= k_high; ++k, column += sc) {
                const std::size_t c = std::size_t(column);
                const Reach reach = reaches[c];
                Reach& next = nexts[c];
                next.upper = std::int16_t(std::min<int>(next.upper, row));
                next.lower = std::int16_t(std::max<int>(next.lower, row));
                const bool above = row < reach.upper;
                const bool below = row > reach.lower;
                if ((above | below) & (unsigned(row) < rows)) {
                    const Rows run{i, n, k, 0, column, row, above && below};
                    if (above) top(run, row, row, sink);
                    if (below) under(run, row, row, sink);
                }
                left += two_rr;
                const bool carry = left >= two_n;  // rr <= n: at most one row a step
                left -= carry ? two_n : 0;
                row += carry ? sr : 0;
            }
            return;
        }
        // Steep: the steps k whose column rounds to a.column + sc * j, for each column j:
        // from ceil((2 j - 1) n / (2 m)) to ceil((2 j + 1) n / (2 m)) - 1, the bound
        // (2 j + 1) n = quotient (2 m) + remainder carried from column to column.
        if (m == 0) {  // straight down
            if (a.column < low_column_ || a.column > high_column_) return;
            touch(a.column, a.column);
            const int r0 = a.row + sr * first, r1 = a.row + sr * n;
            if (sr > 0) {
                span({i, n, first, 1, a.column, r0}, r1, sink);
            } else {
                span({i, n, n, -1, a.column, r1}, r0, sink);
            }
            return;
        }
        const int d = 2 * m;
        int quotient = n / d, remainder = n % d;
        // 2 n = more (2 m) + more_left, from n's own quotient.
        const int more = 2 * quotient + (2 * remainder >= d ? 1 : 0);
        const int more_left = 2 * remainder >= d ? 2 * remainder - d : 2 * remainder;
        // Only the columns on the screen: j from j_low to j_high.
        int j_low = 0, j_high = m;
        {
            const int to_left = a.column - low_column_, to_right = high_column_ - a.column;
            if (sc > 0) {
                j_low = std::max(0, -to_left);
                j_high = std::min(m, to_right);
            } else {
                j_low = std::max(0, -to_right);
                j_high = std::min(m, to_left);
            }
        }
        if (j_low > j_high) return;
        {
            const int c0 = a.column + sc * j_low, c1 = a.column + sc * j_high;
            touch(std::min(c0, c1), std::max(c0, c1));
        }
        int k_next = first;  // the first step of the column after (ceil((-n) / d) <= 0)
        int column = a.column;
        for (int j = 0; j <= j_high; ++j, column += sc) {
            const int k_low = k_next;
            const int k_high = std::min(quotient + (remainder > 0 ? 1 : 0) - 1, n);
            k_next = std::max(k_high + 1, first);
            quotient += more;
            remainder += more_left;
            const bool carry = remainder >= d;
            remainder -= carry ? d : 0;
            quotient += carry ? 1 : 0;
            if (j < j_low || k_low > k_high) continue;
            const int r0 = a.row + sr * k_low, r1 = a.row + sr * k_high;
            if (sr > 0) {
                span({i, n, k_low, 1, column, r0}, r1, sink);
            } else {
                span({i, n, k_high, -1, column, r1}, r0, sink);
            }
        }
    }

    // Columns low .. high (on the screen) may take the curve's rows at end_curve.
    void touch(int low, int high)
    {
        touched_low_ = std::min(touched_low_, low);
        touched_high_ = std::max(touched_high_, high);
    }

    // Rows run.row .. to of one column: what shows beyond the horizons before this curve goes
    // to the sink, and the curve's reach is kept for after it. The column is on the screen
    // and touched.
    template <class Sink>
    [[gnu::always_inline]] inline void span(Rows run, int to, Sink& sink)
    {
        Reach& next = next_[std::size_t(run.column)];
        next.upper = std::int16_t(std::min<int>(next.upper, run.row));
        next.lower = std::int16_t(std::max<int>(next.lower, to));
        show(run, to, sink);
    }

    // What shows of rows run.row .. to of one column, to the sink.
    template <class Sink>
    [[gnu::always_inline]] inline void show(Rows run, int to, Sink& sink)
    {
        const int from = run.row;
        const Reach reach = reach_[std::size_t(run.column)];
        if (from >= reach.upper && to <= reach.lower) return;  // hidden whole
        run.fresh = reach.upper > reach.lower;
        const int top_from = std::max(from, 0), top_to = std::min({to, reach.upper - 1, rows_ - 1});
        const int under_from = std::max({from, reach.lower + 1, 0});
        const int under_to = std::min(to, rows_ - 1);
        if (top_from <= top_to) top(run, top_from, top_to, sink);
        if (under_from <= under_to) under(run, under_from, under_to, sink);
    }

    // Rows first..last of the run, shown above the upper horizon, or below the lower.
    template <class Sink>
    [[gnu::always_inline]] inline void top(const Rows& run, int first, int last, Sink& sink)
    {
        if constexpr (requires { sink.top_rows(run, first, last); }) {
            sink.top_rows(run, first, last);
        } else {
            for (int r = first; r <= last; ++r)
                sink.top(run.along(r), Pixel{std::int16_t(run.column), std::int16_t(r)});
        }
    }
    template <class Sink>
    [[gnu::always_inline]] inline void under(const Rows& run, int first, int last, Sink& sink)
    {
        if constexpr (requires { sink.under_rows(run, first, last); }) {
            sink.under_rows(run, first, last);
        } else {
            for (int r = first; r <= last; ++r)
                sink.under(run.along(r), Pixel{std::int16_t(run.column), std::int16_t(r)});
        }
    }

    static constexpr std::int16_t none_above = 9999;   // upper horizon of a column not reached
    static constexpr std::int16_t none_below = -9999;  // lower horizon of a column not reached
    int columns_ = 0;
    int rows_ = none_above;
    std::vector<Reach> reach_;  // a column's rows reached before the curve being passed
    std::vector<Reach> next_;   // and with it: the same but where it has reached
    int touched_low_ = 0, touched_high_ = -1;  // columns it reached
    int low_column_ = 0, high_column_ = -1;    // the columns joined passes keep to
};
