// Straight lines: Bresenham's pixels, clipped to the screen before the first one is set.
#include <algorithm>
#include <cstdint>

#include "framebuffer.h"
#include "graphics.h"
#include "layer.h"
#include "vector.h"

namespace {

// Products of two coordinate differences need up to 66 bits.
__extension__ using Wide = __int128;

// A line's extent along one screen axis.
struct Axis {
    std::int64_t start;  // coordinate of the first end
    int step;            // +1 or -1: the way from the first end to the second
    std::int64_t delta;  // distance between the ends, at least 0
    std::int64_t limit;  // largest coordinate on the screen
};

// Whole numbers first..last; first > last: none.
struct Range {
    std::int64_t first, last;
};

// The offsets k in 0..delta for which start + step * k lies on the screen.
Range on_screen(const Axis& a)
{
    const std::int64_t lo = a.step > 0 ? -a.start : a.start - a.limit;
    const std::int64_t hi = a.step > 0 ? a.limit - a.start : a.start;
    return {std::max<std::int64_t>(lo, 0), std::min(hi, a.delta)};
}

// Bresenham along the major axis (major.delta >= minor.delta): at step i the minor axis has
// moved f(i) = ceil((2 i dm - D) / (2 D)) times, D and dm the deltas, so a halfway point stays
// on the first end's side. Only the steps whose pixel lies on the screen are visited.
void draw_clipped(const Axis& major, const Axis& minor, bool x_major, const Ink& ink)
{
    const std::int64_t big = major.delta;
    const std::int64_t small = minor.delta;
    Range steps = on_screen(major);
    const Range moves = on_screen(minor);
    if (moves.first > moves.last) return;
    if (small > 0) {
        // f(i) >= moves.first and f(i) <= moves.last, solved for i.
        if (moves.first > 0) {
            const Wide num = Wide(2) * big * moves.first - big + 1;
            const Wide den = Wide(2) * small;
            steps.first = std::max(steps.first, std::int64_t((num + den - 1) / den));
        }
        const Wide num = Wide(2) * big * (moves.last + 1) - big;
        steps.last = std::min(steps.last, std::int64_t(num / (Wide(2) * small)));
    }
    if (steps.first > steps.last) return;

    const std::int64_t moved =
        small > 0 ? std::int64_t((Wide(2) * steps.first * small + big - 1) / (Wide(2) * big)) : 0;
    // Bresenham's decision value after step i: the minor axis moves when it is positive.
    std::int64_t error =
        std::int64_t(Wide(2) * (steps.first + 1) * small - big - Wide(2) * big * moved);
    std::int64_t m = major.start + major.step * steps.first;
    std::int64_t n = minor.start + minor.step * moved;
    for (std::int64_t i = steps.first; i <= steps.last; ++i) {
        if (x_major) put_screen_pixel(int(m), int(n), ink);
        else put_screen_pixel(int(n), int(m), ink);
        if (error > 0) {
            n += minor.step;
            error -= 2 * big;
        }
        error += 2 * small;
        m += major.step;
    }
}

Axis axis(int from, int to, int size)
{
    const std::int64_t delta = std::int64_t(to) - from;
    return {from, delta >= 0 ? 1 : -1, delta >= 0 ? delta : -delta, size - 1};
}

}  // namespace

void line(int x1, int y1, int x2, int y2)
{
    require_screen();
    const int colour = getcolor();
    const Axis x = axis(x1, x2, layer.framebuffer.width());
    const Axis y = axis(y1, y2, layer.framebuffer.height());
    const Ink ink = ink_of(colour);
    if (x.delta >= y.delta) draw_clipped(x, y, true, ink);
    else draw_clipped(y, x, false, ink);
    if (vector_record())
        record_shape(recorded_line(colour, {pixel_centre(x1, y1), pixel_centre(x2, y2)}));
}
