// The framebuffer: sized and cleared when a screen opens, runs of columns set.
#include "framebuffer.h"

#include <algorithm>

namespace {

// Each run's rows within the screen, as value_of(run), into `pixels`.
template <class Pixel, class Run, class Value>
bool write_runs(Pixel* pixels, int width, int height, const Run* runs, std::size_t count,
                Value value_of, RowSpan& changed)
{
    // The span is widened in a local copy and stored back once, after the loop, so a pixel store
    // cannot force it to be reloaded on each pass.
    RowSpan set = changed;
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        const Run& run = runs[i];
        // A run beside the screen is skipped whole: with rows stored end to end, x = width would
        // land in column 0 of the next row.
        if (run.x < 0 || run.x >= width) continue;
        const int first = std::max<int>(run.first, 0);
        // Clipping leaves first > last for a run wholly above or below: rows 210..220 on a screen
        // 200 high become 210..199, and nothing is set.
        const int last = std::min<int>(run.last, height - 1);
        if (first > last) continue;
        const Pixel value = Pixel(value_of(run));
        Pixel* at = pixels + std::size_t(first) * std::size_t(width) + std::size_t(run.x);
        for (int y = first; y <= last; ++y, at += width) *at = value;
        set.first = std::min(set.first, first);
        set.last = std::max(set.last, last);
        any = true;
    }
    changed = set;
    return any;
}

// A colour index's run's value: map[colour & mask].
struct Mapped {
    const std::uint32_t* map;
    // The index never exceeds mask, whatever the run's colour, so mask + 1 entries are enough.
    unsigned mask;
    std::uint32_t operator()(const ColumnRun& run) const { return map[run.colour & mask]; }
};

// Mixes the one channel at `shift` and returns it in place. Adding full / 2 rounds to nearest: 100
// over 0 at coverage 129 is (12900 + 127) / 255 = 51, where plain division gives 50. Coverage
// above full would wrap the unsigned subtraction.
std::uint32_t mixed(std::uint32_t over, std::uint32_t under, unsigned coverage, int shift)
{
    const unsigned a = over >> shift & 0xffu, b = under >> shift & 0xffu;
    constexpr unsigned full = full_coverage;
    return (a * coverage + b * (full - coverage) + full / 2) / full << shift;
}

// `over` laid on `under` (both 0xRRGGBB) with coverage 0..255, each channel mixed.
std::uint32_t mixed_rgb(std::uint32_t over, std::uint32_t under, unsigned coverage)
{
    constexpr int red = 16, green = 8, blue = 0;
    return mixed(over, under, coverage, red) | mixed(over, under, coverage, green) |
           mixed(over, under, coverage, blue);
}

}  // namespace

void Framebuffer::open(int width, int height, bool true_colour)
{
    width_ = width;
    height_ = height;
    true_colour_ = true_colour;
    const std::size_t size = std::size_t(width) * std::size_t(height);
    if (true_colour) rgb_.resize(size);
    else pixels_.resize(size);
    // Resizing keeps old pixels, so they are wiped here; clear reads the mode and height set
    // above.
    clear();
}

void Framebuffer::blend(int x, int y, std::uint32_t rgb, unsigned coverage, RowSpan& changed)
{
    // The position is not clipped, unlike a run's: (x, y) must be on the screen and the
    // framebuffer in true colour.
    const std::size_t i = std::size_t(y) * std::size_t(width_) + std::size_t(x);
    rgb_[i] = mixed_rgb(rgb, rgb_[i], coverage);
    changed.first = std::min(changed.first, y);
    changed.last = std::max(changed.last, y);
}

bool Framebuffer::set_columns(const ColumnRun* runs, std::size_t count, const std::uint32_t* map,
                              unsigned mask)
{
    // Widens the shared changed_ directly, so this one is for a single thread.
    return write_columns(runs, count, map, mask, changed_);
}

bool Framebuffer::write_columns(const ColumnRun* runs, std::size_t count, const std::uint32_t* map,
                                unsigned mask, RowSpan& changed)
{
    // The pixels' address held here, where the pixels' stores cannot reach it.
    const Mapped value_of{map, mask};
    if (true_colour_)
        return write_runs(rgb_.data(), width_, height_, runs, count, value_of, changed);
    return write_runs(pixels_.data(), width_, height_, runs, count, value_of, changed);
}

// Runs are taken in order, one at a time, because a translucent run mixes with whatever earlier
// runs left beneath it.
bool Framebuffer::mix_columns(const ColumnRun* runs, std::size_t count, const std::uint32_t* map,
                              const std::uint8_t* opacity, unsigned mask, RowSpan& changed)
{
    if (!true_colour_) return write_columns(runs, count, map, mask, changed);
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        const ColumnRun& run = runs[i];
        const unsigned a = opacity[run.colour & mask];
        if (a >= full_opacity) {
            // The call stands left of || so that it always runs; with `any` first,
            // short-circuiting would leave later opaque runs undrawn.
            any = write_runs(rgb_.data(), width_, height_, &run, 1, Mapped{map, mask}, changed) ||
                  any;
            continue;
        }
        if (run.x < 0 || run.x >= width_) continue;
        const int first = std::max<int>(run.first, 0);
        const int last = std::min<int>(run.last, height_ - 1);
        if (first > last) continue;
        const std::uint32_t value = map[run.colour & mask];
        std::uint32_t* at = &rgb_[std::size_t(first) * std::size_t(width_) + std::size_t(run.x)];
        // Opacity 0 gives back the old colour, yet its rows still count as changed.
        for (int y = first; y <= last; ++y, at += width_) *at = mixed_rgb(value, *at, a);
        changed.first = std::min(changed.first, first);
        changed.last = std::max(changed.last, last);
        any = true;
    }
    return any;
}

bool Framebuffer::write_rgb_columns(const RgbRun* runs, std::size_t count, RowSpan& changed)
{
    if (true_colour_)
        return write_runs(
            rgb_.data(), width_, height_, runs, count, [](const RgbRun& run) { return run.rgb; },
            changed);
    return write_runs(
        pixels_.data(), width_, height_, runs, count,
        [](const RgbRun& run) { return nearest_palette_entry(unpacked(run.rgb)); }, changed);
}

void Framebuffer::clear(std::uint32_t value)
{
    if (true_colour_) std::fill(rgb_.begin(), rgb_.end(), value);
    else std::fill(pixels_.begin(), pixels_.end(), std::uint8_t(value));
    // Replaces the span instead of widening it, which also drops rows left from a taller screen.
    changed_ = {0, height_ - 1};
}
