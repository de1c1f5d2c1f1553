// The vector image screen: the finished picture written as an SVG document.
#pragma once

#include "gfx/screens/screen.h"

// Finds out at once whether request.path can be written, leaving nothing behind; the path
// "-" is the standard output. While it is open, the drawing operations' shapes are recorded.
std::unique_ptr<Screen> open_svg_screen(const ScreenRequest& request, std::string& why);
