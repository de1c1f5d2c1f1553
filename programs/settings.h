// What sets one program's picture apart: its view, sampling, scale, colours and surface.
#pragma once

#include "render/render.h"
#include "view/view.h"

struct ProgramSettings {
    Vec3 view_dir;        // from the origin towards the eye
    float sample_step;    // increment of v along a curve
    float curve_count;    // steps into which the u range is divided
    float scale;          // pixels per world unit
    float umin, umax;     // u range: curves from umax down to umin
    float vmin, vmax;     // v range along each curve
    int top_colour;       // the top side's colour index
    int bottom_colour;    // the underside's colour index
    coord_fn fx, fy, fz;  // the surface: world x, y and z at (u, v)
};

extern const ProgramSettings eggcrate_settings;  // z = 3 sin x sin y / (sin x sin y + 2)
extern const ProgramSettings ripple_settings;    // z = 8 sin(x y^2 - x^2 y) / (x^2 + 1 + y^2)

double surface_x(float u, float v);  // u: both programs draw over the (u, v) plane
double surface_y(float u, float v);  // v
