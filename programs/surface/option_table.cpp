// The rows of surface's options: names, help, manual, readers and printers, each said once.
#include "programs/surface/option_table.h"

#include <algorithm>
#include <array>

#include "programs/surface/check.h"
#include "programs/surface/colours.h"
#include "programs/surface/option_values.h"
#include "programs/surface/writers.h"
#include "render/colour_maps.h"

namespace {

// For a y range of -5:5 this gives 10 / 1000 = 0.01. It is a double so that the division in
// default_sample_step stays in double until the result is narrowed once.
constexpr double default_steps_per_range = 1000.0;  // points' default step: y range / this

// The options as they stand before anything is read. The table's tests for "still at its default"
// compare against this object, so a changed default in Options reaches them without a change here;
// the help and manual texts name the same defaults in words and have to be changed by hand.
const Options defaults;

// Readers: "" when the value is good, else why not.

std::string read_real(std::string_view text, float& to)
{
    // The target is written only once the text has proved good, so a refused value leaves the
    // earlier one in place. The reason returned has no subject ("is not ..."), so that it can
    // follow the name of the value it is about; a new reader should phrase its reasons the same
    // way.
    const auto value = real_from_text(text);
    if (!value) return "is not a finite number";
    to = *value;
    return {};
}

// Reads like read_real, with zero and negative numbers refused too, under one message for both
// failures. The eye, the plane and the step are read through it.
std::string read_positive(std::string_view text, float& to)
{
    const auto value = real_from_text(text);
    // The comparison is negated rather than written as <= 0, so that a value which compares false
    // with everything would be refused as well. The test for an empty optional has to come first,
    // because the second half dereferences it.
    if (!value || !(*value > 0.0f)) return "is not a positive number";
    to = *value;
    return {};
}

// Shared by the two sides of the rectangle, the clip and the PNG heights, so all four take the
// same form and give the same reasons. The range is replaced whole or not at all: a good MIN
// beside a bad MAX changes nothing.
std::string read_range(std::string_view text, Range& to)
{
    const auto parts = split<2>(text, ':');
    // When the text does not split in two, both ends stay empty and fall into the same refusal as
    // an end that is not a number, so one message serves both cases.
    const auto min = parts ? real_from_text((*parts)[0]) : std::nullopt;
    const auto max = parts ? real_from_text((*parts)[1]) : std::nullopt;
    if (!min || !max) return "is not MIN:MAX of two finite numbers";
    // Strictly below: 2:2 is refused as well as 3:2. Code that divides by the width of a range
    // read here does not meet a width of zero from equal ends.
    if (!(*min < *max)) return "is not MIN:MAX with MIN below MAX";
    to = {*min, *max};
    return {};
}

std::string read_view(std::string_view text, Options& o)
{
    const auto parts = split<3>(text, ',');
    std::optional<float> c[3];
    // The loop does not run at all when the text failed to split, which leaves the three optionals
    // empty for the test below. A single part that is no number leaves its own optional empty and
    // is caught by the same test.
    for (std::size_t i = 0; parts && i < 3; ++i) c[i] = real_from_text((*parts)[i]);
    if (!c[0] || !c[1] || !c[2]) return "is not X,Y,Z of three finite numbers";
    const Vec3 dir{*c[0], *c[1], *c[2]};
    // Tested before the length, so that a zero vector gets a reason of its own. The comparison is
    // exact and takes -0 as zero; 0,0,0.001 is not zero and goes on to the next test.
    if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f)
        return "is no direction: the viewing vector is zero";
    // Finite components are not enough: 3e38,3e38,0 has two that fit a float, but its length is
    // about 4.2e38, above the largest float of about 3.4e38.
    if (!view_dir_usable(dir)) return "is too long a vector: its length is not a float";
    o.view = dir;
    return {};
}

// The count is read as a whole number, so 2.5 is refused rather than rounded, although the field
// it goes to is a float.
std::string read_curves(std::string_view text, Options& o)
{
    const auto value = whole_from_text(text);
    if (!value || *value < 1 || *value > max_curve_count)
        return "is not a whole number from 1 to " + std::to_string(max_curve_count);
    // The bound is checked before this conversion. The manual gives it as 16777216, which is 2 to
    // the 24th: up to there a float holds each whole number exactly, so the count kept is the
    // count typed. Raising the limit would let neighbouring counts fall together.
    o.curve_count = float(*value);
    // Set after the checks, so a refused count does not pass as given. The flag records that the
    // option was used even when the number typed equals the default, which a comparison with the
    // default could not show.
    o.given.curves = true;
    return {};
}

// An empty optional stands for "fit", so the scale has no separate flag. Resetting it matters when
// the option is repeated: --scale=2 followed by --scale=fit ends up fitted again, as if neither
// had been given.
std::string read_scale(std::string_view text, Options& o)
{
    if (text == "fit") {
        o.scale.reset();
        return {};
    }
    const auto value = real_from_text(text);
    // read_positive is not used here because its reason would leave out the other accepted word,
    // 'fit'.
    if (!value || !(*value > 0.0f)) return "is neither a positive number nor 'fit'";
    o.scale = *value;
    return {};
}

