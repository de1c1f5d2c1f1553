// Lines of text shown in a box over the picture's top left, without being part of the picture.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framebuffer.h"

// The box drawn once, as colour indices, for the screens to lay over the rows it covers.
struct Overlay {
    std::vector<std::string> lines;    // the text, for a screen that writes text of its own
    int left = 0, top = 0;             // the box's top-left pixel in the picture
    int width = 0, height = 0;         // pixels; 0: no box
    std::vector<std::uint8_t> pixels;  // width * height colour indices, row after row

    bool empty() const { return width == 0 || height == 0; }
    RowSpan rows() const { return empty() ? RowSpan{0, -1} : RowSpan{top, top + height - 1}; }

    // Row y of a picture `picture_width` pixels wide with the box over it: `out` gets `in`,
    // with the box's pixels in place of the picture's under it.
    void compose_row(int y, const std::uint8_t* in, std::uint8_t* out, int picture_width) const
    {
        std::memcpy(out, in, std::size_t(picture_width));
        if (y < top || y >= top + height || left >= picture_width) return;
        const int shown = std::min(width, picture_width - left);
        std::memcpy(out + left, &pixels[std::size_t(y - top) * std::size_t(width)],
                    std::size_t(shown));
    }
    // The same in true colour, the box's pixels in the default palette's colours.
    void compose_row(int y, const std::uint32_t* in, std::uint32_t* out, int picture_width) const
    {
        std::memcpy(out, in, std::size_t(picture_width) * sizeof *out);
        if (y < top || y >= top + height || left >= picture_width) return;
        const int shown = std::min(width, picture_width - left);
        const std::uint8_t* box = &pixels[std::size_t(y - top) * std::size_t(width)];
        for (int x = 0; x < shown; ++x) out[left + x] = packed(palette[box[x] & colour_mask]);
    }
};

// The box for `lines`: black, a grey frame, white text in the 8 x 8 font; none for no lines.
// Characters outside ' '..'~' show the font's hollow box.
Overlay make_overlay(const std::vector<std::string>& lines);
