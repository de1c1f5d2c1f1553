// The image screen: the finished picture written to a 4-bit indexed PNG file.
#pragma once

#include "gfx/screens/screen.h"

// Finds out at once whether request.path can be written, leaving nothing behind; the path
// "-" is the standard output.
std::unique_ptr<Screen> open_png_screen(const ScreenRequest& request, std::string& why);