// A side's colour: a colour, or height.
std::string read_side(std::string_view text, std::optional<int>& to)
{
    // The word is tried before the colours, and its marker colour_by_height is stored in the same
    // int as a colour. Code that takes a colour out of the option has to test for the marker
    // before using the number as a colour. An empty optional is a third state: the side was not
    // given.
    if (names_height(text)) {
        to = colour_by_height;
        return {};
    }
    const auto index = colour_from_text(text);
    if (!index) return "is not a colour: 0-15, one of " + colour_names() + ", #rrggbb or height";
    to = *index;
    return {};
}

// WIDTHxHEIGHT with both numbers whole: 640x480 gives 640 and 480. A missing part, a part that is
// no number and a size out of bounds share one message, which spells out the limits.
std::string read_size(std::string_view text, Options& o)
{
    const auto parts = split<2>(text, 'x');
    const auto w = parts ? whole_from_text((*parts)[0]) : std::nullopt;
    const auto h = parts ? whole_from_text((*parts)[1]) : std::nullopt;
    // The emptiness tests stand first because the comparisons after them dereference both
    // optionals. Checking the bounds on the numbers as read, before they are narrowed to int
    // below, keeps a huge number from being cut down to one that looks acceptable. The message is
    // built from the same constants, but the option's help and manual texts write the limits out,
    // so changing a limit means changing those too.
    if (!w || !h || *w < min_screen_width || *w > max_screen_width || *h < min_screen_height ||
        *h > max_screen_height)
        return "is not WIDTHxHEIGHT from " + std::to_string(min_screen_width) + "x" +
               std::to_string(min_screen_height) + " to " + std::to_string(max_screen_width) + "x" +
               std::to_string(max_screen_height);
    o.width = int(*w);
    o.height = int(*h);
    return {};
}

// Any name: --format, before or after it, may say the kind (checked once all are read).
std::string read_output(std::string_view text, Options& o)
{
    // Emptiness is the one thing refused here; "-" goes through like any name. Asking for more at
    // this point would make the result depend on the order of the options.
    if (text.empty()) return "is no file name";
    o.output = text;
    return {};
}

// Looks the map up at once, so a wrong name is reported while the option is being read, and the
// reason lists the names from the same source as the lookup.
std::string read_colour_map(std::string_view text, Options& o)
{
    const ColourMap* map = colour_map_named(text);
    if (!map) return "is not one of " + colour_map_names();
    // The map's own name is kept rather than the text typed, so what is printed back is the
    // spelling of the map list.
    o.colour_map = std::string(map->name);
    return {};
}

// Only the look itself is recorded. It does not write the style, the colours or the anti-aliasing:
// those stay empty until given, which is how an option given wins over the look whether it comes
// before or after.
std::string read_look(std::string_view text, Options& o)
{
    if (text != "default" && text != "classic") return "is neither default nor classic";
    o.look = text == "classic" ? Look::classic : Look::standard;
    return {};
}

// Choosing black stores the same value as giving nothing, so --background=black is not printed
// back, and it undoes an earlier --background=white.
std::string read_background(std::string_view text, Options& o)
{
    if (text != "white" && text != "black") return "is neither white nor black";
    o.white_background = text == "white";
    return {};
}

// The kinds come from the writers, both for the test and for the reason, so a new writer is
// accepted here without a change; the value and manual text in the table still name the kinds by
// hand. An empty format means the option was not given.
std::string read_format(std::string_view text, Options& o)
{
    if (!writer_of_kind(text)) return "is not one of " + writer_kinds();
    o.format = text;
    return {};
}

// An empty name has to be refused because o.data being empty is how the table tells that no file
// was given; accepted, it would be the same as leaving the option out.
std::string read_data(std::string_view text, Options& o)
{
    if (text.empty()) return "is no file name (- is standard input)";
    o.data = text;
    return {};
}

// Reads into a local range first, because o.z_range is an optional: it must become set only when
// the text was good. A refused range after a good one leaves the good one.
std::string read_z_range(std::string_view text, Options& o)
{
    Range r{};
    std::string why = read_range(text, r);
    if (why.empty()) o.z_range = r;
    return why;
}

// Writes the same field as --style and --mesh, so the last of the three given decides. The
// option's own printer is null in the table: the style it set is printed back under --style.
std::string read_join(std::string_view text, Options& o)
{
    if (text != "lines" && text != "points") return "is neither lines nor points";
    o.style = text == "lines" ? Style::lines : Style::points;
    return {};
}

// One list serves both directions, reading and printing, so the two cannot disagree on a name. A
// new style needs a line here, and also its name in read_style's reason and in the value text of
// the --style row, which are written out.
constexpr std::pair<Style, const char*> style_names[] = {{Style::points, "points"},
                                                         {Style::lines, "lines"},
                                                         {Style::mesh, "mesh"},
                                                         {Style::filled, "filled"},
                                                         {Style::filled_mesh, "filled+mesh"}};

// A style missing from the list gives an empty name instead of a failure.
const char* style_name(Style style)
{
    for (const auto& [s, name] : style_names)
        if (s == style) return name;
    return "";
}

// Whole texts are compared, so the order of the list does not matter: "filled+mesh" does not stop
// at "filled". The style is left as it was when no name matches.
std::string read_style(std::string_view text, Options& o)
{
    for (const auto& [s, name] : style_names)
        if (text == name) {
            o.style = s;
            return {};
        }
    return "is not one of points, lines, mesh, filled or filled+mesh";
}

