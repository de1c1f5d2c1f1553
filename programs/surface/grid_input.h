// surface --data: reading the grid of heights, and the defaults the grid brings.
#pragma once

#include <optional>
#include <string>

#include "programs/surface/data_grid.h"
#include "programs/surface/options.h"
#include "render/kept_surface.h"

// Reads the grid `o.data` names: a greyscale PNG (told by its first bytes) mapped onto
// `o.z_range` (default 0:1), a terrain raster (raster_input.h), else text: a grid, or x y z
// columns as `o.data_format` says or their shape tells (three columns, an x or a y repeated,
// rows on a regular grid each on its own point, at least half of its points given). nullopt
// and `error` set, one line without the program's name, when it cannot be read, is no grid,
// or looks like some other kind of file (a JPEG picture, binary data); `short_of_memory`
// set too when it did not fit in memory.
std::optional<DataGrid> read_grid(const Options& o, std::string& error, bool& short_of_memory);

constexpr int default_grid_curves = 300;  // a grid's steps between curves at most, unless -n

// What the command line left out, as the grid suggests: the data's own ranges (a raster's
// always, -x and -y having chosen its window), else 0:columns-1 and 0:rows-1 (a grid step a
// unit), a curve on every grid line of the family `drawn` up to default_grid_curves steps
// between them, a step along the curves of one grid step when joined (with points the
// smaller of a tenth of a grid step and a thousandth of the range they run along), but no
// more than 4000 steps; the heights are fitted later, as an expression's are.
void apply_grid_defaults(const DataGrid& data, Family drawn, Options& o);
