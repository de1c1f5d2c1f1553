// X errors and a lost X connection: the window screen's ways out when the display fails it.
#pragma once

#include <SDL.h>

// Before the display is opened, and again once it is (should SDL have set handlers of its
// own). From then on a lost connection to the X server ends the program at once, with one
// line naming the display and status 1: SDL is never left to tear down a dead connection.
// An error the server reports ends it the same way, unless ignored while closing.
void take_x_errors(const char* program);
void ignore_x_errors(bool yes);  // while closing: errors about our own, gone window are harmless

// Watches the X window of `window`, when it is on X: an error about it, or its destruction
// by another program (end_if_window_destroyed), ends the program at once with one line,
// "PROGRAM: the window on the X display DISPLAY was destroyed", and status 1.
// It turns SDL's SDL_SYSWMEVENT on.
void watch_x_window(SDL_Window* window);
void end_if_window_destroyed(const SDL_Event& event);  // for each SDL_SYSWMEVENT

constexpr int exit_display_lost = 1;
