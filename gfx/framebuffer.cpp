// The framebuffer: sized and cleared when a screen opens, runs of columns set.
#include "framebuffer.h"

#include <algorithm>

void Framebuffer::open(int width, int height)
{
    width_ = width;
    height_ = height;
    pixels_.resize(std::size_t(width) * std::size_t(height));
    clear();
}

bool Framebuffer::set_columns(const ColumnRun* runs, std::size_t count, const int* map)
{
    return write_columns(runs, count, map, changed_);
}

bool Framebuffer::write_columns(const ColumnRun* runs, std::size_t count, const int* map,
                                RowSpan& changed)
{
    // Held here, where the pixels' stores cannot reach them.
    std::uint8_t* const pixels = pixels_.data();
    const int width = width_, height = height_;
    RowSpan set = changed;
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        const ColumnRun& run = runs[i];
        if (run.x < 0 || run.x >= width) continue;
        const int first = std::max<int>(run.first, 0);
        const int last = std::min<int>(run.last, height - 1);
        if (first > last) continue;
        const std::uint8_t colour = std::uint8_t(map[run.colour & colour_mask]);
        std::uint8_t* at = pixels + std::size_t(first) * std::size_t(width) + std::size_t(run.x);
        for (int y = first; y <= last; ++y, at += width) *at = colour;
        set.first = std::min(set.first, first);
        set.last = std::max(set.last, last);
        any = true;
    }
    changed = set;
    return any;
}

void Framebuffer::clear(std::uint8_t colour)
{
    std::fill(pixels_.begin(), pixels_.end(), colour);
    changed_ = {0, height_ - 1};
}
