// Terrain rasters (GeoTIFF, SRTM .hgt, ESRI .asc, NetCDF, ...) read by a shared object of
// their own, loaded only when such a file is read: what it is asked and what it gives back.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>

#include "grid.h"

namespace data {

// A part of the raster, in its own coordinates (those of its cells' centres).
struct RasterWindow {
    double x_min, x_max, y_min, y_max;  // either pair may be the whole extent
    bool x_given, y_given;              // false: that side's whole extent
};

struct RasterRequest {
    std::string path;                           // a file GDAL opens
    std::string band;                           // empty: the first band; else its number or name
    RasterWindow window{};                      // the cells whose centres lie in it
    std::int64_t max_values = max_grid_values;  // more cells than this: read decimated
};

struct Raster {
    Grid grid;  // row 0 the northmost; no-data cells missing
    // The centres of the first and last cells read, in the raster's units: x west to east,
    // y south to north.
    double x_min = 0.0, x_max = 0.0, y_min = 0.0, y_max = 0.0;
    bool georeferenced = false;           // false: x and y count cells, as for a text grid
    bool degrees = false;                 // longitude and latitude, else the units `units` names
    std::string units;                    // of x and y: "degrees", "metre", ...; empty: cells
    std::string driver;                   // GDAL's name of the format read
    std::string band;                     // the band read, as GDAL names it
    int step = 1;                         // every step-th row and column were read
    int full_rows = 0, full_columns = 0;  // of the window before decimation
};

// The ranges a raster is drawn over, in floats: its cells' centres, x in degrees of
// longitude times the cosine of the middle latitude (a degree of longitude is shorter than
// one of latitude by it), so that the ground keeps its shape.
struct GroundRanges {
    float x_min, x_max, y_min, y_max;
    bool drawable() const { return x_min < x_max && y_min < y_max; }  // false: cells too small
};

inline GroundRanges ground_ranges(const Raster& r)
{
    constexpr double degrees_per_radian = 180.0 / std::numbers::pi;
    const double shrink = r.degrees ? std::cos((r.y_min + r.y_max) / 2 / degrees_per_radian) : 1.0;
    return {float(r.x_min * shrink), float(r.x_max * shrink), float(r.y_min), float(r.y_max)};
}

enum class RasterRead {
    read,        // `raster` filled
    not_raster,  // no format of the list reads it; try something else
    refused,     // a raster, but it cannot be drawn: `why` says so
    no_memory,   // memory ran out while GDAL read it; `why` untouched
};

// Why `path` is no file for GDAL to read: one of its own file systems (/vsicurl/,
// /vsizip/, ...), through which it would reach the network or files not named; empty when
// it is a plain path.
inline std::string gdal_path_fault(const std::string& path)
{
    return path.starts_with("/vsi") ? "a path of GDAL's own file systems (/vsi...): terrain is "
                                      "read from local files only"
                                    : std::string();
}

// The function the shared object gives under `read_raster_symbol`. `why` one line, without
// the file's name.
using ReadRaster = RasterRead (*)(const RasterRequest& request, Raster& raster, std::string& why);
constexpr char read_raster_symbol[] = "egg_read_raster";

}  // namespace data
