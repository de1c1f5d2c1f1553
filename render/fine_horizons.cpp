// The horizon pass for vector pictures, at a resolution the caller chooses.
#include "render/fine_horizons.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Walks curves in steps of one sub-column or sub-row, keeps the steps that pass the horizons left
// by earlier curves, and hands them on as coloured polylines. join splits a run of points into
// segments, segment clips each to the picture and cuts it into steps, and step tests one against
// its sub-column and has add gather it into a run, which close ends. The tests read upper_ and
// lower_ while new reaches go to next_upper_ and next_lower_, so a curve cannot hide itself;
// end_curve merges them. Line::steps carries continuity throughout: a run goes on only while its
// steps are consecutive.
constexpr double margin_heights = 2.0;  // picture heights the band reaches past the picture
constexpr double steep_slack = 2.0;     // sub-columns beside the picture a steep step is tried,
                                        // its column found as it is taken

// Distance from p to the segment a..b, pixels.
double distance_to_segment(VectorPoint p, VectorPoint a, VectorPoint b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double length2 = dx * dx + dy * dy;
    // Equal ends would divide zero by zero, so t is 0 and the distance is to that point: p (3, 4)
    // with both ends at (0, 0) gives 5.
    double t =
        length2 > 0.0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / length2 : 0.0;
    // Past an end, the distance is to that end and not to the endless line. In (0, 0), (10, 0),
    // (5, 0) the turning point is thus 5 away from the segment, not 0, and is not lost.
    t = std::fmax(0.0, std::fmin(1.0, t));
    const double ex = double(a.x) + t * dx - p.x, ey = double(a.y) + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

// Splits index spans from an explicit stack, so a long line needs no deep recursion. The order of
// splitting does not matter, since points are only flagged here and collected in line order at the
// end.
std::vector<VectorPoint> simplified(const std::vector<VectorPoint>& line, float tolerance)
{
    if (line.size() <= 2) return line;
    std::vector<bool> keep(line.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, line.size() - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        double farthest = -1.0;
        std::size_t at = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d = distance_to_segment(line[i], line[first], line[last]);
            if (d > farthest) {
                farthest = d;
                at = i;
            }
        }
        // Also ends a span with no points between its ends, where farthest is still -1. Any span
        // split further is shorter on both sides, so the loop ends.
        if (farthest <= tolerance) continue;
        keep[at] = true;
        spans.emplace_back(first, at);
        spans.emplace_back(at, last);
    }
    std::vector<VectorPoint> kept;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (keep[i]) kept.push_back(line[i]);
    return kept;
}

// Members are built from earlier ones, so their order of declaration matters. The sub-rows are
// those whose middles lie in the band: height 100 and 4 sub-columns give a band of -200 to 300 and
// sub-rows -800 to 1199, with middles -199.875 to 299.875. The infinities make the first step in a
// sub-column pass both horizons.
FineHorizons::FineHorizons(int width, int height, int sub_columns, float tolerance)
    : sub_columns_(sub_columns),
      band_top_(float(-margin_heights * height)),
      band_bottom_(float((1.0 + margin_heights) * height)),
      low_sub_row_(std::ceil(double(band_top_) * sub_columns - 0.5)),
      high_sub_row_(std::floor(double(band_bottom_) * sub_columns - 0.5)),
      tolerance_(tolerance),
      rows_per_pixel_(1.0f / tolerance),
      beyond_top_row_(std::floor(band_top_ * rows_per_pixel_) - 1.0f),
      beyond_bottom_row_(std::floor(band_bottom_ * rows_per_pixel_) + 1.0f),
      upper_(std::size_t(width) * std::size_t(sub_columns), std::numeric_limits<float>::infinity()),
      lower_(upper_.size(), -std::numeric_limits<float>::infinity()),
      next_upper_(upper_),
      next_lower_(lower_)
{}

// Leaves the run empty and ready for reuse whether or not its points were handed on.
void FineHorizons::close(Run& run, std::vector<Run>& done)
{
    if (for_pixels_) {
        if (!run.points.empty()) done.push_back(std::move(run));
        run = Run{};
        return;
    }
    double length = 0.0;
    for (std::size_t i = 1; i < run.points.size(); ++i) {
        const double dx = double(run.points[i].x) - run.points[i - 1].x;
        const double dy = double(run.points[i].y) - run.points[i - 1].y;
        length += std::sqrt(dx * dx + dy * dy);
    }
    // Length is measured along the steps before simplifying. A run of one point has length 0, so a
    // positive tolerance drops it.
    if (length >= tolerance_) {
        run.points = simplified(run.points, tolerance_);
        done.push_back(std::move(run));
    }
    run = Run{};
}

