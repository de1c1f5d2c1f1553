// The screen's pixels as colour indices, and the default 16-colour palette they name.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics.h"  // the screen's sizes and palette_size

constexpr int colour_mask = palette_size - 1;

struct Rgb {
    std::uint8_t r, g, b;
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

// Rows first..last of the screen; first > last: none.
struct RowSpan {
    int first, last;
    bool empty() const { return first > last; }
};

// The pixels of one screen, and which rows changed since a screen last showed them.
class Framebuffer {
public:
    // This size (within the bounds above), all colour 0, every row changed. Allocates only
    // when the screen grows.
    void open(int width, int height);
    void clear(std::uint8_t colour = 0);  // all that colour (0..15), every row changed

    int width() const { return width_; }    // pixels; 0 until opened
    int height() const { return height_; }  // pixels; 0 until opened
    const std::uint8_t* row(int y) const { return &pixels_[std::size_t(y) * std::size_t(width_)]; }
    const std::uint8_t* pixels() const { return pixels_.data(); }  // row after row, the top first
    std::uint8_t at(int x, int y) const { return row(y)[x]; }      // (x, y) on the screen
    IndexedImage image() const { return {pixels_.data(), width_, height_, width_}; }

    // (x, y) on the screen, colour 0..15.
    void set(int x, int y, int colour)
    {
        pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = std::uint8_t(colour);
        if (y < changed_.first) changed_.first = y;
        if (y > changed_.last) changed_.last = y;
    }

    // Rows first..last (0 <= first <= last < height) of column x, colour 0..15.
    void set_column(int x, int first, int last, int colour)
    {
        std::uint8_t* at = &pixels_[std::size_t(first) * std::size_t(width_) + std::size_t(x)];
        for (int y = first; y <= last; ++y, at += width_) *at = std::uint8_t(colour);
        if (first < changed_.first) changed_.first = first;
        if (last > changed_.last) changed_.last = last;
    }

    // Each run's rows on the screen in colour map[its colour & colour_mask], in order;
    // whether any lay on the screen.
    bool set_columns(const ColumnRun* runs, std::size_t count, const int* map);
    // set_columns for runs put from several threads at once, each in columns no other
    // thread's runs reach: the rows set widen `changed`, the caller's, and not the rows
    // changed here until mark_changed(changed).
    bool write_columns(const ColumnRun* runs, std::size_t count, const int* map, RowSpan& changed);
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
    std::vector<std::uint8_t> pixels_;  // width_ * height_ colour indices 0..15
    RowSpan changed_{0, -1};            // rows set since the last take_changed
};