// Three states come out of this option: an empty optional when it was not given, a Shading
// switched off for "off", and a Shading switched on with its direction. "off" must therefore store
// a value rather than reset the optional, which would bring the default light back.
std::string read_light(std::string_view text, Options& o)
{
    if (text == "off") {
        o.light = Shading{false};
        return {};
    }
    const auto parts = split<3>(text, ',');
    std::optional<float> c[3];
    for (std::size_t i = 0; parts && i < 3; ++i) c[i] = real_from_text((*parts)[i]);
    if (!c[0] || !c[1] || !c[2]) return "is neither off nor X,Y,Z of three finite numbers";
    // A zero vector points nowhere, so it cannot serve as the way to switch the light off; "off"
    // is the word for that. As in read_view, the comparison is exact.
    if (*c[0] == 0.0f && *c[1] == 0.0f && *c[2] == 0.0f) return "is no direction: it is zero";
    o.light = Shading{true, {*c[0], *c[1], *c[2]}};
    return {};
}

// The reverse of read_light: what it returns is in the form that reader takes. With the light off
// the direction is not looked at, since "off" set none.
std::string printed_light(const Shading& light)
{
    if (!light.on) return "off";
    return printed_number(light.light.x) + "," + printed_number(light.light.y) + "," +
           printed_number(light.light.z);
}

// No word brings back DataFormat::automatic: once the option has been given, the shape of the text
// no longer decides, and a later --data-format can only choose the other kind.
std::string read_data_format(std::string_view text, Options& o)
{
    if (text == "grid") o.data_format = DataFormat::grid;
    else if (text == "columns") o.data_format = DataFormat::columns;
    else return "is neither grid nor columns";
    return {};
}

// Whether the text is a number or a name is not decided here; it is kept as typed. It may not be
// empty, because an empty band stands for the first one.
std::string read_band(std::string_view text, Options& o)
{
    if (text.empty()) return "names no band (a number from 1, or a band's name)";
    o.band = text;
    return {};
}

// Whether the eye is left out of the redraw line: 10000, and 10000 its default for the
// rectangle too, so that it reads back as it is whether or not the default is applied (any
// other eye is printed, and the plane with it, both read back as given).
bool eye_is_default(const Options& o)
{
    // Both halves are needed. By the manual, the default is 10000 for the -5:5 square and shrinks
    // with the half diagonal: for 0:1 by 0:1 it is a tenth of that, 1000. An eye of 10000 over
    // that small square equals defaults.eye_distance but is not its default, so it has to be
    // printed. The comparisons are exact.
    return o.eye_distance == defaults.eye_distance &&
           default_eye(o.x_range, o.y_range) == defaults.eye_distance;
}

// A request that reads nothing: help, version.
std::string read_nothing(std::string_view, Options&)
{
    // These options act through the Request in their row rather than through Options, so there is
    // nothing to store and nothing to refuse.
    return {};
}

