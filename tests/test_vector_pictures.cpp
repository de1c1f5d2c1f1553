// surface's vector pictures: SVG well-formed and rendered by librsvg, PDF rendered by poppler,
// each like the PNG of the same command and in the colours the options give it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/framebuffer.h"
#include "gfx/screens/vector/svg_document.h"
#include "programs/surface/box.h"
#include "programs/surface/colours.h"
#include "programs/surface/options.h"
#include "render/colour_maps.h"
#include "support.h"

namespace {

const char ripple_expression[] = "8*sin(x*y*y - y*x*x)/(x*x + 1 + y*y)";
const char eggcrate_expression[] = "3*sin(x)*sin(y)/(sin(x)*sin(y) + 2)";
const char hill_expression[] = "x*y*exp(-(x*x + y*y)/8)";
constexpr double least_match = 0.97;  // of the lit pixels with a like one near, each way
// A pixel is lit when its colour lies farther than this from the background's (Euclidean
// RGB distance): the faint fringe of a smoothed line or glyph is not counted.
constexpr double lit_distance = 48.0;
// Two colours are alike within this distance: where a raster's line falls a row from the
// PNG's, its pixel lies beside a neighbouring curve's, a few levels of the map away (the maps'
// neighbouring levels lie at most 4 apart, inferno's 5.4), and renderers round a colour by a
// unit or two. A smoothed pixel (the PNG's anti-aliased lines, Chromium's) shows a line's
// colour when it lies this near a mix of it and the background, or of two lines near it.
constexpr double alike_distance = 24.0;

std::string scratch_file(const std::string& name)
{
    static const std::string dir = scratch_dir();
    return dir + "/" + name;
}

std::string shown(const std::vector<std::string>& arguments)
{
    std::string line = "surface";
    for (const std::string& a : arguments) line += " '" + a + "'";
    return line;
}

Rgb pixel_at(const Picture& p, int x, int y)
{
    const std::size_t i = (std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 3;
    return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}

double distance(Rgb a, Rgb b)  // Euclidean, in RGB units
{
    const double dr = double(a.r) - b.r, dg = double(a.g) - b.g, db = double(a.b) - b.b;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

bool is_lit(Rgb c, Rgb background)
{
    return distance(c, background) > lit_distance;
}

// Whether `pixel` lies within alike_distance of a mix of `colour` and `other`, `colour` itself
// among them: a smoothed edge of a line in `colour` over `other`, the background or a line.
bool shows(Rgb pixel, Rgb colour, Rgb other)
{
    const double span[3] = {double(colour.r) - other.r, double(colour.g) - other.g,
                            double(colour.b) - other.b};
    const double from[3] = {double(pixel.r) - other.r, double(pixel.g) - other.g,
                            double(pixel.b) - other.b};
    const double length = span[0] * span[0] + span[1] * span[1] + span[2] * span[2];
    const double t =
        length == 0.0
            ? 0.0
            : std::clamp((from[0] * span[0] + from[1] * span[1] + from[2] * span[2]) / length, 0.0,
                         1.0);
    double off = 0.0;
    for (int k = 0; k < 3; ++k) off += (from[k] - t * span[k]) * (from[k] - t * span[k]);
    return std::sqrt(off) <= alike_distance;
}

// Whether two lit pixels show one colour, one of them perhaps smoothed into the background.
bool alike(Rgb a, Rgb b, Rgb background)
{
    return is_lit(a, background) && is_lit(b, background) &&
           (shows(a, b, background) || shows(b, a, background));
}

// Whether a lit pixel shows what `near`, the lit pixels within one pixel of it in the other
// picture, do: alike one of them, or a mix of two of them (lines smoothed into each other).
bool matches_near(Rgb pixel, const std::vector<Rgb>& near, Rgb background)
{
    for (std::size_t i = 0; i < near.size(); ++i) {
        if (alike(pixel, near[i], background)) return true;
        for (std::size_t j = i + 1; j < near.size(); ++j)
            if (shows(pixel, near[i], near[j])) return true;
    }
    return false;
}

// Columns left..right - 1 and rows top..bottom - 1 of a picture.
struct Area {
    int left, top, right, bottom;
    bool empty() const { return right <= left || bottom <= top; }
    Area grown(int by) const { return {left - by, top - by, right + by, bottom + by}; }
    Area within(const Picture& p) const
    {
        return {std::max(0, left), std::max(0, top), std::min(p.width, right),
                std::min(p.height, bottom)};
    }
};

std::string area_text(const Area& a)
{
    return std::to_string(a.left) + ".." + std::to_string(a.right - 1) + " x " +
           std::to_string(a.top) + ".." + std::to_string(a.bottom - 1);
}

// A run of the font's cells, as the SVG places a <text>, and the text's colour.
struct TextRun {
    Area cells;
    Rgb colour;
    std::string text;  // as the document writes it, for messages
};

// The SVG's text: each element's transform gives its first cell's left and its baseline,
// the horizontal stretch times textLength the run's width.
std::vector<TextRun> text_runs(const std::string& svg)
{
    const std::regex element(
        R"re(<text [^>]*fill="#([0-9a-f]{6})" transform="matrix\(([-0-9.]+) 0 0 1 ([-0-9.]+) ([-0-9.]+)\)"[^>]* textLength="([-0-9.]+)">([^<]*)</text>)re");
    constexpr int hexadecimal = 16;
    std::vector<TextRun> runs;
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), element);
         m != std::sregex_iterator(); ++m) {
        const double stretch = std::stod((*m)[2]), x = std::stod((*m)[3]);
        const double baseline = std::stod((*m)[4]), length = std::stod((*m)[5]);
        const Rgb colour = unpacked(std::uint32_t(std::stoul((*m)[1], nullptr, hexadecimal)));
        const int top = int(std::lround(baseline)) - svg_text_baseline;
        runs.push_back(
            {{int(std::lround(x)), top, int(std::lround(x + stretch * length)), top + glyph_height},
             colour,
             (*m)[6]});
    }
    return runs;
}

// The pixels left out of the comparison, true where a text run's cells lie or reach within
// `text_slack` pixels: the SVG's glyphs are another font's, and stick out of their cells.
// Two pictures' text lies alike when the edges of its pixels lie as far apart at most.
constexpr int text_slack = 2;  // pixels
std::vector<bool> text_pixels(const std::vector<TextRun>& runs, const Picture& p)
{
    std::vector<bool> in_text(std::size_t(p.width) * std::size_t(p.height), false);
    for (const TextRun& t : runs) {
        const Area a = t.cells.grown(text_slack).within(p);
        for (int y = a.top; y < a.bottom; ++y)
            for (int x = a.left; x < a.right; ++x) in_text[std::size_t(y) * p.width + x] = true;
    }
    return in_text;
}

// Of the lit pixels of `from` outside the text, the share that show what the lit pixels
// within one pixel in `to` do (matches_near); both of the same size.
double matched_share(const Picture& from, const Picture& to, Rgb background,
                     const std::vector<bool>& in_text)
{
    long lit = 0, matched = 0;
    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < from.width; ++x) {
            const Rgb c = pixel_at(from, x, y);
            if (in_text[std::size_t(y) * from.width + x] || !is_lit(c, background)) continue;
            ++lit;
            std::vector<Rgb> near;
            for (int v = std::max(0, y - 1); v <= std::min(to.height - 1, y + 1); ++v)
                for (int u = std::max(0, x - 1); u <= std::min(to.width - 1, x + 1); ++u)
                    if (is_lit(pixel_at(to, u, v), background)) near.push_back(pixel_at(to, u, v));
            matched += matches_near(c, near, background) ? 1 : 0;
        }
    return lit == 0 ? 0.0 : double(matched) / double(lit);
}

