// Turning, raising and zooming the picture by hand, once the first one is drawn.
#pragma once

#include "programs/surface/options.h"
#include "render/kept_surface.h"

// How a view found by hand differs from the starting one.
struct HandView {
    double turn = 0.0;   // degrees the eye is turned about the z axis, to its right
    double raise = 0.0;  // degrees the eye is raised (lowered when negative)
    int zoom = 0;        // steps of 1.25 the scale is multiplied (divided when negative)
    bool axes = false;   // the box shown (the axes, when the start has them)
};

constexpr double min_elevation = -89.0;  // degrees the eye is kept within by raising and lowering
constexpr double max_elevation = 89.0;
constexpr double zoom_step = 1.25;  // scale factor of one zoom step

// The starting options with the view found by hand: the direction turned and raised (its
// length kept; `start` itself when neither turned nor raised), the elevation kept within
// min..max_elevation unless it started beyond, and the scale zoomed. `frozen_scale` is the
// scale zooming starts from when `start` fits the picture: none keeps it fitting, and is only
// right while the view is the starting one.
Options hand_options(const Options& start, const HandView& hand, std::optional<float> frozen_scale);

// Shows the picture drawn so far, then redraws it from the kept heights on every change the
// keys and the mouse ask for, until the user ends; closes the screen and prints the command
// line of the last view when it differs from the start. The exit status.
int run_live(const Options& start, KeptSurface& surface);
