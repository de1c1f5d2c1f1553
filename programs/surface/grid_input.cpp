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

#include "data/grid_text.h"
#include "gfx/png_grid.h"

namespace {

constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";
constexpr Range default_z_range{0.0f, 1.0f};  // a PNG tile's darkest and brightest grey
constexpr double steps_per_grid_step = 10.0;  // points along a curve between two grid lines
constexpr double steps_per_range = 1000.0;    // points along a curve at least, as expressions
constexpr double default_point_budget = 1e8;  // points of the family drawn, at most, by default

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

// read_grid, but for running out of memory.
std::optional<data::Grid> read_grid_from(const Options& o, std::string& error)
{
    std::string name;
    const int fd = data::open_grid_input(o.data, name, error);
    if (fd < 0) return std::nullopt;
    std::optional<data::Grid> grid;
    const std::optional<std::string> start = first_bytes(fd, png_signature.size());
    if (!start) {
        error = name + ": " + std::strerror(errno);
    } else if (*start == png_signature) {
        return read_png_tile(fd, name, o, error);  // closes fd
    } else if (o.z_range) {
        error = "--z-range maps a PNG tile's grey levels; " + name + " holds numbers";
    } else {
        grid = data::read_text_grid(fd, name, error, *start);
    }
    if (fd != STDIN_FILENO) close(fd);
    return grid;
}

}  // namespace

std::optional<data::Grid> read_grid(const Options& o, std::string& error)
{
    try {
        return read_grid_from(o, error);
    } catch (const std::bad_alloc&) {
        error = "--data=" + o.data + ": not enough memory to hold the grid";
        return std::nullopt;
    }
}

void apply_grid_defaults(const data::Grid& grid, Family drawn, Options& o)
{
    if (!o.given.x_range) o.x_range = {0.0f, float(grid.columns - 1)};
    if (!o.given.y_range) o.y_range = {0.0f, float(grid.rows - 1)};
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
    // not move a coordinate, nor that the curves would have more than default_point_budget
    // points.
    if (!o.given.step) {
        const double length = double(along.max) - along.min;
        const double curves = double(o.curve_count) + 2.0;  // the loops give at most this many
        const double within_budget = length / (default_point_budget / curves - 2.0);
        const double wanted = o.joined ? length / steps_along
                                       : std::min(length / steps_along / steps_per_grid_step,
                                                  length / steps_per_range);
        o.sample_step = float(std::max({wanted, within_budget, moving_step(along)}));
    }
}
