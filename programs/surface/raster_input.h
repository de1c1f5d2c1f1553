// surface --data for terrain rasters: told by their first bytes or name, read through the
// GDAL module, laid out with north up and degrees of longitude shrunk to the ground's size.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "programs/surface/data_grid.h"

// Whether `path`, whose first bytes are `start`, is for GDAL to read: a TIFF, NetCDF or
// HDF5 file, an ESRI ASCII grid, or a name ending as elevation files do (.hgt, .dem, ...).
bool may_be_raster(const std::string& path, std::string_view start);

// Thrown by read_raster when GDAL cannot be loaded, or cannot read, for want of memory:
// what() the line that says so, naming the file; read_grid says it as short of memory.
struct NoMemoryForGdal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class RasterOutcome { read, not_raster, failed };

// Reads `o.data` through the GDAL module: the band `o.band` (default the first), no-data
// missing, the cells' centres as the ranges (in degrees, x as longitude times the cosine of
// the middle latitude), -x and -y choosing a window in the raster's own coordinates, read
// decimated over the value cap (said in `note`). `failed` with `error` one line, starting
// with `name`, when GDAL is missing or the raster cannot be drawn; `not_raster` when no
// elevation format of GDAL's reads the file; NoMemoryForGdal thrown when GDAL cannot be
// loaded, or cannot read, for want of memory.
RasterOutcome read_raster(const Options& o, const std::string& name, DataGrid& grid,
                          std::string& error);
