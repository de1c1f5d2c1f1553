// Reading --data's grid from a text file, a pipe or a PNG tile; the grid's defaults.
#include "grid_input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "data/grid_columns.h"
#include "data/grid_text.h"
#include "data/raster.h"
#include "gfx/png_grid.h"
#include "programs/surface/raster_input.h"

namespace {

constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";
constexpr Range default_z_range{0.0f, 1.0f};  // a PNG tile's darkest and brightest grey
constexpr double steps_per_grid_step = 10.0;  // points along a curve between two grid lines
constexpr double steps_per_range = 1000.0;    // points along a curve at least, as expressions
constexpr double default_point_budget = 1e8;  // points of the family drawn, at most, by default
// Points along a curve at most: more than the widest picture (3840 pixels) shows, and a large
// grid's curves (an SRTM tile's 3600 grid steps) kept in a few hundred megabytes.
constexpr double most_steps_along = 4000.0;
constexpr std::size_t sniffed_bytes = 512;  // the start of a file that tells what it is
constexpr double least_filled = 0.5;        // of their grid's points x y z rows give, at least

using namespace std::string_view_literals;  // "...\0..."sv: signatures with NUL bytes

// What a file that is neither text nor a PNG looks like, by its first bytes.
struct Kind {
    std::string_view start;  // its signature
    const char* name;        // what the user is told it is
};
constexpr Kind binary_kinds[] = {
    {"\xFF\xD8\xFF"sv, "a JPEG picture"},
    {"GIF8"sv, "a GIF picture"},
    {"II*\0"sv, "a TIFF picture"},
    {"MM\0*"sv, "a TIFF picture"},
    {"%PDF"sv, "a PDF document"},
    {"PK\x03\x04"sv, "a ZIP archive (NumPy's .npz is one)"},
    {"\x93NUMPY"sv, "a NumPy array (.npy)"},
    {"\x1F\x8B"sv, "gzip-compressed data"},
    {"CDF\x01"sv, "a NetCDF file"},
    {"CDF\x02"sv, "a NetCDF file"},
    {"\x89HDF"sv, "an HDF5 file"},
};

// What the first bytes of a file that is no PNG say it is, when it is no text: a known
// signature, else "binary data" for a byte below a space other than tab, LF, CR and FF
// (bytes above, as in UTF-8, are text); nullptr: text.
const char* binary_kind(std::string_view bytes)
{
    for (const Kind& k : binary_kinds)
        if (bytes.starts_with(k.start)) return k.name;
    const bool control = std::any_of(bytes.begin(), bytes.end(), [](char c) {
        return static_cast<unsigned char>(c) < ' ' && c != '\t' && c != '\n' && c != '\r' &&
               c != '\f';
    });
    return control ? "binary data" : nullptr;
}

// The smallest step that moves a float coordinate at both ends of r: the spacing of floats
// at the end farther from 0.
double moving_step(const Range& r)
{
    const float end = std::max(std::fabs(r.min), std::fabs(r.max));
    return double(std::nextafter(end, std::numeric_limits<float>::infinity())) - end;
}

// Up to `wanted` bytes from the start of `fd`, fewer only at its end; nullopt on a read error.
std::optional<std::string> first_bytes(int fd, std::size_t wanted)
{
    std::string bytes(wanted, '\0');
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = read(fd, bytes.data() + got, wanted - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

std::optional<data::Grid> read_png_tile(int fd, const std::string& name, const Options& o,
                                        std::string& error)
{
    // Standard input's stream has read nothing yet: the signature went by read(2).
    std::FILE* file = fd == STDIN_FILENO ? stdin : fdopen(fd, "rb");
    if (!file) {
        error = name + ": " + std::strerror(errno);
        close(fd);
        return std::nullopt;
    }
    PngGrid tile;
    const std::string why =
        read_png_grid(file, int(png_signature.size()), data::max_grid_values, tile);
    if (file != stdin) std::fclose(file);
    if (!why.empty()) {
        error = name + ": " + why;
        return std::nullopt;
    }
    if (tile.width < 2 || tile.height < 2) {
        error = name + ": " + std::to_string(tile.width) + " x " + std::to_string(tile.height) +
                " pixels; a grid needs at least 2 rows and 2 columns";
        return std::nullopt;
    }
    const Range z = o.z_range.value_or(default_z_range);
    return data::grid_from_levels(tile.height, tile.width, tile.levels, tile.max_level, z.min,
                                  z.max);
}

// x y z rows as the grid they make, when `o.data_format` or their shape says they are
// columns; nullopt and `error` set when columns were asked for and they make none.
std::optional<DataGrid> text_data(data::Grid text, const std::string& name, const Options& o,
                                  std::string& error)
{
    DataGrid d;
    if (o.data_format == DataFormat::grid ||
        (o.data_format == DataFormat::automatic && text.columns != 3)) {
        d.grid = std::move(text);
        return d;
    }
    if (text.columns != 3) {
        error = name + ": " + std::to_string(text.columns) + " values a row; x y z columns have 3";
        return std::nullopt;
    }
    data::ColumnsFit fit = data::place_columns(text);
    if (o.data_format == DataFormat::automatic &&
        (!fit.placed || !fit.repeated || fit.filled < least_filled)) {
        d.grid = std::move(text);
        return d;
    }
    if (!fit.placed) {
        error = name + ": " + fit.why_not;
        return std::nullopt;
    }
    data::PlacedGrid& placed = *fit.placed;
    if (o.data_format == DataFormat::automatic)
        d.note = name + ": read as x y z columns, " + std::to_string(text.rows) +
                 " points on a grid of " + std::to_string(placed.grid.columns) + " x by " +
                 std::to_string(placed.grid.rows) + " y (--data-format=grid reads a grid)";
    d.x_range = Range{placed.x_min, placed.x_max};
    d.y_range = Range{placed.y_min, placed.y_max};
    d.grid = std::move(placed.grid);
    return d;
}

// The first bytes of `fd`: enough to tell a PNG, and past that sniffed_bytes to tell what
// else it is; nullopt on a read error.
std::optional<std::string> file_start(int fd)
{
    std::optional<std::string> start = first_bytes(fd, png_signature.size());
    if (start && *start != png_signature && start->size() == png_signature.size()) {
        const std::optional<std::string> more = first_bytes(fd, sniffed_bytes - start->size());
        start = more ? std::optional(*start + *more) : std::nullopt;
    }
    return start;
}

// read_grid from the open `fd` (closed here), its first bytes `start` read.
std::optional<DataGrid> read_opened(const Options& o, int fd, const std::string& name,
                                    const std::string& start, std::string& error)
{
    const auto done = [fd] {
        if (fd != STDIN_FILENO) close(fd);
    };
    if (start == png_signature) {
        std::optional<data::Grid> tile = read_png_tile(fd, name, o, error);  // closes fd
        if (!tile) return std::nullopt;
        DataGrid d;
        d.grid = std::move(*tile);
        return d;
    }
    if (fd != STDIN_FILENO && may_be_raster(o.data, start)) {
        DataGrid d;
        const RasterOutcome read = read_raster(o, name, d, error);
        if (read != RasterOutcome::not_raster) {
            done();
            if (read == RasterOutcome::failed) return std::nullopt;
            if (!o.z_range) return d;
            error = "--z-range maps a PNG tile's grey levels; " + name + " holds heights";
            return std::nullopt;
        }
    }
    if (const char* kind = binary_kind(start)) {
        done();
        error = name + ": " + kind +
                (fd == STDIN_FILENO && may_be_raster({}, start)
                     ? ": terrain is read from a file named with --data, not from a pipe"
                     : ", not a grid of numbers or a greyscale PNG");
        return std::nullopt;
    }
    if (o.z_range) {
        done();
        error = "--z-range maps a PNG tile's grey levels; " + name + " holds numbers";
        return std::nullopt;
    }
    if (!o.band.empty()) {
        done();
        error = "--band names a terrain raster's band; " + name + " is a text grid";
        return std::nullopt;
    }
    std::optional<data::Grid> grid = data::read_text_grid(fd, name, error, start);
    done();
    if (!grid) return std::nullopt;
    return text_data(std::move(*grid), name, o, error);
}

// read_grid, but for running out of memory.
std::optional<DataGrid> read_grid_from(const Options& o, std::string& error)
{
    if (const std::string fault = data::gdal_path_fault(o.data); !fault.empty()) {
        error = o.data + ": " + fault;  // before it is opened: GDAL would fetch it
        return std::nullopt;
    }
    std::string name;
    const int fd = data::open_grid_input(o.data, name, error);
    if (fd < 0) return std::nullopt;
    const std::optional<std::string> start = file_start(fd);
    if (!start) {
        error = name + ": " + std::strerror(errno);
        if (fd != STDIN_FILENO) close(fd);
        return std::nullopt;
    }
    return read_opened(o, fd, name, *start, error);
}

}  // namespace

std::optional<DataGrid> read_grid(const Options& o, std::string& error, bool& short_of_memory)
{
    short_of_memory = false;
    try {
        return read_grid_from(o, error);
    } catch (const std::bad_alloc&) {
        short_of_memory = true;
        error = "--data=" + o.data + ": not enough memory to hold the grid";
        return std::nullopt;
    } catch (const NoMemoryForGdal& e) {  // GDAL short of it, as it loads or reads
        short_of_memory = true;
        error = e.what();
        return std::nullopt;
    }
}

void apply_grid_defaults(const DataGrid& data, Family drawn, Options& o)
{
    const data::Grid& grid = data.grid;
    if (!o.given.x_range || data.ranges_chosen)
        o.x_range = data.x_range.value_or(Range{0.0f, float(grid.columns - 1)});
    if (!o.given.y_range || data.ranges_chosen)
        o.y_range = data.y_range.value_or(Range{0.0f, float(grid.rows - 1)});
    const bool constant_x = drawn == Family::constant_x;
    // Curves of constant x sit on the columns and run along y; those of constant y the rows.
    const int curve_steps = constant_x ? grid.columns - 1 : grid.rows - 1;
    const int steps_along = constant_x ? grid.rows - 1 : grid.columns - 1;
    const Range along = constant_x ? o.y_range : o.x_range;
    const Range across = constant_x ? o.x_range : o.y_range;
    if (!o.given.curves) {
        // As many as the grid has lines up to default_grid_curves (more are more than a
        // picture shows apart: -n gives every grid line), as long as the step between them
        // moves a coordinate.
        const double most = std::floor((double(across.max) - across.min) / moving_step(across));
        o.curve_count =
            float(std::clamp(std::min({double(curve_steps), most, double(default_grid_curves)}),
                             1.0, double(max_curve_count)));
    }
    // Joined, the grid's own points make a solid line. Points: a tenth of a grid step leaves
    // gaps between the points of a small grid's curves on the screen, and far curves show
    // through them: never more than the expression's default. Never so small that it would
    // not move a coordinate, that a curve would have more than most_steps_along steps, nor
    // that the curves would have more than default_point_budget
    // points.
    if (!o.given.step) {
        const double length = double(along.max) - along.min;
        const double curves = double(o.curve_count) + 2.0;  // the loops give at most this many
        const double within_budget = length / (default_point_budget / curves - 2.0);
        const double wanted =
            joined(style_of(o))
                ? length / steps_along
                : std::min(length / steps_along / steps_per_grid_step, length / steps_per_range);
        o.sample_step =
            float(std::max({wanted, length / most_steps_along, within_budget, moving_step(along)}));
    }
}