// The pixels of p within `within` of `colour`, in `area` (all of p when not given).
long pixels_of(const Picture& p, Rgb colour, double within, std::optional<Area> area = {})
{
    const Area a = area.value_or(Area{0, 0, p.width, p.height}).within(p);
    long n = 0;
    for (int y = a.top; y < a.bottom; ++y)
        for (int x = a.left; x < a.right; ++x)
            n += distance(pixel_at(p, x, y), colour) <= within ? 1 : 0;
    return n;
}

// The smallest area that holds p's pixels of a text's colour in `area`: exactly its colour
// (within 0: the PNG's font, drawn whole), or for a raster's smoothed glyphs, whose strokes
// are thinner than a pixel, alike it and at least least_text_strength of the way from the
// background. Empty: none.
constexpr double least_text_strength = 0.5;
Area text_extent(const Picture& p, Rgb colour, const Area& area, Rgb background, double within)
{
    const double full = distance(colour, background);
    const Area a = area.within(p);
    Area extent{a.right, a.bottom, a.left, a.top};
    for (int y = a.top; y < a.bottom; ++y)
        for (int x = a.left; x < a.right; ++x) {
            const Rgb c = pixel_at(p, x, y);
            const bool text = within == 0.0
                                  ? c == colour
                                  : alike(c, colour, background) &&
                                        distance(c, background) >= least_text_strength * full;
            if (!text) continue;
            extent = {std::min(extent.left, x), std::min(extent.top, y),
                      std::max(extent.right, x + 1), std::max(extent.bottom, y + 1)};
        }
    return extent;
}