void FineHorizons::add(Line& line, Run& run, std::vector<Run>& done, int colour, VectorPoint p)
{
    // A fresh run has last -2, which can't equal steps - 1 as steps starts at 0, so it is closed
    // while empty, which does nothing with a positive tolerance. A hidden step in between also
    // breaks the run, because it was counted without updating last.
    if (run.colour != colour || run.last != line.steps - 1) close(run, done);
    run.colour = colour;
    run.last = line.steps;
    run.points.push_back(p);
}

void FineHorizons::step(Line& line, VectorPoint p, long k, const PointColours& colours,
                        std::size_t i, double t, double way)
{
    // The caller still counts this step, so a run that leaves the kept columns breaks here.
    if (kept_low_ <= kept_high_ && (k < kept_low_ || k > kept_high_)) return;  // a gap
    const std::size_t c = std::size_t(k);
    touched_low_ = std::min(touched_low_, k);
    touched_high_ = std::max(touched_high_, k);
    if (!(p.y >= band_top_ && p.y <= band_bottom_)) {  // beyond the band: hidden, as far
        // Beyond the band only the horizons grow. They must, or later curves would show where this
        // one hides them.
        const float beyond = p.y < band_top_ ? beyond_top_row_ : beyond_bottom_row_;
        next_upper_[c] = std::min(next_upper_[c], beyond);
        next_lower_[c] = std::max(next_lower_[c], beyond);
        return;
    }
    const float row = std::floor(p.y * rows_per_pixel_);
    // Compared with the horizons before this curve, not next_upper_ and next_lower_, which its own
    // earlier steps have changed.
    const bool above = row<upper_[c], below = row> lower_[c];
    next_upper_[c] = std::min(next_upper_[c], row);
    next_lower_[c] = std::max(next_lower_[c], row);
    if (!above && !below) return;
    const std::size_t nearer = t <= 0.5 ? i : i + 1;
    int top = colours.top[nearer], under = colours.under[nearer];
    if (colours.seen) {  // either horizon passed: the side shown
        bool top_side = false;
        if (colours.crossing) way = colours.crossed_way;
        // A step past both horizons, as in a sub-column not reached before, has no single horizon
        // to go by and takes the sign of seen instead.
        if (!(above && below) && colours.top_way != 0 && way != 0.0) {  // a horizon it had
            // With top_way 1, a line running left (way -3) that shows below only gives (false ==
            // true) == false, which is true: the top side.
            top_side = ((way > 0.0) == (colours.top_way > 0)) == above;
        } else {
            // With seen 1 and -3 at the ends, t 0.25 gives 0 and the top, t 0.5 gives -1 and the
            // underside. Point i + 1 must therefore have its entry in each array.
            const double seen =
                double(colours.seen[i]) * (1.0 - t) + double(colours.seen[i + 1]) * t;
            top_side = seen >= 0.0;
        }
        // Both horizons now share one colour, so a step past both goes to the top run alone.
        top = under = top_side ? top : under;
    }
    if (above) add(line, line.top, tops_, top, p);
    if (below && !(above && under == top)) add(line, line.under, unders_, under, p);
}

void FineHorizons::curve(std::size_t count, const VectorPoint* at, PointColours colours,
                         PieceSink& sink)
{
    start_curve();
    join(count, at, colours);
    end_curve(sink);
}

void FineHorizons::start_curve()
{
    // An empty range, low above high, which the first step's min and max turn into its own
    // sub-column.
    touched_low_ = long(upper_.size());
    touched_high_ = -1;
}

void FineHorizons::join(std::size_t count, const VectorPoint* at, PointColours colours,
                        long line_number)
{
    Line alone;
    if (line_number >= 0 && std::size_t(line_number) >= lines_.size())
        lines_.resize(std::size_t(line_number) + 1);
    // Taken after the resize, which may move the lines and would leave an earlier reference
    // dangling.
    Line& line = line_number >= 0 ? lines_[std::size_t(line_number)] : alone;
    for (std::size_t i = 1; i < count; ++i) {
        const VectorPoint a = at[i - 1], b = at[i];
        if (!std::isfinite(a.x) || !std::isfinite(b.x) || !std::isfinite(a.y) ||
            !std::isfinite(b.y)) {
            line.steps += 2;  // a gap in the curve ends its runs
            continue;
        }
        segment(line, a, b, colours, i - 1);
    }
    // The local line ends with this call, so its runs must be closed now. A numbered line keeps
    // its open runs for the next join.
    if (line_number < 0) {
        close(line.top, tops_);
        close(line.under, unders_);
    }
}

