// The screen's pixels, as colour indices or in true colour, and the default 16-colour palette.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics.h"  // the screen's sizes and palette_size

constexpr int colour_mask = palette_size - 1;

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// 0 black, 2 green, 6 brown, 15 white, ...: four colours a row, in the order of their numbers.
// clang-format off
inline constexpr Rgb palette[palette_size] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};
// clang-format on

// 0xRRGGBB, as a true-colour framebuffer stores a pixel.
constexpr std::uint32_t packed(Rgb c)
{
    return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
}
constexpr Rgb unpacked(std::uint32_t rgb)
{
    return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)};
}

// The palette entry nearest a colour, by the sum of the channels' squared differences, the
// lowest index on a tie.
constexpr int nearest_palette_entry(Rgb c)
{
    const auto distance = [&](Rgb p) {
        const int dr = c.r - p.r, dg = c.g - p.g, db = c.b - p.b;
        return dr * dr + dg * dg + db * db;
    };
    int best = 0;
    for (int i = 1; i < palette_size; ++i)
        if (distance(palette[i]) < distance(palette[best])) best = i;
    return best;
}

// Colour indices row after row, as a screen or an encoder reads them.
struct IndexedImage {
    const std::uint8_t* pixels;  // colour indices 0..15 into the default palette
    int width, height;           // pixels
    int stride;                  // bytes from one row to the next
    std::uint8_t at(int x, int y) const
    {
        return pixels[std::size_t(y) * stride + x] & colour_mask;
    }
};

// 0xRRGGBB pixels row after row.
struct RgbImage {
    const std::uint32_t* pixels;
    int width, height;  // pixels
    int stride;         // pixels from one row to the next
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * stride + x]; }
};

// Rows first..last of the screen; first > last: none.
struct RowSpan {
    int first, last;
    bool empty() const { return first > last; }
};

// The pixels of one screen, and which rows changed since a screen last showed them. It holds
// 16 colours (a colour index a pixel) or true colour (0xRRGGBB a pixel); a pixel's "value" is
// what it holds.
class Framebuffer {
public:
    // This size (within the bounds above), all value 0, every row changed. Allocates only
    // when the screen grows.
    void open(int width, int height, bool true_colour = false);
    void clear(std::uint32_t value = 0);  // all that value, every row changed

    int width() const { return width_; }    // pixels; 0 until opened
    int height() const { return height_; }  // pixels; 0 until opened
    bool true_colour() const { return true_colour_; }
    // 16 colours: the indices.
    const std::uint8_t* row(int y) const { return &pixels_[std::size_t(y) * std::size_t(width_)]; }
    const std::uint8_t* pixels() const { return pixels_.data(); }  // row after row, the top first
    IndexedImage image() const { return {pixels_.data(), width_, height_, width_}; }
    // True colour: the pixels.
    const std::uint32_t* rgb_row(int y) const
    {
        return &rgb_[std::size_t(y) * std::size_t(width_)];
    }
    RgbImage rgb_image() const { return {rgb_.data(), width_, height_, width_}; }

    std::uint32_t at(int x, int y) const  // the value at (x, y) on the screen
    {
        const std::size_t i = std::size_t(y) * std::size_t(width_) + std::size_t(x);
        return true_colour_ ? rgb_[i] : pixels_[i];
    }
    std::uint32_t rgb_at(int x, int y) const  // what (x, y) shows, 0xRRGGBB
    {
        return true_colour_ ? at(x, y) : packed(palette[at(x, y) & colour_mask]);
    }

    // (x, y) on the screen, a value as held.
    void set(int x, int y, std::uint32_t value)
    {
        const std::size_t i = std::size_t(y) * std::size_t(width_) + std::size_t(x);
        if (true_colour_) rgb_[i] = value;
        else pixels_[i] = std::uint8_t(value);
        if (y < changed_.first) changed_.first = y;
        if (y > changed_.last) changed_.last = y;
    }

    // True colour: `rgb` over (x, y) with coverage 0..255, each channel mixed as
    // (new coverage + old (255 - coverage)) / 255, rounded; from one of several threads at
    // once, each in columns no other thread's reach: the row widens `changed`, the caller's,
    // and not the rows changed here until mark_changed(changed).
    void blend(int x, int y, std::uint32_t rgb, unsigned coverage, RowSpan& changed);

    // Each run's rows on the screen in value map[its colour & mask], in order; whether any
    // lay on the screen. `map` has mask + 1 values.
    bool set_columns(const ColumnRun* runs, std::size_t count, const std::uint32_t* map,
                     unsigned mask);
    // set_columns for runs put from several threads at once, each in columns no other
    // thread's runs reach: the rows set widen `changed`, the caller's, and not the rows
    // changed here until mark_changed(changed).
    bool write_columns(const ColumnRun* runs, std::size_t count, const std::uint32_t* map,
                       unsigned mask, RowSpan& changed);
    // write_columns with each run mixed over what its rows hold as blend mixes, its opacity
    // opacity[its colour & mask] the coverage (full_opacity: set); 16 colours: set.
    bool mix_columns(const ColumnRun* runs, std::size_t count, const std::uint32_t* map,
                     const std::uint8_t* opacity, unsigned mask, RowSpan& changed);
    // Each run's rows on the screen in its own colour (16 colours: the nearest palette
    // entry's index), from one of several threads as write_columns.
    bool write_rgb_columns(const RgbRun* runs, std::size_t count, RowSpan& changed);
    void mark_changed(RowSpan rows)
    {
        changed_.first = std::min(changed_.first, rows.first);
        changed_.last = std::max(changed_.last, rows.last);
    }

    // Rows changed since the last call, then none.
    RowSpan take_changed()
    {
        const RowSpan taken = changed_;
        changed_ = {height_, -1};
        return taken;
    }

private:
    int width_ = 0;
    int height_ = 0;
    bool true_colour_ = false;          // which of the two below holds the pixels
    std::vector<std::uint8_t> pixels_;  // 16 colours: width_ * height_ colour indices 0..15
    std::vector<std::uint32_t> rgb_;    // true colour: width_ * height_ 0xRRGGBB
    RowSpan changed_{0, -1};            // rows set since the last take_changed
};