std::string rgb_text(Rgb c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// A case's options as surface reads them.
Options options_of(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = {"surface"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv(words.size() + 1, nullptr);  // ending in a null pointer
    std::transform(words.begin(), words.end(), argv.begin(),
                   [](std::string& w) { return w.data(); });
    const ParsedCommandLine parsed = parse_command_line(int(words.size()), argv.data());
    EXPECT_EQ(parsed.request, Request::draw) << shown(arguments) << ": " << parsed.message;
    return parsed.options;
}

// A palette colour as a picture on the options' background shows it.
Rgb shown_colour(const Options& o, int index)
{
    return palette[o.white_background ? on_white[index] : index];
}

constexpr int black = 0, yellow = 14, white = 15;  // palette indices
bool by_height(const Options& o)
{
    return top_colour_of(o) == colour_by_height || under_colour_of(o) == colour_by_height;
}
// The sides' colours given as #rrggbb.
std::vector<Rgb> given_sides(const Options& o)
{
    std::vector<Rgb> given;
    for (const int side : {top_colour_of(o), under_colour_of(o)})
        if (side != colour_by_height && is_given_rgb(side))
            given.push_back(unpacked(std::uint32_t(side & ~given_rgb)));
    return given;
}
// The colour map's table where the picture draws with it; nullptr: none, or the bands.
const ColourMap* map_drawn(const Options& o)
{
    const ColourMap* map = colour_map_named(colour_map_of(o));
    return by_height(o) && map != nullptr && !map->bands() ? map : nullptr;
}
Rgb background_of(const Options& o)
{
    return palette[o.white_background ? white : black];
}

// The colour bar's rows of one colour: each holds at least this many pixels of it side by side,
// most of the bar's width.
constexpr int least_bar_run = 6;  // pixels
constexpr int most_bar_slip = 1;  // rows a raster's bar may reach short or past the PNG's

// The rows of p, from the top, that hold least_bar_run pixels side by side within `within`
// of `colour` in the picture's right quarter, where the bar stands.
std::vector<int> bar_rows(const Picture& p, Rgb colour, double within)
{
    std::vector<int> rows;
    for (int y = 0; y < p.height; ++y) {
        int run = 0, longest = 0;
        for (int x = p.width * 3 / 4; x < p.width; ++x) {
            run = distance(pixel_at(p, x, y), colour) <= within ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= least_bar_run) rows.push_back(y);
    }
    return rows;
}

// Whether a picture of the options may show `colour` of its own: a level of the map it draws
// with, or a side's #rrggbb, or a mix of one with the background, lies within alike_distance.
bool may_show(const Options& o, Rgb colour)
{
    std::vector<Rgb> held = given_sides(o);
    if (const ColourMap* map = map_drawn(o))
        held.insert(held.end(), map->entries, map->entries + colour_map_size);
    return std::any_of(held.begin(), held.end(),
                       [&](Rgb c) { return shows(colour, c, background_of(o)); });
}

bool filled(const Options& o)
{
    return style_of(o) == Style::filled || style_of(o) == Style::filled_mesh;
}
// Whether the sides show in their colours as given somewhere: unless filled and shaded.
bool sides_shown_as_given(const Options& o)
{
    return !filled(o) || (o.light && !o.light->on);
}

// p, the case's PNG (within 0) or a raster (within alike_distance), in the colours its
// options give: the background's in the corners, each text run showing its colour, the colour
// bar's ends the map's and bar_height(o) rows apart, the sides' #rrggbb colours, and on white
// no yellow.
constexpr long least_side_pixels = 100;  // of a side in a colour of its own
void expect_colours(const Picture& p, const Options& o, const std::vector<TextRun>& runs,
                    double within, const std::string& what)
{
    const Rgb background = background_of(o);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{p.width - 1, 0},
                               std::pair{0, p.height - 1}, std::pair{p.width - 1, p.height - 1}})
        EXPECT_LE(distance(pixel_at(p, x, y), background), within)
            << what << "\n  the corner " << x << "," << y << ": expected the background "
            << rgb_text(background) << ", got " << rgb_text(pixel_at(p, x, y));
    for (const TextRun& t : runs)
        EXPECT_FALSE(text_extent(p, t.colour, t.cells, background, within).empty())
            << what << "\n  the text '" << t.text << "' in the cells " << area_text(t.cells)
            << ": expected pixels of " << rgb_text(t.colour) << ", got none";
    const ColourMap* map = map_drawn(o);
    if (o.box && map != nullptr) {
        const Rgb low = colour_map_rgb(*map, 0.0), high = colour_map_rgb(*map, 1.0);
        const std::vector<int> lows = bar_rows(p, low, within), highs = bar_rows(p, high, within);
        EXPECT_FALSE(lows.empty()) << what << "\n  expected a row of the colour bar in the map's "
                                   << "low end " << rgb_text(low) << ", got none";
        EXPECT_FALSE(highs.empty()) << what << "\n  expected a row of the colour bar in the map's "
                                    << "high end " << rgb_text(high) << ", got none";
        if (!lows.empty() && !highs.empty()) {
            const int rows = lows.back() - highs.front() + 1;
            EXPECT_LE(std::abs(rows - bar_height(o)), most_bar_slip)
                << what << "\n  expected the bar from its high end's top row to its low end's "
                << "bottom row " << bar_height(o) << " rows high, got rows " << highs.front()
                << ".." << lows.back();
        }
    }
    // Smooth lines cover a whole pixel only where they pass through its middle: the side's
    // pixels counted as the rasters' are, near its colour.
    const double side_within = std::max(within, alike_distance);
    for (const Rgb given : sides_shown_as_given(o) ? given_sides(o) : std::vector<Rgb>{}) {
        EXPECT_GE(pixels_of(p, given, side_within), least_side_pixels)
            << what << "\n  expected at least " << least_side_pixels << " pixels of the side's "
            << rgb_text(given) << ", got " << pixels_of(p, given, side_within);
        EXPECT_GT(pixels_of(p, given, within), 0)
            << what << "\n  expected some pixels of exactly the side's " << rgb_text(given);
    }
    if (o.white_background && !may_show(o, palette[yellow])) {
        EXPECT_EQ(pixels_of(p, palette[yellow], alike_distance), 0)
            << what << "\n  expected no yellow " << rgb_text(palette[yellow]) << " on white";
    }
}

