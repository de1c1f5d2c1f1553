// The vector image screens: the finished picture written as an SVG or a PDF document.
#pragma once

#include "gfx/screens/screen.h"

// Find out at once whether request.path can be written, leaving nothing behind, and, for
// the PDF, whether cairo can be loaded; the path "-" is the standard output. While one is
// open, the drawing operations' shapes are recorded.
std::unique_ptr<Screen> open_svg_screen(const ScreenRequest& request, std::string& why);
std::unique_ptr<Screen> open_pdf_screen(const ScreenRequest& request, std::string& why);
