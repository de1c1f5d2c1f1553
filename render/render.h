// Drawing a surface once, keeping nothing of it: each curve located as it is drawn.
#pragma once

#include "render/sampling.h"

using coord_fn = double (*)(float u, float v);  // one world coordinate of the surface at (u, v)

// How a parametric surface is sampled.
struct CurveSampling {
    float curve_count = 40.0f;  // steps into which the u range is divided
    float sample_step = 0.02f;  // increment of v along a curve
};

// Draws the curves u = umax down to umin, each from v = vmin to vmax, as `sampling` says
// (render/curves.h). A point is drawn when it lies above everything drawn so far
// in its column (top_colour) or below it (bottom_colour). Each coordinate of a point is
// computed once, z, y, x in that order. Needs setup_view and an open screen.
void draw_surface(coord_fn fx, coord_fn fy, coord_fn fz, float umin, float umax, float vmin,
                  float vmax, CurveSampling sampling, int top_colour, int bottom_colour);

// z = heights(x, y) over the settings' rectangle, as KeptSurface::draw draws it (the family
// and order the view gives), in plain colours: each height sampled once, as its curve is
// drawn, and nothing kept beyond a few curves. Needs setup_view and an open screen.
void draw_heights(HeightSource heights, const SurfaceSettings& settings, int top_colour,
                  int under_colour);