struct Case {
    std::vector<std::string> arguments;
};

const std::vector<Case> render_cases = {
    // Lines (and meshes below), each piece a polyline.
    {{"--style=lines", "--box=off", eggcrate_expression}},
    {{"--style=lines", "--box=off", "--background=white", eggcrate_expression}},
    {{"--style=lines", "--box=off", ripple_expression}},
    {{"--style=lines", "--box=off", "--view=-2,1.5,1.2", "--top=height", "--under=darkgray",
      hill_expression}},
    {{"--style=lines", "--box=off", "--background=white", "--view=-2,1.5,1.2", "--top=height",
      "--under=lightgray", hill_expression}},
    {{"--style=lines", "--box=off", "--size=200x130", "--view=1,-3,2", "--top=lightred",
      "--under=cyan", "x*x/4 - y"}},
    // Meshes: the other family's pieces between the curves, from sides where it runs
    // slanted, and straight down the middle of the picture.
    {{"--box=off", "--mesh", eggcrate_expression}},
    {{"--box=off", "--mesh", "--background=white", "--view=-2,1.5,1.2", "--top=height",
      "--under=darkgray", hill_expression}},
    {{"--box=off", "--mesh", "-n", "40", "--view=3,0,1", "--top=yellow", "--under=lightblue",
      eggcrate_expression}},
    {{"--box=off", "--mesh", "--size=200x130", "--view=1,-3,2", "--top=lightred", "--under=cyan",
      "x*x/4 - y"}},
    // The box, its numbers and axis names, the colour bar and a title, on black and on white:
    // maps with tables, the bands (whose yellow turns brown on white), #rrggbb sides.
    {{"--style=lines", "--title=eggcrate", "--top=height", eggcrate_expression}},
    {{"--style=lines", "--background=white", "--title=x y exp(-(x\xc2\xb2 + y\xc2\xb2)/8)",
      "--view=-2,1.5,1.2", "--top=height", "--colormap=magma", "--under=#3366cc", hill_expression}},
    {{"--style=lines", "--background=white", "--title=eggcrate", "--top=height", "--colormap=bands",
      eggcrate_expression}},
    {{"--style=lines", "--title=ripple", "--top=#ff8800", "--under=#2255aa", ripple_expression}},
    {{"--style=lines", "--background=white", "--top=#1b9e77", "--under=#d95f02", "--x-label=east",
      "--y-label=north", "--z-label=height", eggcrate_expression}},
    {{"--background=white", "--mesh", "--view=-2,1.5,1.2", "--top=height", "--colormap=cividis",
      "--under=darkgray", hill_expression}},
    // Filled, the default: the fill one image beneath the lines, box and text; unshaded, the
    // sides' own colours in it.
    {{"--box=off", eggcrate_expression}},
    {{"--background=white", "--title=ripple", ripple_expression}},
    {{"--light=off", "--top=#ff8800", "--under=#2255aa", "--view=-2,1.5,1.2", hill_expression}},
    {{"--style=filled+mesh", "-n", "40", "--background=white", "--view=-2,1.5,1.2",
      hill_expression}},
};

