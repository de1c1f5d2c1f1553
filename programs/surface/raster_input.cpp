// Terrain rasters for surface --data: which files go to GDAL, and its grid laid out.
#include "raster_input.h"

#include <algorithm>
#include <array>

#include "data/raster.h"
#include "gfx/screens/module_loader.h"
#include "platform/fp_hold.h"

namespace {

using namespace std::string_view_literals;  // "...\0..."sv: signatures with NUL bytes

// Decides from a file's first bytes or its name whether it goes to GDAL, then has a loaded module
// read it and lays the result out as a DataGrid. may_be_raster looks only at the text it is
// handed; read_raster gets the module's reader through raster_reader, passes it the path, band and
// window, and turns its outcome into a RasterOutcome, an error line or a thrown NoMemoryForGdal.
// The reader and its failure text are statics, so the module is asked for once and later calls
// share the answer.
constexpr std::array raster_signatures = {"II*\0"sv, "MM\0*"sv, "CDF\x01"sv, "CDF\x02"sv,
                                          "\x89HDF"sv};
constexpr std::array raster_suffixes = {".tif"sv, ".tiff"sv, ".hgt"sv, ".asc"sv, ".nc"sv,  ".dem"sv,
                                        ".dt0"sv, ".dt1"sv,  ".dt2"sv, ".bil"sv, ".flt"sv, ".grd"sv,
                                        ".bt"sv,  ".img"sv,  ".vrt"sv, ".ers"sv};
constexpr std::string_view esri_ascii_start = "ncols";  // an ESRI ASCII grid's first word

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix)
{
    // Guards the iterator arithmetic below, which would start before the text if the suffix were
    // longer.
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - std::ptrdiff_t(suffix.size()),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

// The loaded module's reader; nullptr with `why` when GDAL or the module is missing.
data::ReadRaster raster_reader(std::string& why)
{
    // Static like the reader, since the load runs on the first call only: a later call still gets
    // the reason it failed.
    static std::string failure;
    static const data::ReadRaster reader = [] {
        const void* symbol = load_module_symbol(RASTER_MODULE, data::read_raster_symbol, failure);
        return symbol ? *static_cast<const data::ReadRaster*>(symbol) : nullptr;
    }();
    why = failure;
    return reader;
}

std::string ordinal(int n)
{
    // The tens digit is tested first because 11 to 13 take "th": 112 has tens 1 and gives "112th",
    // while 22 has tens 2 and last 2 and gives "22nd".
    const int last = n % 10, tens = n % 100 / 10;
    const char* suffix = tens == 1   ? "th"
                         : last == 1 ? "st"
                         : last == 2 ? "nd"
                         : last == 3 ? "rd"
                                     : "th";
    return std::to_string(n) + suffix;
}

}  // namespace

bool may_be_raster(const std::string& path, std::string_view start)
{
    for (const std::string_view s : raster_signatures)
        if (start.starts_with(s)) return true;
    // The size test makes substr yield all five characters, so the ending test compares equal
    // lengths: "NCOLS 40" matches, "nco" does not.
    if (start.size() >= esri_ascii_start.size() &&
        ends_with_ignoring_case(start.substr(0, esri_ascii_start.size()), esri_ascii_start))
        return true;
    return std::any_of(raster_suffixes.begin(), raster_suffixes.end(),
                       [&](std::string_view s) { return ends_with_ignoring_case(path, s); });
}

RasterOutcome read_raster(const Options& o, const std::string& name, DataGrid& grid,
                          std::string& error)
{
    std::string why;
    const data::ReadRaster reader = raster_reader(why);
    if (!reader) {
        // Want of memory is thrown rather than returned as failed, so that the caller can tell it
        // from a missing GDAL.
        if (module_failed_for_memory(why))
            throw NoMemoryForGdal(name + ": not enough memory to load GDAL");
        error = name + ": terrain files are read with GDAL, and " + why +
                " (Debian: apt install libgdal32)";
        return RasterOutcome::failed;
    }
    data::RasterRequest request;
    request.path = o.data;
    request.band = o.band;
    request.window = {o.x_range.min, o.x_range.max,   o.y_range.min,
                      o.y_range.max, o.given.x_range, o.given.y_range};
    data::Raster raster;
    data::RasterRead outcome{};
    {
        const HeldFloatTraps held;  // GDAL's own arithmetic is not ours to trap
        outcome = reader(request, raster, why);
    }
    switch (outcome) {
    case data::RasterRead::no_memory:
        throw NoMemoryForGdal(name + ": not enough memory for GDAL to read it");
    case data::RasterRead::not_raster: return RasterOutcome::not_raster;
    case data::RasterRead::refused: error = name + ": " + why; return RasterOutcome::failed;
    case data::RasterRead::read: break;
    }
    // Worked out while the raster still holds its grid, which is moved out below.
    const data::GroundRanges ground = data::ground_ranges(raster);  // drawable: the module checks
    const Range x{ground.x_min, ground.x_max};
    const Range y{ground.y_min, ground.y_max};
    grid.grid = std::move(raster.grid);
    grid.x_range = x;
    grid.y_range = y;
    grid.ranges_chosen = true;
    // A step of 1 read every cell and leaves the note alone; a step of 3 says "every 3rd row and
    // column read".
    if (raster.step > 1)
        grid.note = name + ": " + std::to_string(raster.full_columns) + " x " +
                    std::to_string(raster.full_rows) + " cells, more than " +
                    std::to_string(data::max_grid_values) + " values: every " +
                    ordinal(raster.step) + " row and column read";
    return RasterOutcome::read;
}
