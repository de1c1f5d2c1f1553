// Anti-aliased lines at sub-pixel positions: Wu's two pixels a step, mixed over the picture.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "graphics.h"
#include "layer.h"
#include "screens/screen.h"
#include "vector.h"

namespace {

constexpr double pixel_middle = 0.5;  // from a pixel's corner to its centre, pixels
constexpr int coverage_bits = 8;      // a sample's key: pixel index << coverage_bits | coverage
constexpr std::uint64_t coverage_mask = (std::uint64_t(1) << coverage_bits) - 1;

// A line's samples, as keys: sorted, a pixel's largest coverage comes last among its own.
class Samples {
public:
    // Pixels of columns first..last of a width x height screen, the keys kept in `room`.
    Samples(int width, int height, int first, int last, SmoothRoom& room)
        : width_(width),
          height_(height),
          first_(std::max(first, 0)),
          last_(std::min(last, width - 1)),
          keys_(room.samples)
    {
        keys_.clear();
    }

    // Wu's samples of the segment: at every pixel centre along its longer axis from one end
    // to the other (both included), the two pixels across whose centres it passes there
    // share it, each by how near the line lies to its centre. Only the part on the screen
    // is visited.
    void segment(double x1, double y1, double x2, double y2)
    {
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
            return;
        const bool x_major = std::fabs(x2 - x1) >= std::fabs(y2 - y1);
        double a1 = x_major ? x1 : y1, a2 = x_major ? x2 : y2;  // along the longer axis
        double b1 = x_major ? y1 : x1, b2 = x_major ? y2 : x2;  // across it
        if (a1 > a2) {
            std::swap(a1, a2);
            std::swap(b1, b2);
        }
        const int along_low = x_major ? first_ : 0, along_high = x_major ? last_ : height_ - 1;
        const int across_size = x_major ? height_ : width_;
        const double first = std::max(std::ceil(a1 - pixel_middle), double(along_low));
        const double last = std::min(std::floor(a2 - pixel_middle), double(along_high));
        const double slope = a2 > a1 ? (b2 - b1) / (a2 - a1) : 0.0;
        for (double k = first; k <= last; ++k) {
            const double b = b1 + (k + pixel_middle - a1) * slope - pixel_middle;
            const double before = std::floor(b);  // the pixel whose centre lies at or before b
            if (!(before >= -1.0 && before < double(across_size))) continue;
            const double share = 1.0 - (b - before);
            const int along = int(k), across = int(before);
            add(x_major, along, across, share);
            add(x_major, along, across + 1, 1.0 - share);
        }
    }
    // A line that reached no pixel centre along its axis: a dot at the pixel holding
    // (x, y), covered by `share`.
    void dot(double x, double y, double share)
    {
        if (!(x >= double(first_) && x < double(last_ + 1) && y >= 0.0 && y < double(height_)))
            return;
        add(true, int(x), int(y), share);
    }
    bool empty() const { return keys_.empty(); }

    // Each pixel reached mixed once in `colour` as blend_pixel mixes it, with the most
    // coverage any sample gave it; the rows changed widen `changed`.
    void blend(int colour, RowSpan& changed)
    {
        const Ink ink = ink_of(colour);
        std::sort(keys_.begin(), keys_.end());
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            const std::uint64_t index = keys_[i] >> coverage_bits;
            if (i + 1 < keys_.size() && keys_[i + 1] >> coverage_bits == index) continue;
            blend_screen_pixel(int(index % std::uint64_t(width_)),
                               int(index / std::uint64_t(width_)), ink,
                               int(keys_[i] & coverage_mask), changed);
        }
    }

private:
    void add(bool x_major, int along, int across, double share)
    {
        const int x = x_major ? along : across, y = x_major ? across : along;
        if (x < first_ || y < 0 || x > last_ || y >= height_) return;
        const long coverage = std::lround(share * full_coverage);
        if (coverage <= 0) return;
        keys_.push_back((std::uint64_t(y) * std::uint64_t(width_) + std::uint64_t(x))
                            << coverage_bits |
                        std::uint64_t(std::min<long>(coverage, full_coverage)));
    }

    int width_, height_;
    int first_, last_;                  // the columns drawn
    std::vector<std::uint64_t>& keys_;  // the caller's room, kept from line to line
};

// The points' samples, a dot where they reach no pixel centre.
void trace(Samples& samples, const VectorPoint* points, std::size_t count)
{
    for (std::size_t i = 0; i + 1 < count; ++i)
        samples.segment(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    if (!samples.empty()) return;
    const VectorPoint a = points[0], b = points[count - 1];
    const double length = std::max(std::fabs(double(b.x) - a.x), std::fabs(double(b.y) - a.y));
    samples.dot((double(a.x) + b.x) / 2.0, (double(a.y) + b.y) / 2.0,
                count == 1 ? 1.0 : std::min(length, 1.0));
}

}  // namespace

void smooth_polyline(const VectorPoint* points, std::size_t count)
{
    require_screen();
    if (count == 0) return;
    const int colour = getcolor(), width = layer.framebuffer.width();
    SmoothRoom room;
    Samples samples(width, layer.framebuffer.height(), 0, width - 1, room);
    trace(samples, points, count);
    RowSpan rows{layer.framebuffer.height(), -1};
    samples.blend(colour, rows);
    if (!rows.empty()) {
        layer.framebuffer.mark_changed(rows);
        layer.screen->pixels_changed();
    }
    if (vector_record())
        record_shape(recorded_line(colour, std::vector<VectorPoint>(points, points + count)));
}

void smooth_polyline_alongside(const VectorPoint* points, std::size_t count, int colour,
                               int first_column, int last_column, SmoothRoom& room)
{
    if (count == 0) return;
    Samples samples(layer.framebuffer.width(), layer.framebuffer.height(), first_column,
                    last_column, room);
    trace(samples, points, count);
    RowSpan rows{layer.framebuffer.height(), -1};
    samples.blend(colour, rows);
    if (!rows.empty()) widen_alongside(rows);
}

void smooth_line(float x1, float y1, float x2, float y2)
{
    const VectorPoint ends[] = {{x1, y1}, {x2, y2}};
    smooth_polyline(ends, 2);
}