const OptionRow rows[] = {
    {"x-range", 'x', "MIN:MAX", "the rectangle's side along x (default -5:5)", nullptr,
     Request::draw,
     [](std::string_view t, Options& o) {
         // Records that the option was used, even with -5:5, which the comparison with the
         // defaults below cannot tell from leaving it out. It is set before the text is checked,
         // so it is true after a refused range as well, while the range itself keeps its old
         // value.
         o.given.x_range = true;
         return read_range(t, o.x_range);
     },
     [](const Options& o) { return o.x_range == defaults.x_range; },
     [](const Options& o) { return printed_range(o.x_range); }, true},
    {"y-range", 'y', "MIN:MAX", "the rectangle's side along y (default -5:5)",
     "The rectangle's sides, MIN < MAX (default \\-5:5 each).", Request::draw,
     [](std::string_view t, Options& o) {
         o.given.y_range = true;
         return read_range(t, o.y_range);
     },
     [](const Options& o) { return o.y_range == defaults.y_range; },
     [](const Options& o) { return printed_range(o.y_range); }, true},
    {"view", 0, "X,Y,Z", "direction from the origin towards the eye (3,1,0.5)",
     "The direction from the origin towards the eye (default 3,1,0.5); any\n"
     "direction but zero, straight above (0,0,1) and below included.",
     Request::draw, read_view, [](const Options&) { return false; },  // always printed
     [](const Options& o) {
         // Joined by commas in the order read_view splits them, so the printed direction can be
         // read back.
         return printed_number(o.view.x) + "," + printed_number(o.view.y) + "," +
                printed_number(o.view.z);
     },
     false},
    {"eye", 0, "D",
     "the eye's distance from the rectangle's middle (10000 for -5:5, in proportion to the "
     "half diagonal below it, 1414 times it where that is more)",
     "The eye's distance from the middle of the rectangle, which the view looks at\n"
     "(default 10000 for the \\-5:5 square, in proportion to the rectangle's half\n"
     "diagonal for a smaller one, and 1414 times the half diagonal where that is more;\n"
     "the plane, unless given, a fifth of the eye's, given or not): a rectangle far\n"
     "from the origin is drawn\n"
     "as the same rectangle about it.\n"
     "The whole surface must lie in front of the eye: every corner of the box it\n"
     "fills (the rectangle, from the lowest to the highest height as drawn) nearer\n"
     "the middle than the eye, seen along the viewing direction.\n"
     "That is checked once the heights are known, before the screen opens; a\n"
     "surface whose heights reach past the eye is refused with the ways to draw\n"
     "them lower or fewer\n"
     ".RB ( \\-\\-z\\-scale ,\n"
     ".BR \\-\\-clip ),\n"
     "one whose rectangle alone does with a distance for\n"
     ".B \\-\\-eye\n"
     "that lies beyond every corner, from whatever side it is seen.",
     Request::draw,
     [](std::string_view t, Options& o) {
         // The flag tells an eye typed as 10000 from one left out. The two differ for a rectangle
         // other than the default one, where an eye left out follows the half diagonal.
         o.given.eye = true;
         return read_positive(t, o.eye_distance);
     },
     eye_is_default, [](const Options& o) { return printed_number(o.eye_distance); }, false},
    {"plane", 0, "D", "the projection plane's distance, below the eye's (a fifth of the eye's)",
     "The projection plane's distance from the middle, less than the eye's\n"
     "(default a fifth of the eye's, given or not: 2000); given alone, the eye keeps\n"
     "its default.",
     Request::draw,
     [](std::string_view t, Options& o) {
         // The plane has its own flag because its default depends on the eye: left out, it is a
         // fifth of the eye's distance, whatever that is, while a plane given stays put.
         o.given.plane = true;
         return read_positive(t, o.plane_distance);
     },
     [](const Options& o) {
         // A plane at its default value may be left out only together with the eye. With an eye of
         // 5000 and a plane of 2000, printing the eye alone would read back with a plane of 5000 /
         // 5 = 1000, so the plane is printed too although it equals defaults.plane_distance.
         return o.plane_distance == defaults.plane_distance && eye_is_default(o);
     },
     [](const Options& o) { return printed_number(o.plane_distance); }, false},
    {"curves", 'n', "N", "steps between the curves across the rectangle (100)",
     "The number of steps between the curves across the rectangle, a whole number\n"
     "from 1 to 16777216 (default 100).",
     Request::draw, read_curves,
     [](const Options& o) { return o.curve_count == defaults.curve_count; },
     [](const Options& o) { return printed_number(o.curve_count); }, true},
    {"step", 's', "H", "step along each curve (the wider range over the picture's wider side)",
     "The step along each curve, a positive number (default the wider of the two\n"
     "ranges over the picture's wider side in pixels: 0.015625 for \\-5:5 on\n"
     "640 \\(mu 480, about a pixel a step where a curve crosses the whole picture;\n"
     "with\n"
     ".BR \\-\\-join=points ,\n"
     "a thousandth of the y range: 0.01 for \\-5:5).\n"
     "It must be large enough to move every coordinate of the range the view's\n"
     "curves run along, so that every curve reaches its end; the curve count, too,\n"
     "must move every coordinate of the range across them.\n"
     "Only the family of curves the view draws is checked; the other family, where\n"
     "it cannot be sampled, is drawn as nothing.",
     Request::draw,
     [](std::string_view t, Options& o) {
         // The flag is needed because the default step has no fixed value: it follows the ranges,
         // the size and the style. The test below recomputes it and compares exactly, so a step
         // that was filled in from default_sample_step counts as default as long as none of those
         // has changed since.
         o.given.step = true;
         return read_positive(t, o.sample_step);
     },
     [](const Options& o) { return o.sample_step == default_sample_step(o); },
     [](const Options& o) { return printed_number(o.sample_step); }, true},
    {"style", 0, "points|lines|mesh|filled|filled+mesh",
     "how the surface is drawn (filled; lines in the classic look)",
     "How the surface is drawn (default\n"
     ".BR filled ,\n"
     ".B lines\n"
     "in the classic look):\n"
     ".B filled\n"
     "paints each cell between two neighbouring curves and two neighbouring points\n"
     "along them where the floating horizons show it, nearest the eye first, so that\n"
     "the surface is opaque: the top side in its colour (by height in the colour map,\n"
     "by default), the underside in its own (grey), each cell shaded flat by the light\n"
     "of\n"
     ".BR \\-\\-light .\n"
     ".B filled+mesh\n"
     "draws both families of curves over the fill in a darker shade of it, hidden\n"
     "where the fill hides them.\n"
     ".B lines\n"
     "joins each curve's points by lines, every pixel of it tested against the\n"
     "horizons of the curves nearer the eye, and colours each pixel by the side of\n"
     "the surface the eye sees there, top or underside; a point whose height is not\n"
     "finite, or which lies far off the screen, breaks the line.\n"
     ".B mesh\n"
     "draws both families of curves, those of constant x and those of constant y, as\n"
     "a net with its hidden parts removed: each family has\n"
     ".B \\-\\-curves\n"
     "steps between its curves across its range, and each curve is sampled every\n"
     ".B \\-\\-step\n"
     "along the other range; the strip between two curves of the family that runs\n"
     "more across the line of sight and the pieces of the other family's curves in\n"
     "it are tested against the same horizons, nearest the eye first.\n"
     ".B points\n"
     "draws each point on its own, as\n"
     ".B eggcrate\n"
     "and\n"
     ".B ripple\n"
     "do: in the top colour where it rises above everything drawn before it in its\n"
     "column, in the underside colour where it sinks below (a column's first point\n"
     "both).",
     Request::draw, read_style, [](const Options& o) { return !o.style; },
     [](const Options& o) { return std::string(style_name(*o.style)); }, false},
    {"join", 0, "lines|points", "the same as --style=lines or --style=points",
     "The same as\n"
     ".B \\-\\-style=lines\n"
     "or\n"
     ".BR \\-\\-style=points ,\n"
     "and\n"
     ".B \\-\\-mesh\n"
     "the same as\n"
     ".BR \\-\\-style=mesh :\n"
     "of these and\n"
     ".BR \\-\\-style ,\n"
     "the last given wins.",
     Request::draw, read_join, nullptr, nullptr, false},
    {"mesh", 0, nullptr, "the same as --style=mesh", nullptr, Request::draw,
     [](std::string_view, Options& o) {
         // Takes no value, so the text is ignored. It shares o.style with --style and --join, and
         // like --join has no printer, because --style prints the result.
         o.style = Style::mesh;
         return std::string();
     },
     nullptr, nullptr, false},
    {"light", 0, "X,Y,Z|off", "the light filled cells are shaded by, from the viewer (-1,1,2)",
     "The direction towards the light that shades filled cells, in the viewer's frame:\n"
     "x to the right, y up, z towards the viewer (default\n"
     ".BR -1,1,2 :\n"
     "from the upper left, in front, as plotting tools shade). The light turns with the\n"
     "viewer, so that turning by hand keeps the shading readable. A cell is lit by\n"
     "ambient light, 35 % of its colour, and by the light on the side the eye sees, up\n"
     "to its whole colour where it faces the light squarely.\n"
     ".B off\n"
     "paints each cell in its colour as it is.",
     Request::draw, read_light, [](const Options& o) { return !o.light; },
     [](const Options& o) { return printed_light(*o.light); }, false},
    {"antialias", 0, "on|off", "lines anti-aliased at their sub-pixel positions (on)",
     "Joined curves drawn anti-aliased (default on, off in the classic look) in a PNG\n"
     "file, the window or the terminal: each visible piece of a curve at its own position, finer "
     "than\n"
     "the pixels, its edge mixed with what lies under it;\n"
     ".B off\n"
     "draws each one pixel at a time, as the pixels' own horizons let them through.\n"
     "The box, its ticks and the text stay as they are; SVG and PDF files, whose\n"
     "lines are as fine as the viewer shows them, and\n"
     ".BR \\-\\-join=points ,\n"
     "do not change.",
     Request::draw,
     [](std::string_view t, Options& o) {
         // The reasons are wrapped in std::string because a lambda without a stated return type
         // must return one type throughout; a bare literal beside the std::string() below would
         // not compile. The field is an optional: empty leaves the choice to the look, so "on" and
         // "off" are both stored and both printed.
         if (t != "on" && t != "off") return std::string("is neither on nor off");
         o.antialias = t == "on";
         return std::string();
     },
     [](const Options& o) { return !o.antialias; },
     [](const Options& o) { return std::string(*o.antialias ? "on" : "off"); }, false},
    {"scale", 0, "PX|fit", "pixels per unit on the plane, or fit the picture (fit)",
     "Pixels per unit on the projection plane, about the centre of the screen\n"
     "(column and row half the largest ones, rounded down: 319, 239 on 640 \\(mu\n"
     "480), as\n"
     ".B eggcrate\n"
     "and\n"
     ".B ripple\n"
     "place their pictures; or\n"
     ".BR fit ,\n"
     "the default: the largest scale at which the box and its text, turned about z\n"
     "to any side, lie inside the picture with a small margin (so that turning by\n"
     "hand never runs off); with\n"
     ".B \\-\\-box=off\n"
     "or\n"
     ".BR \\-\\-axes ,\n"
     "every drawn point (and the axes) as seen, centred.",
     Request::draw, read_scale, [](const Options& o) { return !o.scale; },
     [](const Options& o) { return printed_number(*o.scale); }, false},
    {"z-scale", 0, "K|fit",
     "heights drawn as (z - C) K, or fitted: their middle at 0, their span half the wider side "
     "(fit)",
     "Heights are drawn as (z \\- C) K, C given by\n"
     ".BR \\-\\-z\\-offset ;\n"
     "K alone (C 0) multiplies them, so that 1 is equal aspect.\n"
     ".B fit\n"
     "(the default) chooses C and K once from the heights sampled: their middle at\n"
     "0 and their tallest difference half the wider side of the rectangle; the line\n"
     "that\n"
     ".B p\n"
     "prints gives them as numbers.",
     Request::draw,
     [](std::string_view t, Options& o) {
         // Set for "fit" as well as for a number, so an explicit --z-scale=fit can be told from
         // the default, which is also fitted.
         o.given.z_scale = true;
         // Assigned on each reading, so the last one wins: --z-scale=2 after --z-scale=fit clears
         // the fit, and fit after 2 sets it again while the number 2 stays unused in o.z_scale.
         // The default test looks at z_fit alone for that reason.
         o.z_fit = t == "fit";
         if (o.z_fit) return std::string();
         // read_real is asked only whether it accepted the number. Its own reason is dropped
         // because it would not mention that 'fit' is allowed too.
         return read_real(t, o.z_scale).empty()
                    ? std::string()
                    : std::string("is neither a finite number nor 'fit'");
     },
     [](const Options& o) { return o.z_fit; },
     [](const Options& o) { return printed_number(o.z_scale); }, false},
    {"z-offset", 0, "C", "C of --z-scale=K (0)",
     "C of\n"
     ".BI \\-\\-z\\-scale= K\n"
     "(default 0); not with fitted heights, which choose their own.",
     Request::draw,
     [](std::string_view t, Options& o) {
         // Needed because an offset of 0 typed by hand looks the same as none, while an offset
         // beside fitted heights is refused. Without the flag the default test below is the only
         // trace, and it treats both alike.
         o.given.z_offset = true;
         return read_real(t, o.z_offset);
     },
     [](const Options& o) { return o.z_offset == 0.0f; },  // fitted, it is refused
     [](const Options& o) { return printed_number(o.z_offset); }, false},
    {"clip", 0, "MIN:MAX", "leave out heights outside MIN..MAX (poles: found alone)",
     "Heights outside MIN to MAX are left out like heights that are not finite,\n"
     "and counted on one line. Without it, when the heights as they are would reach\n"
     "past the eye and the most extreme lies more than 1000 times farther from\n"
     "their median than the 1st and 99th percentiles, the poles are clipped at the\n"
     "5th to 95th percentiles widened by their own width each way, and one line\n"
     "gives the\n"
     ".B \\-\\-clip\n"
     "that does the same.",
     Request::draw,
     [](std::string_view t, Options& o) {
         // A local range for the same reason as in read_z_range: an optional that is set means
         // heights are to be left out, so a refused text must not set it.
         Range r{};
         std::string why = read_range(t, r);
         if (why.empty()) o.clip = r;
         return why;
     },
     [](const Options& o) { return !o.clip; },
     [](const Options& o) { return printed_range(*o.clip); }, false},
    {"top", 0, "COLOUR",
     "colour of the top side, or 'height' for the colour map (height; green in the classic look)",
     nullptr, Request::draw,
     [](std::string_view t, Options& o) { return read_side(t, o.top_colour); },
     [](const Options& o) { return !o.top_colour; },
     [](const Options& o) { return printed_colour(*o.top_colour); }, false},
    {"under", 0, "COLOUR", "colour of the underside, or 'height' (grey; white in the classic look)",
     "The colours of the top side (default by height; green in the classic look) and of\n"
     "the underside (default the grey #a0a0a0; white in the classic look): a number 0 to 15 or a "
     "name of the palette, in any case:\n"
     ".BR black \", \" blue \", \" green \", \" cyan \", \" red \", \" magenta \", \" brown ,\n"
     ".BR lightgray \", \" darkgray \", \" lightblue \", \" lightgreen \", \" lightcyan ,\n"
     ".BR lightred \", \" lightmagenta \", \" yellow \", \" white ;\n"
     "grey for gray in the names\n"
     ".RB ( lightgrey \", \" darkgrey ),\n"
     "and\n"
     ".BR gray \" or \" grey\n"
     "alone for lightgray; or\n"
     ".BI # rrggbb\n"
     "in hexadecimal digits.\n"
     ".B height\n"
     "(in any case), for either side,\n"
     "colours it by height in the colour map\n"
     ".RB ( \\-\\-colormap ),\n"
     "low to high, with a colour bar at the right of the picture numbered as the\n"
     "heights' axis is.",
     Request::draw, [](std::string_view t, Options& o) { return read_side(t, o.under_colour); },
     [](const Options& o) { return !o.under_colour; },
     [](const Options& o) { return printed_colour(*o.under_colour); }, false},
    {"colormap", 0, "NAME",
     "colours by height: viridis, cividis, magma, plasma, inferno, grey or bands (viridis)",
     "The colours of a side coloured by height, low to high (default viridis):\n"
     ".BR viridis \", \" cividis \", \" magma \", \" plasma \" and \" inferno ,\n"
     "smooth maps whose lightness rises evenly, readable in grey and by most readers\n"
     "with a colour vision deficiency (cividis by nearly all), as their authors published\n"
     "them;\n"
     ".B grey\n"
     "from black to white, for print; or\n"
     ".BR bands ,\n"
     "ten bands of the 16-colour palette from blue through cyan, green and yellow to\n"
     "red, whose bar is numbered at the bands' edges.",
     Request::draw, read_colour_map, [](const Options& o) { return !o.colour_map; },
     [](const Options& o) { return *o.colour_map; }, false},
    {"look", 0, "default|classic",
     "the picture's defaults: filled in full colour, or the 16-colour lines of old (default)",
     "The defaults of everything the picture looks like that no option gives:\n"
     ".B default\n"
     "(full colour), or\n"
     ".BR classic :\n"
     "the pictures of surface's first versions, pixel for pixel: lines\n"
     ".RB ( \\-\\-style=lines )\n"
     "drawn a pixel at a time\n"
     ".RB ( \\-\\-antialias=off ),\n"
     "the top green and the underside white, and the colour map\n"
     ".BR bands .\n"
     "An option given wins over the look, before or after it.",
     Request::draw, read_look, [](const Options& o) { return o.look == Look::standard; },
     [](const Options& o) { return std::string(o.look == Look::classic ? "classic" : "default"); },
     false},
    {"box", 0, "on|off", "the box round the data with numbered ticks (on)",
     "The box round the rectangle and the heights drawn (default on), with\n"
     "numbered ticks on an x edge and a y edge at the bottom nearest the eye (the\n"
     "top, seen from below) and on a vertical edge at the left of its outline, the\n"
     "numbers and axis names outside the outline.\n"
     "Ticks are 1, 2 or 5 times a power of ten apart, 4 to 8 an axis where such a\n"
     "step allows (3 to 10 otherwise), numbered as shortly as tells them apart.\n"
     "Edges behind the surface are hidden where it covers them; edges in front are\n"
     "drawn over it; box and text are in a colour unlike both sides'.\n"
     "Text the picture has no room for is left out: the title first, then the\n"
     "numbers and names, whenever keeping them would leave the box less than half\n"
     "the picture's width or height.",
     Request::draw,
     [](std::string_view t, Options& o) {
         // The box is printed back when it equals the axes, by the test below. Box on without axes
         // is the default, and box off with axes is what --axes alone means, so neither is
         // printed. Box off without axes prints "off", and box on together with axes prints "on",
         // since --axes by itself puts the axes in the box's place.
         if (t != "on" && t != "off") return std::string("is neither on nor off");
         o.box = t == "on";
         // Lets a box asked for explicitly be told from the default one when --axes is given as
         // well; both have o.box true.
         o.given.box = true;
         return std::string();
     },
     [](const Options& o) { return o.box != o.axes; },
     [](const Options& o) { return std::string(o.box ? "on" : "off"); }, false},
    {"x-label", 0, "TEXT", "the box's name of x (x)", nullptr, Request::draw,
     [](std::string_view t, Options& o) {
         // Any text is taken, an empty one included. An empty name differs from the default x, so
         // it is printed back rather than lost.
         o.x_label = t;
         return std::string();
     },
     [](const Options& o) { return o.x_label == defaults.x_label; },
     [](const Options& o) { return o.x_label; }, false},
    {"y-label", 0, "TEXT", "the box's name of y (y)", nullptr, Request::draw,
     [](std::string_view t, Options& o) {
         o.y_label = t;
         return std::string();
     },
     [](const Options& o) { return o.y_label == defaults.y_label; },
     [](const Options& o) { return o.y_label; }, false},
    {"z-label", 0, "TEXT", "the box's name of the heights (z)", nullptr, Request::draw,
     [](std::string_view t, Options& o) {
         o.z_label = t;
         return std::string();
     },
     [](const Options& o) { return o.z_label == defaults.z_label; },
     [](const Options& o) { return o.z_label; }, false},
    {"title", 0, "TEXT", "a title above the picture (none)",
     "The axis names (default x, y and z) and a title above the picture (default\n"
     "none). The font holds ASCII and Latin-1, the degree sign, micro sign,\n"
     "plus-minus and superscripts among it; any other character shows as a hollow\n"
     "box, and control characters are escaped.",
     Request::draw,
     [](std::string_view t, Options& o) {
         // An empty title is the same as none: giving one removes an earlier title and leaves
         // nothing to print.
         o.title = t;
         return std::string();
     },
     [](const Options& o) { return o.title.empty(); }, [](const Options& o) { return o.title; },
     false},
    {"axes", 0, nullptr, "axes from the rectangle's middle in place of the box",
     "In place of the box, draws the x, y and z axes from the rectangle's middle\n"
     "(the origin for ranges about 0) in yellow, labelled x, y and z in\n"
     "white at their ends.\n"
     "Each is as long as the farthest side of the rectangle from its middle, rounded\n"
     "up to a whole number of units: 5 for \\-5:5, 1 for 0:1.",
     Request::draw,
     [](std::string_view, Options& o) {
         // Does not touch o.box, so --axes and --box may come in either order with the same
         // result. The printer is null because the option has no value to print; the default test
         // still tells whether the option was given.
         o.axes = true;
         return std::string();
     },
     [](const Options& o) { return !o.axes; }, nullptr, false},
    {"size", 0, "WxH", "picture size, 64x48 to 3840x2160 (640x480)",
     "The picture's size in pixels, from 64x48 to 3840x2160 (default 640x480).", Request::draw,
     read_size,
     [](const Options& o) { return o.width == defaults.width && o.height == defaults.height; },
     [](const Options& o) { return std::to_string(o.width) + "x" + std::to_string(o.height); },
     false},
    {"output", 'o', "FILE.png|FILE.svg|FILE.pdf|-",
     "write the picture to FILE.png, .svg or .pdf (- standard output) and end",
     "Writes the picture to\n"
     ".I FILE.png\n"
     "as the image screen does and ends, whatever\n"
     ".B GFX_SCREEN\n"
     "says; with\n"
     ".BR \\- ,\n"
     "it writes the PNG to the standard output (which must not be a terminal).\n"
     "The kind of file follows its name, or\n"
     ".B \\-\\-format\n"
     "whatever the name; without it, a name that does not end in\n"
     ".B .png\n"
     ",\n"
     ".B .svg\n"
     "or\n"
     ".B .pdf\n"
     "(in any case) is refused.\n"
     "The folder it goes into must exist and be writable; that is checked before\n"
     "anything is drawn.\n"
     "A file that cannot be written there for another reason (one that is not a\n"
     "regular file, say) is found when the screen opens: then too one line says\n"
     "why, naming the file, and the exit status is 2.",
     Request::draw, read_output, nullptr, nullptr, false},
    {"background", 0, "white|black", "the picture's background, white for print (black)",
     "The background (default black). On white, black and white change places, as light\n"
     "and dark grey do, and yellow is drawn brown, in every screen and file; of the height\n"
     "bands only the yellow one changes (to brown), so that all stay apart.",
     Request::draw, read_background, [](const Options& o) { return !o.white_background; },
     [](const Options& o) { return std::string(o.white_background ? "white" : "black"); }, false},
    {"format", 0, "png|svg|pdf", "the kind of file -o writes, whatever its name (by its name)",
     "The kind of file\n"
     ".B \\-o\n"
     "writes, whatever its name says: a PNG of the picture's pixels (indexed where it has\n"
     "at most 256 colours, else RGB), or an SVG\n"
     "document as big in px or a PDF page as big in pt (cairo draws it), its surface drawn as the "
     "visible pieces of the curves,\n"
     "decided eight times finer than the pixels and simplified to within a quarter pixel,\n"
     "its numbers and names as text. Needed for\n"
     ".BR \"\\-o \\-\" ,\n"
     "which is otherwise a PNG.",
     Request::draw, read_format, [](const Options& o) { return o.format.empty(); },
     [](const Options& o) { return o.format; }, false},
    {"data", 0, "FILE|-",
     "heights from a grid of numbers (one row a line), x y z columns, a greyscale PNG or a "
     "terrain raster (GeoTIFF, .hgt, .asc, NetCDF), from FILE or standard input",
     "Draws the grid of heights in\n"
     ".I FILE\n"
     "(standard input for\n"
     ".BR \\- )\n"
     "in place of an expression; see\n"
     ".BR GRIDS .",
     Request::draw, read_data, [](const Options& o) { return o.data.empty(); },
     [](const Options& o) { return o.data; }, false},
    {"z-range", 0, "MIN:MAX", "heights of a PNG's darkest and brightest grey (0:1)",
     "With a PNG grid: the heights of its darkest and brightest grey level, MIN <\n"
     "MAX (default 0:1).",
     Request::draw, read_z_range, [](const Options& o) { return !o.z_range; },
     [](const Options& o) { return printed_range(*o.z_range); }, false},
    {"data-format", 0, "grid|columns",
     "read --data's text as a grid or as x y z columns (told by its shape)",
     "How\n"
     ".BR \\-\\-data 's\n"
     "text is read:\n"
     ".B grid\n"
     "(one row of the grid a line) or\n"
     ".B columns\n"
     "(x y z, one point a line). Left out, three columns with an x or a y repeated,\n"
     "whose points lie on a regular grid each on a point of its own, filling at least\n"
     "half of it, are read as columns, and one line says so; anything else is a grid.",
     Request::draw, read_data_format,
     [](const Options& o) { return o.data_format == DataFormat::automatic; },
     [](const Options& o) {
         // Whatever is not grid prints as columns, so this relies on the default test having been
         // asked first: DataFormat::automatic would come out as "columns" too. The printers that
         // dereference an optional, such as those of --style, --light and --clip, rely on the same
         // order, and there an empty optional would be undefined behaviour.
         return std::string(o.data_format == DataFormat::grid ? "grid" : "columns");
     },
     false},
    {"band", 0, "N|NAME", "a terrain raster's band or variable, by number or name (the first)",
     "With a terrain raster: the band (a number from 1, or its name as GDAL gives it)\n"
     "or, in NetCDF, the variable whose heights are drawn (default the first).",
     Request::draw, read_band, [](const Options& o) { return o.band.empty(); },
     [](const Options& o) { return o.band; }, false},
    {"help", 'h', nullptr, "show this help and end",
     "Shows the options on the standard output and ends.", Request::help, read_nothing, nullptr,
     nullptr, false},
    {"version", 'V', nullptr, "show the version and end",
     "Shows the version on the standard output and ends.", Request::version, read_nothing, nullptr,
     nullptr, false},
};

}  // namespace

