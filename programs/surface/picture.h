// One picture of the kept surface as the options say: view, scale or fit, colours, axes.
#pragma once

#include "programs/surface/options.h"
#include "render/kept_surface.h"

// Sets the view and scale from `o` and draws the surface, and the axes when asked for, onto
// the open screen. The first picture and every redraw go through here, so that a command
// line with the same options draws the same pixels.
void draw_picture(const Options& o, KeptSurface& surface);