// The end b is left out because the next segment starts there and would step it twice. With 4
// sub-columns, x from 1.0 to 2.0 is 3.5 to 7.5 here, so the steps are 4 to 7; run backwards they
// are 7 to 4.
void FineHorizons::segment(Line& line, VectorPoint a, VectorPoint b, const PointColours& colours,
                           std::size_t i)
{
    const double columns = double(upper_.size());
    const double per_pixel = sub_columns_, pixels_per_step = 1.0 / per_pixel;
    // The steps' middles from a (included) towards b (excluded), in sub-columns, or in
    // sub-rows where the line is steeper than one: s = first, first + direction, ... last.
    const double ax = double(a.x) * per_pixel - 0.5, bx = double(b.x) * per_pixel - 0.5;
    const double ay = double(a.y) * per_pixel - 0.5, by = double(b.y) * per_pixel - 0.5;
    const bool steep = std::fabs(by - ay) > std::fabs(bx - ax);
    const double from = steep ? ay : ax, to = steep ? by : bx;
    const bool forward = to >= from;
    const double direction = forward ? 1.0 : -1.0;
    const double first = forward ? std::ceil(from) : std::floor(from);
    const double end = forward ? std::ceil(to) : std::floor(to);
    // No middle lies between the points, so no step is counted and a run carries on. This also
    // catches equal points before the division below.
    if (first == end) return;
    const double last = end - direction;
    const double per_step = 1.0 / (to - from);  // of the way from a to b
    const double slope = (bx - ax) * per_step;  // steep: sub-columns a step, less than one
    const double low = std::min(first, last), high = std::max(first, last);

    // The steps that may lie in the picture's sub-columns: flat, those; steep, those whose
    // line is within a rounding's slack of them, each checked as it is taken.
    double in_low = std::max(low, 0.0), in_high = std::min(high, columns - 1.0);
    // A straight-down line would divide by a zero slope; it is either wholly within the columns or
    // given an empty range.
    if (steep && slope == 0.0) {
        in_low = ax + 0.5 >= 0.0 && ax + 0.5 < columns ? low : high + 1.0;
        in_high = high;
    } else if (steep) {
        // Solves for the steps at which the line meets each side, widened by the slack. A negative
        // slope swaps the two, hence the fmin and fmax.
        const double left = from + (-0.5 - steep_slack - ax) / slope;
        const double right = from + (columns - 0.5 + steep_slack - ax) / slope;
        in_low = std::max(low, std::floor(std::fmin(left, right)));
        in_high = std::min(high, std::ceil(std::fmax(left, right)));
    }
    if (in_low > in_high) {
        line.steps += 2;  // all beside the picture: a gap
        return;
    }
    if (forward ? in_low > low : in_high < high) line.steps += 2;  // a gap before

    // Steps in_low .. in_high (whole, within the picture's reach), one by one, in order.
    const auto one_by_one = [&](double from_step, double to_step) {
        if (from_step > to_step) return;
        const long first_step = long(forward ? from_step : to_step);
        const long count = long(to_step - from_step) + 1;
        for (long n = 0; n < count; ++n, ++line.steps) {
            const long s = forward ? first_step + n : first_step - n;
            const double middle = (double(s) + 0.5) * pixels_per_step;
            const double t = (double(s) - from) * per_step;
            const VectorPoint p =
                steep ? VectorPoint{float(double(a.x) + t * (double(b.x) - a.x)), float(middle)}
                      : VectorPoint{float(middle), float(double(a.y) + t * (double(b.y) - a.y))};
            const double k = steep ? std::floor(double(p.x) * per_pixel) : double(s);
            if (!(k >= 0.0 && k < columns)) {
                // Together with the loop's own increment this counts two, which makes a gap.
                ++line.steps;
                continue;
            }
            step(line, p, long(k), colours, i, t, bx - ax);
        }
    };
    // A steep stretch of steps from_step .. to_step beyond the picture's rows and margin: a
    // step at sub-row `row` for each sub-column it crosses, in order.
    const auto clamped = [&](double from_step, double to_step, double row) {
        if (from_step > to_step) return;
        const double x_from = ax + ((forward ? from_step : to_step) - from) * slope;
        const double x_to = ax + ((forward ? to_step : from_step) - from) * slope;
        // Adding a half and flooring gives the sub-column holding each end: from 2.3 to 4.6 the
        // steps fall in sub-columns 2 to 5, four in all, however many sub-rows the stretch spans.
        const double k_low = std::max(0.0, std::floor(std::fmin(x_from, x_to) + 0.5));
        const double k_high = std::min(columns - 1.0, std::floor(std::fmax(x_from, x_to) + 0.5));
        if (k_low > k_high) {
            line.steps += 2;  // within the slack beside the picture: a gap
            return;
        }
        const float y = float((row + 0.5) * pixels_per_step);  // beyond the band
        const long k_first = long(x_to >= x_from ? k_low : k_high);
        const long k_step = x_to >= x_from ? 1 : -1, count = long(k_high - k_low) + 1;
        for (long n = 0; n < count; ++n, ++line.steps) {
            const long k = k_first + k_step * n;
            const double x =
                std::fmax(std::fmin(double(k), std::fmax(x_from, x_to)), std::fmin(x_from, x_to));
            const double t = bx != ax ? std::fmax(0.0, std::fmin(1.0, (x - ax) / (bx - ax)))
                                      : ((forward ? from_step : to_step) - from) * per_step;
            step(line, {float(double(a.x) + t * (double(b.x) - a.x)), y}, k, colours, i, t,
                 bx - ax);
        }
    };
    if (!steep) {
        // Only the sub-columns kept are stepped; the others count as steps taken, as
        // step() would leave them.
        double kept_from = in_low, kept_to = in_high;
        // With in_low 0, in_high 99 and 40 to 59 kept, a forward line counts 40, steps 20 and
        // counts 40 more: 100, as if all had been stepped.
        if (kept_low_ <= kept_high_) {
            kept_from = std::max(kept_from, double(kept_low_));
            kept_to = std::min(kept_to, double(kept_high_));
        }
        if (kept_from > kept_to) {
            line.steps += long(in_high - in_low) + 1;
        } else {
            line.steps += long(forward ? kept_from - in_low : in_high - kept_to);
            one_by_one(kept_from, kept_to);
            line.steps += long(forward ? in_high - kept_to : kept_from - in_low);
        }
    } else {
        // Splits the range at the band's edges: -5000 to 2000 with a band of -800 to 1199 becomes
        // -5000 to -801, -800 to 1199 and 1200 to 2000. A part the line misses comes out with its
        // start above its end and is skipped.
        const double top = std::min(in_high, low_sub_row_ - 1.0);
        const double bottom = std::max(in_low, high_sub_row_ + 1.0);
        const double middle_low = std::max(in_low, low_sub_row_);
        const double middle_high = std::min(in_high, high_sub_row_);
        // The parts must follow the line's direction, or points would join a run out of order.
        if (forward) {
            clamped(in_low, top, low_sub_row_ - 1.0);
            one_by_one(middle_low, middle_high);
            clamped(bottom, in_high, high_sub_row_ + 1.0);
        } else {
            clamped(bottom, in_high, high_sub_row_ + 1.0);
            one_by_one(middle_low, middle_high);
            clamped(in_low, top, low_sub_row_ - 1.0);
        }
    }
    if (forward ? in_high < high : in_low > low) line.steps += 2;  // a gap after
}