// The span refers to the static array, so it stays valid for the whole run and copies no rows. Its
// length comes from the array type: a row added to the table reaches the manual's generator
// without a count to keep.
std::span<const OptionRow> option_rows()
{
    return rows;
}

// Computed from the ranges, the size and the style as they stand in o at the moment of the call.
// It has to be asked after the options are all read: a --size or --style read later would change
// the answer.
float default_sample_step(const Options& o)
{
    // Separate points use the y range alone and ignore the picture's size. The first operand is
    // widened to double before subtracting, so a range such as -3e38:3e38 gives a width of 6e38,
    // where a float would overflow, and the quotient of 6e35 fits a float again.
    if (!joined(style_of(o)))
        return float((double(o.y_range.max) - o.y_range.min) / default_steps_per_range);
    // The wider range is taken whichever axis it belongs to, so the step does not depend on which
    // way the view makes the curves run. Both differences are formed in double, against overflow
    // as above.
    const double wider =
        std::max(double(o.x_range.max) - o.x_range.min, double(o.y_range.max) - o.y_range.min);
    // For -5:5 on 640x480 this is 10 / 640 = 0.015625; on a tall picture of 480x1000 the height
    // counts instead, 10 / 1000 = 0.01. The divisor is not zero for a size that came through
    // read_size, which refuses sizes below the smallest screen.
    return float(wider / std::max(o.width, o.height));
}
