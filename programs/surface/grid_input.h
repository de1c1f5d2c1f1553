// surface --data: reading the grid of heights, and the defaults the grid brings.
#pragma once

#include <optional>
#include <string>

#include "data/grid.h"
#include "programs/surface/options.h"
#include "render/kept_surface.h"

// Reads the grid `o.data` names: a greyscale PNG (told by its first bytes) mapped onto
// `o.z_range` (default 0:1), else a text grid. nullopt and `error` set, one line without the
// program's name, when it cannot be read or is no grid.
std::optional<data::Grid> read_grid(const Options& o, std::string& error);

constexpr int default_grid_curves = 300;  // a grid's steps between curves at most, unless -n

// What the command line left out, as the grid suggests: the ranges 0:columns-1 and 0:rows-1
// (a grid step a unit), a curve on every grid line of the family `drawn` up to
// default_grid_curves steps between them, a step along the curves of one grid step when
// joined (with points the smaller of a tenth of a grid step and a thousandth of the range
// they run along), and heights scaled so that the tallest difference is a third of the wider
// side.
void apply_grid_defaults(const data::Grid& grid, Family drawn, Options& o);
