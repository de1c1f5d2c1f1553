// Laying x y z rows on their grid: distinct values sorted, the step found, each row placed.
#include "grid_columns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace data {
namespace {

constexpr int most_refinements = 8;  // rounds of finding the step and merging again
// Values this many floats apart at the column's largest magnitude, or closer, may be one
// number written in other digits (0.3 and 0.30000001): merged before the step is known.
constexpr double same_value_floats = 2.5;

// The grid lines one column of the rows makes.
struct Lines {
    double first = 0.0, last = 0.0, step = 0.0;  // the first and last distinct values
    std::int64_t count = 0;                      // lines from first to the last distinct value
    std::int64_t distinct = 0;                   // distinct values
    bool repeated = false;                       // a value comes in more than one row
    bool regular = false;                        // each distinct value lies on a line
};

// The smallest gap between the sorted values of `v` once each run within `merge` of its first
// value is that first value.
double merged_gap(const std::vector<float>& v, double merge)
{
    double gap = std::numeric_limits<double>::infinity();
    double start = 0.0;  // of the run being read
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double x = v[i];
        if (i > 0 && x - start <= merge) continue;
        if (i > 0) gap = std::min(gap, x - start);
        start = x;
    }
    return gap;
}

// Merges the sorted values of `v` in place as merged_gap does.
void merge_values(std::vector<float>& v, double merge)
{
    std::size_t kept = 0;
    for (const float x : v)
        if (kept == 0 || double(x) - double(v[kept - 1]) > merge) v[kept++] = x;
    v.resize(kept);
}

Lines lines_of(const Grid& rows, int column)
{
    std::vector<float> v(std::size_t(rows.rows));
    for (int r = 0; r < rows.rows; ++r) v[std::size_t(r)] = rows.at(r, column);
    std::sort(v.begin(), v.end());
    Lines lines;
    // Distinct values, then the step: values within column_tolerance of a step are one. The
    // step is not known before the values are merged, so it is found in rounds: merging at
    // first what floats hardly tell apart (never more than column_tolerance of the span),
    // then within column_tolerance of the step found, until the step no longer shrinks it.
    const float size = std::max(std::fabs(v.front()), std::fabs(v.back()));
    const double floats_apart =
        same_value_floats *
        (double(std::nextafter(size, std::numeric_limits<float>::infinity())) - double(size));
    // No step is longer than the span: two values a span apart are two lines.
    double merge =
        std::min(floats_apart, (double(v.back()) - double(v.front())) * column_tolerance);
    double step = merged_gap(v, merge);
    for (int round = 0; round < most_refinements && step * column_tolerance < merge; ++round) {
        merge = step * column_tolerance;
        step = merged_gap(v, merge);
    }
    merge_values(v, merge);
    const std::vector<float>& distinct = v;
    lines.distinct = std::int64_t(distinct.size());
    lines.repeated = distinct.size() < std::size_t(rows.rows);
    if (distinct.size() < 2) return lines;
    lines.first = distinct.front();
    lines.last = distinct.back();
    lines.step = step;
    const double span = (lines.last - lines.first) / step;
    if (!(span < double(std::numeric_limits<std::int64_t>::max() / 2))) return lines;
    lines.count = std::int64_t(std::llround(span)) + 1;
    lines.regular = true;
    for (const float d : distinct) {
        const double at = (double(d) - lines.first) / step;
        if (std::fabs(at - std::round(at)) > column_tolerance) lines.regular = false;
    }
    return lines;
}

// The line `value` lies on; -1 when it lies off every line: farther than twice
// column_tolerance of a step, its own distance from the value it was merged into and that
// value's from its line.
std::int64_t line_of(const Lines& lines, float value)
{
    const double at = (double(value) - lines.first) / lines.step;
    const double nearest = std::round(at);
    if (std::fabs(at - nearest) > 2 * column_tolerance || nearest < 0 ||
        nearest >= double(lines.count))
        return -1;
    return std::int64_t(nearest);
}

}  // namespace

ColumnsFit place_columns(const Grid& rows, std::int64_t max_values)
{
    ColumnsFit fit;
    for (int r = 0; r < rows.rows; ++r) {
        if (std::isnan(rows.at(r, 0)) || std::isnan(rows.at(r, 1))) {
            fit.why_not = "row " + std::to_string(r + 1) + " of the x y z rows has no " +
                          (std::isnan(rows.at(r, 0)) ? "x" : "y");
            return fit;
        }
    }
    const Lines x = lines_of(rows, 0);
    const Lines y = lines_of(rows, 1);
    fit.repeated = x.repeated || y.repeated;
    const std::string counts = " (" + std::to_string(x.distinct) + " distinct x, " +
                               std::to_string(y.distinct) + " distinct y)";
    if (x.distinct < 2 || y.distinct < 2) {
        fit.why_not = "the x y z rows need at least 2 distinct x and 2 distinct y" + counts;
        return fit;
    }
    if (!x.regular || !y.regular) {
        fit.why_not = "the x y z rows lie on no regular grid" + counts;
        return fit;
    }
    if (x.count > max_values / y.count) {
        fit.why_not = "the x y z rows make a grid of " + std::to_string(x.count) + " x " +
                      std::to_string(y.count) + ", more than " + std::to_string(max_values) +
                      " values" + counts;
        return fit;
    }
    PlacedGrid placed;
    placed.grid.columns = int(x.count);
    placed.grid.rows = int(y.count);
    placed.grid.values.assign(std::size_t(x.count * y.count),
                              std::numeric_limits<float>::quiet_NaN());
    std::vector<bool> taken(placed.grid.values.size());
    for (int r = 0; r < rows.rows; ++r) {
        const std::int64_t column = line_of(x, rows.at(r, 0));
        const std::int64_t line = line_of(y, rows.at(r, 1));
        if (column < 0 || line < 0) {
            fit.why_not = "row " + std::to_string(r + 1) + " of the x y z rows lies between " +
                          "the lines of their grid" + counts;
            return fit;
        }
        const std::int64_t row = y.count - 1 - line;  // north first
        const std::size_t cell = std::size_t(row * x.count + column);
        if (taken[cell]) {
            fit.why_not = "rows " + std::to_string(r + 1) + " and another of the x y z rows " +
                          "lie on one grid point, x " + std::to_string(rows.at(r, 0)) + ", y " +
                          std::to_string(rows.at(r, 1));
            return fit;
        }
        taken[cell] = true;
        placed.grid.values[cell] = rows.at(r, 2);
    }
    fit.filled = double(rows.rows) / double(placed.grid.values.size());
    placed.x_min = float(x.first);
    placed.x_max = float(x.last);
    placed.y_min = float(y.first);
    placed.y_max = float(y.last);
    fit.placed = std::move(placed);
    return fit;
}

}  // namespace data
