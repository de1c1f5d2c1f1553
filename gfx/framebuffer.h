// The screen's pixels as colour indices, and the default 16-colour palette they name.
#pragma once

#include <cstdint>

constexpr int screen_width = 640;   // pixels
constexpr int screen_height = 480;  // pixels
constexpr int palette_size = 16;    // colours

struct Rgb {
    std::uint8_t r, g, b;
};

extern const Rgb palette[palette_size];  // 0 black, 2 green, 6 brown, 15 white, ...

struct Framebuffer {
    std::uint8_t pixel[screen_height][screen_width];  // colour index 0..15; row 0 is the top
    int dirty_top;     // first row changed since a screen last showed it; screen_height: none
    int dirty_bottom;  // last row changed since then; -1: none
};

extern Framebuffer framebuffer;  // the one screen every operation draws into

void clear_framebuffer();                // all colour 0, every row dirty
void mark_dirty(int row);                // row lies on the screen
void take_dirty(int& top, int& bottom);  // rows changed since the last call; top > bottom: none