// A kind of vector file and a program that draws it: the file's ending, and the command that
// makes base-raster.png of it for a picture width x height pixels (larger, its top-left
// corner the picture, when `cut`).
struct Kind {
    std::string ending;
    std::string (*raster)(const std::string& file, const std::string& base, int width, int height);
    bool cut = false;
};

const Kind librsvg{".svg", [](const std::string& file, const std::string& base, int, int) {
                       return "rsvg-convert " + file + " -o " + base + "-raster.png";
                   }};
const Kind poppler{".pdf", [](const std::string& file, const std::string& base, int, int) {
                       return "pdftoppm -png -r 72 -aa no -aaVector no -singlefile " + file + " " +
                              base + "-raster";
                   }};
// Headless Chromium shows a window smaller than its usual size wrongly: the screenshot is of
// at least that size, the picture its top-left corner. Its profile is the case's own.
constexpr int least_window_width = 640, least_window_height = 480;  // pixels
constexpr int chromium_seconds = 120;  // a run that takes longer has hung
const Kind chromium{
    ".svg",
    [](const std::string& file, const std::string& base, int width, int height) {
        return "timeout " + std::to_string(chromium_seconds) +
               " chromium --headless --disable-gpu --no-sandbox "
               "--hide-scrollbars --run-all-compositor-stages-before-draw "
               "--user-data-dir=" +
               base + "-profile --screenshot=" + base + "-raster.png" +
               " --window-size=" + std::to_string(std::max(width, least_window_width)) + "," +
               std::to_string(std::max(height, least_window_height)) + " file://" + file;
    },
    true};

// The top-left width x height pixels of p.
Picture top_left(const Picture& p, int width, int height)
{
    Picture cut = p;
    cut.width = width;
    cut.height = height;
    cut.rgb.clear();
    for (int y = 0; y < height; ++y) {
        const auto row = p.rgb.begin() + std::ptrdiff_t(y) * p.width * 3;
        cut.rgb.insert(cut.rgb.end(), row, row + std::ptrdiff_t(width) * 3);
    }
    return cut;
}

