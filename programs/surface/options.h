// What surface's command line asks for: one record of settings, and reading it from argv.
#pragma once

#include <optional>
#include <string>

#include "gfx/graphics.h"
#include "render/filled.h"
#include "view/view.h"

struct Range {
    float min, max;  // min < max, both finite
    bool operator==(const Range&) const = default;
};

constexpr int colour_by_height = -1;      // a top colour: bands of the palette, low to high
constexpr int max_curve_count = 1 << 24;  // the largest whole number a float holds exactly

// Which defaults the picture takes where no option gives them.
enum class Look {
    standard,  // --look=default: full colour
    classic,   // --look=classic: the first versions' pictures, pixel for pixel
};

// How the surface is drawn: --style.
enum class Style {
    points,       // each curve's points on their own
    lines,        // each curve's points joined, coloured by the side seen
    mesh,         // both families of curves joined
    filled,       // the cells between the curves filled and shaded
    filled_mesh,  // filled, both families' lines over the fill in a darker shade of it
};

// How --data's text is read: told by its shape, or as the option says.
enum class DataFormat {
    automatic,  // x y z columns when they look like them, else a grid
    grid,       // one row of the grid a line
    columns,    // x y z: one point a line
};

// Which of the options whose defaults a grid of heights sets the command line gave, and
// --z-offset, which only --z-scale=K takes.
struct Given {
    bool x_range = false, y_range = false, curves = false, step = false, z_scale = false;
    bool box = false, eye = false, plane = false, z_offset = false;
    bool operator==(const Given&) const = default;
};

struct Options {
    std::string expression;  // z in terms of x and y; empty when `data` is given
    std::string data;        // --data: a grid's file, "-" standard input; empty: none
    DataFormat data_format = DataFormat::automatic;  // --data-format
    std::string band;                 // --band: a terrain raster's band, number or name; empty: 1
    std::optional<Range> z_range;     // --z-range: heights of a PNG tile's darkest, brightest grey
    Range x_range{-5.0f, 5.0f};       // the rectangle's side along x, world units
    Range y_range{-5.0f, 5.0f};       // the rectangle's side along y, world units
    Vec3 view{3.0f, 1.0f, 0.5f};      // from the origin towards the eye, as given; never zero
    float eye_distance = 10000.0f;    // eye's distance from the origin, world units
    float plane_distance = 2000.0f;   // projection plane's distance, world units; below the eye's
    float curve_count = 100.0f;       // steps between the curves, a whole number 1..max_curve_count
    float sample_step = 0.015625f;    // step along each curve; default_sample_step when not given
    std::optional<Style> style;       // --style (--join, --mesh); none: the look's
    std::optional<Shading> light;     // --light: filled cells' shading; none: the default light
    std::optional<float> scale;       // pixels per unit on the plane; none: fit the picture
    bool z_fit = true;                // --z-scale=fit: z_scale and z_offset from the heights
    float z_scale = 1.0f;             // heights are drawn as (z - z_offset) z_scale
    float z_offset = 0.0f;            // see z_scale
    std::optional<Range> clip;        // --clip: heights outside are left out; none: all drawn
    std::optional<int> top_colour;    // top side: palette index, #rrggbb or colour_by_height;
                                      // none: the look's
    std::optional<int> under_colour;  // underside: as top_colour
    Look look = Look::standard;       // --look: the defaults of what no option gives
    std::optional<std::string> colour_map;  // --colormap (colour_map_named's); none: the look's
    std::optional<bool> antialias;          // --antialias: curves drawn smooth; none: the look's
    bool axes = false;                      // draw the labelled axes through the origin
    bool box = true;                        // the box round the data with numbered ticks
    std::string x_label = "x", y_label = "y", z_label = "z";  // the box's axis names
    std::string title;                                        // above the picture; empty: none
    int width = default_screen_width;    // picture size in pixels, min_screen_width..max
    int height = default_screen_height;  // min_screen_height..max
    std::string output;             // picture file to write, "-" standard output; empty: a screen
    bool white_background = false;  // --background=white: drawn for print, see on_white
    std::string format;             // the kind written ("png", "svg"); empty: as output's name says
    Given given;                    // options given, so that a grid's defaults fill the rest
    bool operator==(const Options&) const = default;
};

enum class Request {
    draw,     // options filled in
    help,     // print help_text()
    version,  // print version_text()
    fault,    // the command line is wrong: `message` says how
};

struct ParsedCommandLine {
    Request request = Request::draw;
    Options options;
    std::string message;  // for Request::fault: one line, no program name, no newline
};

// What the options draw with, their look giving what they leave out.
std::string colour_map_of(const Options& o);  // "viridis", "bands", ...
bool antialias_of(const Options& o);          // joined curves drawn smooth
Style style_of(const Options& o);             // filled; lines in the classic look
int top_colour_of(const Options& o);          // by height; green in the classic look
int under_colour_of(const Options& o);        // grey; white in the classic look
bool joined(Style style);                     // each curve's points joined by lines

// Reads argv with getopt_long: every option, its value checked on its own; the step
// defaults to a thousandth of the y range when not given. Either an expression or --data.
ParsedCommandLine parse_command_line(int argc, char** argv);

std::string help_text();     // the usage and every option, ending in a newline
std::string version_text();  // "surface VERSION\n"
