// The floating-horizon renderer: a surface as curves of constant u, hidden points removed.
#pragma once

#include "gfx/graphics.h"

using coord_fn = double (*)(float u, float v);  // one world coordinate of the surface at (u, v)

constexpr int max_columns = max_screen_width;  // horizon entries: one a column of the widest screen

// Draws the curves u = umax down to umin, each from v = vmin to vmax, with the view's
// curve_count and sample_step. A point is drawn when it lies above everything drawn so far
// in its column (top_colour) or below it (bottom_colour). Needs setup_view and an open screen.
void draw_surface(coord_fn fx, coord_fn fy, coord_fn fz, float umin, float umax, float vmin,
                  float vmax, int top_colour, int bottom_colour);
