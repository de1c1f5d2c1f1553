// Lines of text shown in a box over the picture's top left, without being part of the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framebuffer.h"

class Overlay {
public:
    // The lines to show; true when they differ from before. Characters outside ' '..'~' show
    // the font's hollow box.
    bool set(const std::vector<std::string>& lines);
    bool empty() const { return lines_.empty(); }
    const std::vector<std::string>& lines() const { return lines_; }

    RowSpan rows() const;  // the pixel rows the box covers; empty when there are no lines
    // Row y of a picture `width` pixels wide with the box over it: `out` gets `in`, with the
    // box's pixels in place of the picture's under it.
    void compose_row(int y, const std::uint8_t* in, std::uint8_t* out, int width) const;

private:
    std::vector<std::string> lines_;
    int box_width_ = 0;  // pixels, padding included
};
