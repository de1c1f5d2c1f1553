// One picture of the kept surface as the options say: view, scale or fit, colours, axes.
#pragma once

#include "programs/surface/options.h"
#include "render/kept_surface.h"

// The view from the options, with the any-side axes; the scale and centre come later.
void set_view(const Options& o);

// The sides' colours as the graphics layer draws them: palette indices, the colour map's
// levels, or a side's own index for a colour given as #rrggbb.
SurfaceColours surface_colours(const Options& o);
// How the style draws: filled, joined, the mesh, smooth lines, the light.
DrawRules draw_rules(const Options& o);
// The colours beyond the palette's that they name (the colour map's levels, #rrggbb), set in
// the graphics layer's true-colour palette.
void set_picture_colours(const Options& o);

// Sets the view and scale from `o` and draws the surface, and the axes when asked for, onto
// the open screen. The first picture and every redraw go through here, so that a command
// line with the same options draws the same pixels.
void draw_picture(const Options& o, KeptSurface& surface);