// The case drawn as a PNG, an SVG (well-formed; its text's places and colours) and the
// kind's file, the file's raster like the PNG: at least `least` of the lit pixels outside the
// text of each with a pixel alike within one pixel in the other; both pictures, and the
// text, in the colours the options give.
void expect_renders_as_png(const Case& c, const Kind& kind, double least, const std::string& base)
{
    const Options o = options_of(c.arguments);
    std::vector<std::string> png_run = c.arguments, svg_run = c.arguments, vector_run = c.arguments;
    png_run.insert(png_run.begin(), {"-o", base + ".png"});
    svg_run.insert(svg_run.begin(), {"-o", base + ".svg"});
    vector_run.insert(vector_run.begin(), {"-o", base + kind.ending});
    ASSERT_EQ(run_program("surface", {}, png_run).status, 0) << shown(png_run);
    ASSERT_EQ(run_program("surface", {}, svg_run).status, 0) << shown(svg_run);
    if (kind.ending != ".svg") {
        ASSERT_EQ(run_program("surface", {}, vector_run).status, 0) << shown(vector_run);
    }
    EXPECT_TRUE(tool_ok("xmllint --noout " + base + ".svg"))
        << "not well-formed XML: " << shown(svg_run);
    const std::string svg = read_text(base + ".svg");
    const std::vector<TextRun> runs = text_runs(svg);
    const Rgb text_colour = shown_colour(o, box_colour(o));
    for (const TextRun& t : runs)
        EXPECT_EQ(t.colour, text_colour)
            << shown(svg_run) << "\n  the text '" << t.text << "': expected the colour "
            << rgb_text(text_colour) << ", got " << rgb_text(t.colour);
    // The lines of the box, the sides' #rrggbb and the colour bar's ends in exactly their
    // colours.
    std::vector<Rgb> strokes = filled(o) ? std::vector<Rgb>{} : given_sides(o);
    EXPECT_EQ(svg.find("<image ") != std::string::npos, filled(o))
        << shown(svg_run) << "\n  expected the fill as an image where it is filled, and only there";
    if (o.box) strokes.push_back(text_colour);
    if (const ColourMap* map = map_drawn(o); o.box && map != nullptr)
        strokes.insert(strokes.end(), {colour_map_rgb(*map, 0.0), colour_map_rgb(*map, 1.0)});
    for (const Rgb stroke : strokes) {
        char group[sizeof "<g stroke=\"#rrggbb\">"];
        std::snprintf(group, sizeof group, "<g stroke=\"#%02x%02x%02x\">", stroke.r, stroke.g,
                      stroke.b);
        EXPECT_NE(svg.find(group), std::string::npos)
            << shown(svg_run) << "\n  expected lines in " << rgb_text(stroke) << ": " << group;
    }
    EXPECT_EQ(runs.empty(), !o.box && o.title.empty())
        << shown(svg_run) << "\n  expected text where the box or a title is, got " << runs.size()
        << " runs";

    const Picture want = read_png(base + ".png");
    ASSERT_TRUE(want.ok) << shown(png_run);
    const std::string raster = kind.raster(base + kind.ending, base, want.width, want.height);
    ASSERT_TRUE(tool_ok(raster)) << shown(vector_run) << "\n  " << raster;
    Picture got = read_png(base + "-raster.png");
    ASSERT_TRUE(got.ok) << shown(vector_run) << "\n  " << raster;
    if (kind.cut && got.width >= want.width && got.height >= want.height)
        got = top_left(got, want.width, want.height);
    ASSERT_EQ(got.width, want.width) << shown(vector_run) << "\n  " << raster;
    ASSERT_EQ(got.height, want.height) << shown(vector_run) << "\n  " << raster;

    expect_colours(want, o, runs, 0.0, shown(png_run));
    expect_colours(got, o, runs, alike_distance, shown(vector_run) + "\n  " + raster);
    const Rgb background = background_of(o);
    const std::vector<bool> in_text = text_pixels(runs, want);
    const double png_in_vector = matched_share(want, got, background, in_text);
    const double vector_in_png = matched_share(got, want, background, in_text);
    // Each run's glyphs where the PNG's are, looked for within text_slack of its cells (the
    // ticks lie farther): its top and bottom rows within text_slack, its first and last
    // columns within the other font's side bearings.
    constexpr int most_bearing = glyph_width / 2;  // pixels
    for (const TextRun& t : runs) {
        const Area around = t.cells.grown(text_slack);
        const Area a = text_extent(want, t.colour, around, background, 0.0);
        const Area b = text_extent(got, t.colour, around, background, alike_distance);
        if (a.empty() || b.empty()) continue;  // said above
        const bool near = std::abs(a.top - b.top) <= text_slack &&
                          std::abs(a.bottom - b.bottom) <= text_slack &&
                          std::abs(a.left - b.left) <= most_bearing &&
                          std::abs(a.right - b.right) <= most_bearing;
        EXPECT_TRUE(near) << shown(vector_run) << "\n  " << raster << "\n  the text '" << t.text
                          << "' in the cells " << area_text(t.cells)
                          << ": expected its pixels where the PNG's are, " << area_text(a)
                          << ", got " << area_text(b);
    }
    EXPECT_GE(png_in_vector, least)
        << shown(vector_run) << "\n  " << raster << "\n  expected at least " << least
        << " of the PNG's lit pixels near the picture's, got " << png_in_vector;
    EXPECT_GE(vector_in_png, least)
        << shown(vector_run) << "\n  " << raster << "\n  expected at least " << least
        << " of the picture's lit pixels near the PNG's, got " << vector_in_png;
}

