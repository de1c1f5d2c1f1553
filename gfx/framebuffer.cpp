// The framebuffer: sized and cleared when a screen opens, runs of columns set.
#include "framebuffer.h"

#include <algorithm>

namespace {

// Each run's rows within the screen, as value map[colour & mask], into `pixels`.
template <class Pixel>
bool write_runs(Pixel* pixels, int width, int height, const ColumnRun* runs, std::size_t count,
                const std::uint32_t* map, unsigned mask, RowSpan& changed)
{
    RowSpan set = changed;
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        const ColumnRun& run = runs[i];
        if (run.x < 0 || run.x >= width) continue;
        const int first = std::max<int>(run.first, 0);
        const int last = std::min<int>(run.last, height - 1);
        if (first > last) continue;
        const Pixel value = Pixel(map[run.colour & mask]);
        Pixel* at = pixels + std::size_t(first) * std::size_t(width) + std::size_t(run.x);
        for (int y = first; y <= last; ++y, at += width) *at = value;
        set.first = std::min(set.first, first);
        set.last = std::max(set.last, last);
        any = true;
    }
    changed = set;
    return any;
}

std::uint32_t mixed(std::uint32_t over, std::uint32_t under, unsigned coverage, int shift)
{
    const unsigned a = over >> shift & 0xffu, b = under >> shift & 0xffu;
    constexpr unsigned full = full_coverage;
    return (a * coverage + b * (full - coverage) + full / 2) / full << shift;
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
    clear();
}

void Framebuffer::blend(int x, int y, std::uint32_t rgb, unsigned coverage, RowSpan& changed)
{
    const std::size_t i = std::size_t(y) * std::size_t(width_) + std::size_t(x);
    const std::uint32_t under = rgb_[i];
    constexpr int red = 16, green = 8, blue = 0;
    rgb_[i] = mixed(rgb, under, coverage, red) | mixed(rgb, under, coverage, green) |
              mixed(rgb, under, coverage, blue);
    changed.first = std::min(changed.first, y);
    changed.last = std::max(changed.last, y);
}

void Framebuffer::set_column(int x, int first, int last, std::uint32_t value)
{
    const ColumnRun run{std::int16_t(x), std::int16_t(first), std::int16_t(last), 0};
    write_columns(&run, 1, &value, 0, changed_);
}

bool Framebuffer::set_columns(const ColumnRun* runs, std::size_t count, const std::uint32_t* map,
                              unsigned mask)
{
    return write_columns(runs, count, map, mask, changed_);
}

bool Framebuffer::write_columns(const ColumnRun* runs, std::size_t count, const std::uint32_t* map,
                                unsigned mask, RowSpan& changed)
{
    // The pixels' address held here, where the pixels' stores cannot reach it.
    if (true_colour_)
        return write_runs(rgb_.data(), width_, height_, runs, count, map, mask, changed);
    return write_runs(pixels_.data(), width_, height_, runs, count, map, mask, changed);
}

namespace {

// The palette entry nearest a colour, by the sum of the channels' squared differences.
std::uint8_t nearest_palette_entry(std::uint32_t rgb)
{
    const Rgb c = unpacked(rgb);
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < palette_size; ++i) {
        const long dr = long(c.r) - palette[i].r, dg = long(c.g) - palette[i].g,
                   db = long(c.b) - palette[i].b;
        const long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return std::uint8_t(best);
}

template <class Pixel, class Value>
bool write_rgb_runs(Pixel* pixels, int width, int height, const RgbRun* runs, std::size_t count,
                    Value value_of, RowSpan& changed)
{
    RowSpan set = changed;
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        const RgbRun& run = runs[i];
        if (run.x < 0 || run.x >= width) continue;
        const int first = std::max<int>(run.first, 0);
        const int last = std::min<int>(run.last, height - 1);
        if (first > last) continue;
        const Pixel value = Pixel(value_of(run.rgb));
        Pixel* at = pixels + std::size_t(first) * std::size_t(width) + std::size_t(run.x);
        for (int y = first; y <= last; ++y, at += width) *at = value;
        set.first = std::min(set.first, first);
        set.last = std::max(set.last, last);
        any = true;
    }
    changed = set;
    return any;
}

}  // namespace

bool Framebuffer::write_rgb_columns(const RgbRun* runs, std::size_t count, RowSpan& changed)
{
    if (true_colour_)
        return write_rgb_runs(
            rgb_.data(), width_, height_, runs, count, [](std::uint32_t rgb) { return rgb; },
            changed);
    return write_rgb_runs(pixels_.data(), width_, height_, runs, count, nearest_palette_entry,
                          changed);
}

void Framebuffer::clear(std::uint32_t value)
{
    if (true_colour_) std::fill(rgb_.begin(), rgb_.end(), value);
    else std::fill(pixels_.begin(), pixels_.end(), std::uint8_t(value));
    changed_ = {0, height_ - 1};
}