void FineHorizons::end_curve(PieceSink& sink)
{
    // Outside the touched range both pairs of horizons already agree, so copying this much makes
    // them equal again for the next curve.
    for (long k = touched_low_; k <= touched_high_; ++k) {
        upper_[std::size_t(k)] = next_upper_[std::size_t(k)];
        lower_[std::size_t(k)] = next_lower_[std::size_t(k)];
    }
    // The points are cleared right after, so a sink that needs them longer has to copy them.
    for (const Run& r : tops_) sink.piece(r.colour, r.points);
    for (const Run& r : unders_) sink.piece(r.colour, r.points);
    tops_.clear();
    unders_.clear();
}

// One reached sub-column is enough for the whole pixel column. The rows can lie outside the
// picture, since steps beyond the band count too.
bool FineHorizons::reach(int column, int& upper, int& lower) const
{
    float top = std::numeric_limits<float>::infinity(), bottom = -top;
    for (long k = long(column) * sub_columns_; k < long(column + 1) * sub_columns_; ++k) {
        if (k < 0 || std::size_t(k) >= upper_.size()) return false;
        top = std::min(top, upper_[std::size_t(k)]);
        bottom = std::max(bottom, lower_[std::size_t(k)]);
    }
    // With nothing reached, top is still infinity and bottom minus infinity.
    if (!(top <= bottom)) return false;
    // With tolerance 0.25, row 41 starts at 10.25 and so lies in pixel 10.
    upper = int(std::floor(double(top) * tolerance_));  // the pixel holding that row
    lower = int(std::floor(double(bottom) * tolerance_));
    return true;
}

void FineHorizons::keep_to_columns(int first, int last)
{
    // With 4 sub-columns, columns 10 to 12 become 40 to 51. If last is below first, low comes out
    // above high, which means every column is taken.
    kept_low_ = long(first) * sub_columns_;
    kept_high_ = (long(last) + 1) * sub_columns_ - 1;
}

void FineHorizons::finish(PieceSink& sink)
{
    for (Line& line : lines_) {
        close(line.top, tops_);
        close(line.under, unders_);
    }
    lines_.clear();
    // Hands over the runs just closed. Merging the last curve's range a second time changes
    // nothing, as both pairs of horizons agree after its own end_curve.
    end_curve(sink);
}