TEST(VectorPictures, FilesAreWellFormedAndRenderAsThePng)
{
    int n = 0;
    for (const Case& c : render_cases)
        for (const Kind* kind : {&librsvg, &poppler})
            expect_renders_as_png(c, *kind, least_match,
                                  scratch_file("case-" + std::to_string(++n)));
}

// Every SVG as a browser shows it: headless Chromium, whose lines and text are smoothed,
// near the PNG too.
TEST(VectorPictures, SvgRendersInChromium)
{
    if (!tool_ok("command -v chromium"))
        GTEST_SKIP() << "chromium is not installed (scripts/deps full installs it)";
    constexpr double least_chromium_match = 0.9;  // of the lit pixels, each way
    int n = 0;
    for (const Case& c : render_cases)
        expect_renders_as_png(c, chromium, least_chromium_match,
                              scratch_file("chromium-" + std::to_string(++n)));
}

// Eggcrate's and ripple's functions at the default settings, filled, with the box, with its
// mesh over the fill, and eggcrate's as a mesh in two colours, fit in a paper.
TEST(VectorPictures, DefaultPicturesStaySmall)
{
    struct Sized {
        std::vector<std::string> arguments;
        long most_svg, most_pdf;  // bytes
    };
    const Sized pictures[] = {
        {{eggcrate_expression}, 300'000L, 200'000L},  // the fill's image, about 200 kB each
        {{ripple_expression}, 300'000L, 200'000L},
        // and some 20000 pieces of line over it
        {{"--style=filled+mesh", eggcrate_expression}, 600'000L, 300'000L},
        {{"--mesh", "--top=green", "--under=white", eggcrate_expression}, 400'000L, 200'000L}};
    for (const Sized& picture : pictures)
        for (const auto& [ending, most] :
             {std::pair{".svg", picture.most_svg}, std::pair{".pdf", picture.most_pdf}}) {
            const std::string out = scratch_file(std::string("small") + ending);
            std::vector<std::string> arguments = {"-o", out};
            arguments.insert(arguments.end(), picture.arguments.begin(), picture.arguments.end());
            ASSERT_EQ(run_program("surface", {}, arguments).status, 0) << shown(arguments);
            struct stat st {};
            ASSERT_EQ(stat(out.c_str(), &st), 0);
            EXPECT_LE(long(st.st_size), most) << shown(arguments);
        }
}

// The box's edges are straight lines from end to end, not the staircase of their pixels:
// of a box seen from above at a slant, at least the nine edges in front of the surface.
TEST(VectorPictures, BoxEdgesAreStraightLines)
{
    constexpr double long_line = 100.0;  // pixels, shorter than every edge of this box
    constexpr int edges_in_front = 9;
    const std::string box_group = "<g stroke=\"#aaaaaa\">";  // lightgray, the box's on black
    const std::string out = scratch_file("box.svg");
    const std::vector<std::string> arguments = {"-o", out, "x*x - y*y"};
    ASSERT_EQ(run_program("surface", {}, arguments).status, 0) << shown(arguments);
    const std::string svg = read_text(out);
    const std::regex two_points(R"re(<path d="M([-0-9.]+) ([-0-9.]+)L([-0-9.]+) ([-0-9.]+)"/>)re");
    int long_lines = 0;
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), two_points);
         m != std::sregex_iterator(); ++m) {
        const std::size_t group = svg.rfind("<g stroke=", std::size_t(m->position()));
        if (group == std::string::npos || svg.compare(group, box_group.size(), box_group) != 0)
            continue;
        const double dx = std::stod((*m)[3]) - std::stod((*m)[1]);
        const double dy = std::stod((*m)[4]) - std::stod((*m)[2]);
        if (std::hypot(dx, dy) >= long_line) ++long_lines;
    }
    EXPECT_GE(long_lines, edges_in_front)
        << shown(arguments) << "\n  expected at least " << edges_in_front << " lines of two points "
        << long_line << " pixels long or more in the box's colour, got " << long_lines;
}

