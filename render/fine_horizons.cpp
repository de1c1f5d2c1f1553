// The horizon pass for vector pictures, at a resolution the caller chooses.
#include "render/fine_horizons.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

// Distance from p to the segment a..b, pixels.
double distance_to_segment(VectorPoint p, VectorPoint a, VectorPoint b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double length2 = dx * dx + dy * dy;
    double t =
        length2 > 0.0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / length2 : 0.0;
    t = std::fmax(0.0, std::fmin(1.0, t));
    const double ex = double(a.x) + t * dx - p.x, ey = double(a.y) + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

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

FineHorizons::FineHorizons(int width, int sub_columns, float tolerance)
    : sub_columns_(sub_columns),
      tolerance_(tolerance),
      upper_(std::size_t(width) * std::size_t(sub_columns), std::numeric_limits<float>::infinity()),
      lower_(upper_.size(), -std::numeric_limits<float>::infinity())
{}

void FineHorizons::close(Run& run, std::vector<Run>& done)
{
    if (!run.points.empty()) {
        run.points = simplified(run.points, tolerance_);
        done.push_back(std::move(run));
    }
    run = Run{};
}

void FineHorizons::add(Run& run, std::vector<Run>& done, int colour, long sample, VectorPoint p)
{
    if (run.colour != colour || run.last != sample - 1) close(run, done);
    run.colour = colour;
    run.last = sample;
    run.points.push_back(p);
}

void FineHorizons::curve(std::size_t count, const VectorPoint* at, const int* top, const int* under,
                         PieceSink& sink)
{
    const long columns = long(upper_.size());
    const double per_pixel = sub_columns_;
    std::vector<Run> tops, unders;
    Run top_run, under_run;
    long sample = 0;
    for (std::size_t i = 1; i < count; ++i) {
        const VectorPoint a = at[i - 1], b = at[i];
        if (!std::isfinite(a.x) || !std::isfinite(b.x)) {
            sample += 2;  // a gap in the curve ends its runs
            continue;
        }
        // Sub-columns whose middles lie from a (included) towards b (excluded).
        const double from = double(a.x) * per_pixel - 0.5, to = double(b.x) * per_pixel - 0.5;
        const bool right = to >= from;
        const long first = long(right ? std::ceil(from) : std::floor(from));
        const long end = long(right ? std::ceil(to) : std::floor(to));
        const long step = right ? 1 : -1;
        for (long k = first; k != end; k += step, ++sample) {
            if (k < 0 || k >= columns) {
                ++sample;
                continue;
            }
            const double x = (double(k) + 0.5) / per_pixel;
            const double t = (x - a.x) / (double(b.x) - a.x);
            const VectorPoint p{float(x), float(double(a.y) + t * (double(b.y) - a.y))};
            float& upper = upper_[std::size_t(k)];
            float& lower = lower_[std::size_t(k)];
            if (p.y < upper) {
                upper = p.y;
                add(top_run, tops, top[i - 1], sample, p);
            }
            if (p.y > lower) {
                lower = p.y;
                add(under_run, unders, under[i - 1], sample, p);
            }
        }
    }
    close(top_run, tops);
    close(under_run, unders);
    for (const Run& r : tops) sink.piece(r.colour, r.points);
    for (const Run& r : unders) sink.piece(r.colour, r.points);
}
