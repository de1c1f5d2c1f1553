// The framebuffer: sized and cleared when a screen opens.
#include "framebuffer.h"

#include <algorithm>

void Framebuffer::open(int width, int height)
{
    width_ = width;
    height_ = height;
    pixels_.resize(std::size_t(width) * std::size_t(height));
    clear();
}

void Framebuffer::clear(std::uint8_t colour)
{
    std::fill(pixels_.begin(), pixels_.end(), colour);
    changed_ = {0, height_ - 1};
}
