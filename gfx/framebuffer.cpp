// The framebuffer and the default palette.
#include "framebuffer.h"

#include <cstring>

// Four colours a row, in the order of their numbers.
// clang-format off
const Rgb palette[palette_size] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};
// clang-format on

Framebuffer framebuffer;

void clear_framebuffer()
{
    std::memset(framebuffer.pixel, 0, sizeof framebuffer.pixel);
    framebuffer.dirty_top = 0;
    framebuffer.dirty_bottom = screen_height - 1;
}

void mark_dirty(int row)
{
    if (row < framebuffer.dirty_top) framebuffer.dirty_top = row;
    if (row > framebuffer.dirty_bottom) framebuffer.dirty_bottom = row;
}

void take_dirty(int& top, int& bottom)
{
    top = framebuffer.dirty_top;
    bottom = framebuffer.dirty_bottom;
    framebuffer.dirty_top = screen_height;
    framebuffer.dirty_bottom = -1;
}
