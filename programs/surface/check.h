// What the renderer is given from surface's options, and whether it can draw it.
#pragma once

#include <cstdint>
#include <string>

#include "programs/surface/options.h"
#include "render/kept_surface.h"

constexpr std::int64_t max_points = 1'000'000'000;  // sampled points of one family, at most

SurfaceSettings surface_settings(const Options& o);
std::string range_text(const Range& r);  // "MIN:MAX", each in the fewest digits that read back

// Checks what no single option shows: the eye beyond the plane; for the family `drawn` (the
// one the starting view draws), steps that move every coordinate along and across its
// curves (so that every sampling loop ends) and at most max_points points; and a folder for
// the output file that can be written. Empty when all is well; else one line saying what is
// wrong, without the program's name. The other family is not checked: where it cannot be
// sampled, the kept surface keeps it empty and draws nothing of it.
std::string check_options(const Options& o, Family drawn);
