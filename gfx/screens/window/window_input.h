// The window's SDL events as live input: keys by their SDL_Keycode, typed characters, the
// wheel, drags with the left button, closing and resizing.
#pragma once

#include <SDL.h>

#include <deque>

#include "gfx/input.h"

class WindowInput {
public:
    // Appends what `event` means for a live program to `out`, if anything. Mouse positions
    // are in picture pixels (the renderer's logical size makes them so).
    void take(const SDL_Event& event, std::deque<InputEvent>& out);

private:
    bool dragging_ = false;
    int last_x_ = 0, last_y_ = 0;  // where the last drag motion ended, picture pixels
};