// The user's text is text of the document: escaped for XML, Latin-1 as references.
TEST(VectorPictures, TextIsEscapedText)
{
    const std::string out = scratch_file("text.svg");
    const std::vector<std::string> arguments = {"-o", out, "--title=a<b & \"c\" > d\xc3\xa9",
                                                "--z-label=h]]>", "x - y/2"};
    ASSERT_EQ(run_program("surface", {}, arguments).status, 0) << shown(arguments);
    EXPECT_TRUE(tool_ok("xmllint --noout " + out)) << shown(arguments);
    const std::string svg = read_text(out);
    for (const std::string& want : {std::string(">a&lt;b &amp; &quot;c&quot; &gt; d&#xE9;</text>"),
                                    std::string(">h]]&gt;</text>")})
        EXPECT_NE(svg.find(want), std::string::npos)
            << shown(arguments) << "\n  expected the text " << want;
}

// -o - with --format=svg writes the document to standard output.
TEST(VectorPictures, FormatSaysTheKindForStandardOutput)
{
    const std::vector<std::string> arguments = {"--format=svg", "-o", "-", "x*y"};
    const ChildResult run = run_program("surface", {}, arguments);
    EXPECT_EQ(run.status, 0) << shown(arguments) << run.output;
    EXPECT_EQ(run.standard_output.rfind("<?xml", 0), 0u) << shown(arguments);
    EXPECT_NE(run.standard_output.find("</svg>\n"), std::string::npos) << shown(arguments);
}

// Writing fails as for the PNG, whichever the kind: one line naming the file, the status,
// and an older file kept whole with its mode.
TEST(VectorPictures, FailedWritesAreSaidAsForThePng)
{
    for (const std::string ending : {".png", ".svg", ".pdf"}) {
        const std::vector<std::string> into_nowhere = {"-o", "/nonexistent-folder/x" + ending, "x"};
        const ChildResult nowhere = run_program("surface", {}, into_nowhere);
        EXPECT_EQ(nowhere.status, 2) << shown(into_nowhere);
        EXPECT_EQ(nowhere.output,
                  "surface: --output: cannot write into the folder '/nonexistent-folder': No "
                  "such file or directory\n")
            << shown(into_nowhere);

        const std::vector<std::string> full = {"--format=" + ending.substr(1), "-o", "-", "x"};
        const ChildResult to_full =
            run_program("surface", {}, full, [] { std::freopen("/dev/full", "w", stdout); });
        EXPECT_EQ(to_full.status, 1) << shown(full) << " > /dev/full";
        EXPECT_EQ(to_full.output,
                  "surface: cannot write the standard output: No space left on "
                  "device\n")
            << shown(full) << " > /dev/full";

        const std::string kept = scratch_file("kept" + ending);
        {
            std::ofstream(kept) << "old";
        }
        ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
        const std::vector<std::string> replace = {"-o", kept, "x"};
        EXPECT_EQ(run_program("surface", {}, replace).status, 0) << shown(replace);
        struct stat st {};
        ASSERT_EQ(stat(kept.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << shown(replace);
        EXPECT_NE(read_text(kept), "old") << shown(replace);
    }
}

// Scales that show a sliver of the surface, or lie far past what a float holds: each ends
// with a well-formed document, or refuses on one line with status 2; a picture whose
// joining stepped its lines off the picture would not end in the test's time.
TEST(VectorPictures, FarScalesEndWithAPictureOrOneLine)
{
    for (const std::string scale : {"1e7", "1e12", "1e30"})
        for (const std::string ending : {".svg", ".pdf"}) {
            const std::string out = scratch_file(std::string("far-").append(scale).append(ending));
            const std::vector<std::string> arguments = {"--scale=" + scale, "x*y", "-o", out};
            const ChildResult run = run_program("surface", {}, arguments);
            const bool one_line = run.status == 2 && !run.output.empty() &&
                                  run.output.find('\n') == run.output.size() - 1;
            EXPECT_TRUE(run.status == 0 || one_line)
                << shown(arguments) << "\n  expected status 0, or 2 and one line; got status "
                << run.status << " and:\n"
                << run.output;
            if (run.status != 0) continue;
            const std::string document = read_text(out);
            const bool whole = ending == ".svg" ? tool_ok("xmllint --noout " + out)
                                                : document.rfind("%PDF-", 0) == 0 &&
                                                      document.find("%%EOF") != std::string::npos;
            EXPECT_TRUE(whole) << shown(arguments) << "\n  expected a whole " << ending
                               << " document, got " << document.size() << " bytes";
        }
}

}  // namespace
