// What the renderer is given from surface's options, and whether it can draw it.
#pragma once

#include <cstdint>
#include <string>

#include "programs/surface/options.h"
#include "render/kept_surface.h"

// The middle of a range: the view looks at the rectangle's middle, and the heights are
// sampled and drawn at x - middle(x_range), y - middle(y_range), so that a rectangle far from
// the origin is drawn as the same about it.
float middle(const Range& r);
Range about_middle(const Range& r);  // r - middle(r)

// The default eye follows the rectangle's half diagonal (about its middle): 10000 for the
// default -5:5 square, in proportion below it, and default_eye_per_size times it where that
// is beyond 10000 (10000 between). A rectangle so small that a fifth of the eye would be no
// normal float, or so large that the eye would lie past 1e37, keeps 10000.
constexpr double default_eye_per_size = 1414.0;
double default_eye(const Range& x_range, const Range& y_range);
// The eye, when not given, at default_eye; the plane, when not given, a fifth of the eye,
// given or not.
void apply_eye_default(Options& o);

// The ranges about their middles, the curves, the step and the heights drawn.
SurfaceSettings surface_settings(const Options& o);
std::string range_text(const Range& r);  // "MIN:MAX", each in the fewest digits that read back

// Why the picture may not be written where -o says: it is the file --data reads, by any
// name (a link, a path of its own, standard input and output the one file); "" when it may.
// Asked before either is opened.
std::string check_output_not_data(const Options& o);

// Checks what no single option shows: the eye beyond the plane; for the family `drawn` (the
// one the starting view draws), steps that move every coordinate along and across its
// curves (so that every sampling loop ends) and at most kept_point_limit points; and a folder for
// the output file that can be written. Empty when all is well; else one line saying what is
// wrong, without the program's name. The other family is not checked: where it cannot be
// sampled, the kept surface keeps it empty and draws nothing of it.
std::string check_options(const Options& o, Family drawn);

// Checks, once the heights are known, that the whole box the surface lies in (the ranges'
// rectangle, from the lowest to the highest height times the z-scale) lies in front of the
// eye, seen along `toward_eye` (unit length): every corner nearer the origin than the eye,
// with room for rounding. Then the ray from the eye through every point meets the plane, on
// the point's side of the eye, and the point is drawn where it lies in perspective. (Points
// between the plane and the eye need nothing more: the same rays, met nearer the eye.) Empty
// when it does; else one line saying how far the eye must go: a distance beyond every
// corner (of the rectangle, or of the whole box where that would not clear the heights), so
// that it holds from every side; where the heights alone reach past, that distance for the
// box or the ways to draw them lower. Heights fitted to a z_scale past the floats'
// range (they differ by a few of the smallest floats) are refused as too close together.
std::string check_eye(const Options& o, const Vec3& toward_eye, const HeightBounds& heights);

// What the precision of the projection depends on: the view, the distances, the box the
// surface lies in and the picture's size. Built from the options here; a program that moves
// the surface before drawing it (to centre it) gives the box as drawn.
struct Geometry {
    Vec3 view;            // from the origin towards the eye, as given
    float eye, plane;     // distances from the origin, plane below eye
    double x_min, x_max;  // the box the surface lies in, world units
    double y_min, y_max;  //
    double z_min, z_max;  // heights times the z-scale
    int width, height;    // pixels
};
Geometry geometry_of(const Options& o, const HeightBounds& heights);

constexpr double most_misplaced = 0.5;  // pixels a point may land from its place, at most

// How far, in pixels, the projection in floats puts points of the box from where a projection
// in double precision puts them, at the scale that fits the box into the picture: the most
// over a lattice of points through the box. Infinite when a position is not finite.
double misplaced_pixels(const Geometry& g);

// Checks, once check_eye has passed, that floats draw the box where it lies: misplaced_pixels
// at most most_misplaced. Empty when they do; else one line saying what is wrong with the
// geometry and which --view, or --eye and --plane, would draw it (or that none would).
std::string check_precision(const Geometry& g);
