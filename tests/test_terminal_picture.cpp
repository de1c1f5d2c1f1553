// The framebuffer as a terminal shows it: what is chosen, where it goes, and that thin lines stay.
#include "gfx/screens/terminal/terminal_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "support.h"
#include "test_terminal_images.h"

namespace {

struct Detection {
    std::vector<const char*> environment;
    bool usable;
    PictureKind picture;
    ColourDepth depth;
};

std::ostream& operator<<(std::ostream& os, const Detection& d)
{
    for (const char* e : d.environment) os << e << ' ';
    return os;
}

TEST(DetectAbilities, FromTheEnvironment)
{
    using K = PictureKind;
    using D = ColourDepth;
    const Detection cases[] = {
        {{}, false, K::symbols, D::indexed_16},
        {{"TERM="}, false, K::symbols, D::indexed_16},
        {{"TERM=dumb"}, false, K::symbols, D::indexed_16},
        {{"TERM=linux"}, true, K::symbols, D::indexed_16},
        {{"TERM=xterm"}, true, K::symbols, D::indexed_256},
        {{"TERM=xterm", "COLORTERM=truecolor"}, true, K::symbols, D::truecolor},
        {{"TERM=xterm-256color"}, true, K::symbols, D::truecolor},
        {{"TERM=xterm-kitty"}, true, K::kitty, D::truecolor},
        {{"TERM=foot"}, true, K::sixel, D::indexed_256},
        {{"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}, true, K::iterm2, D::truecolor},
        // A name that tells its colours: no more than it says.
        {{"TERM=xterm-16color"}, true, K::symbols, D::indexed_16},
        {{"TERM=xterm-16color", "COLORTERM=truecolor"}, true, K::symbols, D::indexed_16},
        {{"TERM=rxvt-16color"}, true, K::symbols, D::indexed_16},
        {{"TERM=screen-16color"}, true, K::symbols, D::indexed_16},
        {{"TERM=rxvt-88color"}, true, K::symbols, D::indexed_16},
        {{"TERM=xterm-8color"}, true, K::symbols, D::indexed_8},
        {{"TERM=linux"}, true, K::symbols, D::indexed_16},
    };
    for (const Detection& c : cases) {
        std::vector<const char*> env = c.environment;
        env.push_back(nullptr);
        const TerminalAbilities got = detect_abilities(env.data());
        EXPECT_EQ(got.usable, c.usable) << c;
        if (!c.usable) continue;
        EXPECT_EQ(int(got.picture), int(c.picture)) << c;
        EXPECT_EQ(int(got.depth), int(c.depth)) << c;
    }
}

struct Placement {
    const char* name;
    PictureKind kind;
    int term_columns, term_rows;
    CellSize cell;
    PictureLayout expected;  // left, top, columns, rows, cell w/h, padded w/h
    int image_width = 640, image_height = 480;
};

TEST(LayOut, WholeCellsWhenTheCellIsKnownOtherwiseFitted)
{
    using K = PictureKind;
    const Placement cases[] = {
        // 8 x 16 cells divide 640 x 480 exactly: 80 x 30 cells, centred above the free last row.
        {"image_exact_cells", K::sixel, 100, 40, {8, 16}, {10, 4, 80, 30, 8, 16, 640, 480}},
        // 9 x 18 cells do not: 72 x 27 cells, the picture padded to 648 x 486.
        // Sixels come in bands of 6 rows: 29 rows of 17 pixels hold 82 bands, 492 rows.
        {"sixel_whole_bands", K::sixel, 100, 40, {9, 17}, {14, 5, 72, 29, 9, 17, 648, 492}},
        {"image_padded_cells", K::kitty, 100, 40, {9, 18}, {14, 6, 72, 27, 9, 18, 648, 486}},
        // 100 rows are 17 bands, 102 rows: 11 cells of 10, cut to 108, not 10 cells cut to 96.
        {"sixel_bands_beyond_the_cells",
         K::sixel,
         100,
         40,
         {10, 10},
         {45, 14, 10, 11, 10, 10, 100, 108},
         100,
         100},
        {"image_of_another_size",
         K::kitty,
         100,
         40,
         {9, 17},
         {44, 17, 12, 4, 9, 17, 108, 68},
         100,
         60},
        // Too small a terminal for the picture pixel for pixel: fitted in, 23 rows of 24.
        {"image_too_large", K::sixel, 80, 24, {10, 20}, {9, 0, 61, 23, 10, 20, 0, 0}},
        {"image_unknown_cell", K::iterm2, 80, 24, {}, {9, 0, 61, 23, 0, 0, 0, 0}},
        // Symbols always fit the terminal: as high as it is here, centred across.
        {"symbols_full_height", K::symbols, 100, 30, {}, {10, 0, 80, 30, 0, 0, 0, 0}},
        {"symbols_full_width", K::symbols, 60, 40, {8, 16}, {0, 8, 60, 23, 8, 16, 0, 0}},
        {"symbols_no_size_told", K::symbols, 0, 0, {}, {8, 0, 64, 24, 0, 0, 0, 0}},
    };
    for (const Placement& c : cases) {
        const PictureLayout got =
            lay_out(c.kind, c.image_width, c.image_height, c.term_columns, c.term_rows, c.cell);
        const PictureLayout& e = c.expected;
        auto text = [](const PictureLayout& l) {
            return "at " + std::to_string(l.left) + "," + std::to_string(l.top) + " " +
                   std::to_string(l.columns) + "x" + std::to_string(l.rows) + " cells of " +
                   std::to_string(l.cell_width) + "x" + std::to_string(l.cell_height) +
                   ", padded to " + std::to_string(l.padded_width) + "x" +
                   std::to_string(l.padded_height);
        };
        EXPECT_EQ(text(got), text(e)) << c.name;
    }
}

constexpr ColourDepth symbol_depths[] = {ColourDepth::truecolor, ColourDepth::indexed_256,
                                         ColourDepth::indexed_16, ColourDepth::indexed_8};

const char* depth_name(ColourDepth depth)
{
    switch (depth) {
    case ColourDepth::truecolor: return "true colour";
    case ColourDepth::indexed_256: return "256 colours";
    case ColourDepth::indexed_16: return "16 colours";
    case ColourDepth::indexed_8: return "8 colours";
    case ColourDepth::two_colours: return "2 colours";
    }
    return "?";
}

// What the terminal is told for each palette colour, by depth: its RGB; the nearest of
// xterm's 240 fixed colours; its ANSI number (the same 16 colours in another order, brown
// ANSI 3); the ANSI number without its bright half, dark grey as light grey.
int told(ColourDepth depth, int index)
{
    static const int rgb[palette_size] = {
        0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
        0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff};
    static const int xterm_240[palette_size] = {16,  19, 34, 37, 124, 127, 130, 248,
                                                240, 63, 83, 87, 203, 207, 227, 231};
    static const int ansi[palette_size] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    static const int ansi_8[palette_size] = {0, 4, 2, 6, 1, 5, 3, 7, 7, 4, 2, 6, 1, 5, 3, 7};
    switch (depth) {
    case ColourDepth::truecolor: return rgb[index];
    case ColourDepth::indexed_256: return xterm_240[index];
    case ColourDepth::indexed_16: return ansi[index];
    case ColourDepth::indexed_8: return ansi_8[index];
    case ColourDepth::two_colours: break;
    }
    return -1;
}

bool blank(char32_t symbol)
{
    return symbol == U' ' || symbol == U'\u2800';  // a space, or braille with no dots
}

// Whether a cell shows `ink` on `ground` as the terminal is told them: a symbol in the ink
// on the ground, or its inverse.
bool shows(const SymbolCell& c, int ink, int ground)
{
    if (blank(c.symbol)) return c.background == ink;
    return (c.foreground == ink && c.background == ground) ||
           (c.foreground == ground && c.background == ink);
}

bool dark(const SymbolCell& c, int black)
{
    return blank(c.symbol) ? c.background == black : c.foreground == black && c.background == black;
}

std::vector<SymbolCell> symbols_of(const std::uint8_t* pixels, int width, int height, int stride,
                                   ColourDepth depth, const PictureLayout& layout)
{
    const char* const environment[] = {"TERM=xterm-256color", nullptr};
    TerminalPicture picture({PictureKind::symbols, depth, true}, layout, environment);
    const std::string text = picture.frame({pixels, width, height, stride}, 0, height - 1);
    EXPECT_FALSE(text.empty());
    return picture.cells();
}

// One-pixel lines on black in each colour, the picture drawn at half its size: line c runs
// across cell row c, over its first c % 8 + 1 cells, high in the cells of odd rows and low
// in those of even ones.
constexpr int lines_width = 128;
constexpr int lines_height = 256;
constexpr int lines_columns = 8;  // cells: each covers 16 x 16 pixels
constexpr int lines_rows = 16;
constexpr int cell_pixels = 16;

struct Lines {
    std::uint8_t pixels[lines_height][lines_width] = {};
    Lines()
    {
        for (int c = 1; c < palette_size; ++c) {
            const int y = c * cell_pixels + (c % 2 ? 2 : 13);
            for (int x = 0; x < (c % lines_columns + 1) * cell_pixels; ++x)
                pixels[y][x] = std::uint8_t(c);
        }
    }
    static bool on_line(int row, int column) { return row > 0 && column <= row % lines_columns; }
};

TEST(SymbolPicture, EachCellShowsTheColoursInIt)
{
    static const Lines lines;
    PictureLayout layout;
    layout.columns = lines_columns;
    layout.rows = lines_rows;
    for (ColourDepth depth : symbol_depths) {
        const std::vector<SymbolCell> cells =
            symbols_of(&lines.pixels[0][0], lines_width, lines_height, lines_width, depth, layout);
        ASSERT_EQ(cells.size(), std::size_t(lines_columns * lines_rows));
        const int black = told(depth, 0);
        std::string expected;
        std::string got;
        for (int row = 0; row < lines_rows; ++row) {
            for (int column = 0; column < lines_columns; ++column) {
                const SymbolCell& c = cells[std::size_t(row) * lines_columns + std::size_t(column)];
                const bool line = Lines::on_line(row, column);
                const std::string want = line ? std::to_string(told(depth, row)) : ".";
                expected += want + ' ';
                if (line ? shows(c, told(depth, row), black) : dark(c, black)) {
                    got += want;
                } else {
                    got += '[';
                    got += std::to_string(c.foreground);
                    got += '/';
                    got += std::to_string(c.background);
                    got += ']';
                }
                got += ' ';
            }
            expected += '\n';
            got += '\n';
        }
        EXPECT_EQ(got, expected) << depth_name(depth) << " (a cell's ink, '.' none; [fg/bg] wrong)";
    }
}

// The committed pictures as palette indices.
struct Indexed {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

Indexed indexed(const std::string& name)
{
    const Picture picture = read_png(docs_dir() + "/" + name);
    Indexed out;
    if (!picture.ok) return out;
    out.width = picture.width;
    out.height = picture.height;
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
        int index = 0;
        for (int p = 0; p < palette_size; ++p)
            if (palette[p].r == picture.rgb[i] && palette[p].g == picture.rgb[i + 1] &&
                palette[p].b == picture.rgb[i + 2])
                index = p;
        out.pixels.push_back(std::uint8_t(index));
    }
    return out;
}

struct ThinLines {
    const char* picture;
    int colour;  // the cells whose pixels are this colour and black only
    const char* name;
};

// On a 120 x 40 terminal of 9 x 17 pixel cells, where a cell covers about 6 x 12 pixels:
// of the cells holding one colour on black, at least 95% show that colour on black.
TEST(SymbolPicture, ThinLinesKeepTheirColour)
{
    const ThinLines cases[] = {
        {"eggcrate.png", 15, "eggcrate's white"},
        {"eggcrate.png", 2, "eggcrate's green"},
        {"ripple.png", 2, "ripple's green"},
        {"ripple.png", 6, "ripple's brown"},
    };
    constexpr double least_share = 0.95;
    for (const ThinLines& t : cases) {
        const Indexed picture = indexed(t.picture);
        ASSERT_FALSE(picture.pixels.empty()) << t.picture;
        const PictureLayout layout =
            lay_out(PictureKind::symbols, picture.width, picture.height, 120, 40, {9, 17});
        const int drawn_width = layout.columns * 8;
        const int drawn_height = layout.rows * 8;
        for (ColourDepth depth :
             {ColourDepth::truecolor, ColourDepth::indexed_256, ColourDepth::indexed_16}) {
            const std::vector<SymbolCell> cells = symbols_of(
                picture.pixels.data(), picture.width, picture.height, picture.width, depth, layout);
            int counted = 0;
            int right = 0;
            for (int row = 0; row < layout.rows; ++row)
                for (int column = 0; column < layout.columns; ++column) {
                    // The picture's pixels under the cell, as the screen scales them.
                    const int x0 = column * 8 * picture.width / drawn_width;
                    const int x1 = std::max(x0 + 1, (column + 1) * 8 * picture.width / drawn_width);
                    const int y0 = row * 8 * picture.height / drawn_height;
                    const int y1 = std::max(y0 + 1, (row + 1) * 8 * picture.height / drawn_height);
                    bool only = true;
                    bool some = false;
                    for (int y = y0; y < y1; ++y)
                        for (int x = x0; x < x1; ++x) {
                            const int p =
                                picture.pixels[std::size_t(y) * std::size_t(picture.width) +
                                               std::size_t(x)];
                            if (p == t.colour) some = true;
                            else if (p != 0) only = false;
                        }
                    if (!some || !only) continue;
                    ++counted;
                    if (shows(cells[std::size_t(row) * std::size_t(layout.columns) +
                                    std::size_t(column)],
                              told(depth, t.colour), told(depth, 0)))
                        ++right;
                }
            ASSERT_GT(counted, 0) << t.name;
            const double share = double(right) / counted;
            std::cout << t.name << " in " << depth_name(depth) << ": " << right << " of " << counted
                      << " cells\n";
            EXPECT_GE(share, least_share) << t.name << " in " << depth_name(depth) << ": " << right
                                          << " of " << counted << " cells";
        }
    }
}

// A true-colour picture made in the test.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    RgbPicture(int w, int h, std::uint32_t fill = 0)
        : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill)
    {}
    RgbImage image() const { return {pixels.data(), width, height, width}; }
    std::uint32_t& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + x]; }
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + x]; }
};

int square_of(int v)
{
    return v * v;
}

double rgb_distance(std::uint32_t a, std::uint32_t b)
{
    const Rgb p = unpacked(a);
    const Rgb q = unpacked(b);
    return std::sqrt(double(square_of(p.r - q.r) + square_of(p.g - q.g) + square_of(p.b - q.b)));
}

std::string rgb_text(std::uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", unsigned(rgb));
    return text;
}

// Colour k of a picture of few colours: none of them one of the palette's 16.
std::uint32_t colour_number(int k)
{
    constexpr int step = 16;
    return packed({std::uint8_t(1 + k % step * step), std::uint8_t(2 + k / step % step * step),
                   std::uint8_t(100 + k / (step * step) * 50)});
}

constexpr int small_width = 96;  // pixels: 12 x 5 cells of 8 x 12, 10 bands of sixels
constexpr int small_height = 60;
constexpr int block = 4;  // pixels a side of one colour's block

// Blocks of 4 x 4 pixels in `count` colours, one after another, row by row.
RgbPicture in_colours(int count)
{
    RgbPicture p(small_width, small_height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.at(x, y) = colour_number((y / block * (p.width / block) + x / block) % count);
    return p;
}

// Every pixel its own colour: red across, green down.
RgbPicture gradient()
{
    RgbPicture p(small_width, small_height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.at(x, y) = packed({std::uint8_t(x * 255 / (small_width - 1)),
                                 std::uint8_t(y * 255 / (small_height - 1)), 128});
    return p;
}

// A sixel colour as the terminal reads it back: to the nearest percent.
std::uint32_t to_the_percent(std::uint32_t rgb)
{
    auto level = [](int l) { return std::uint8_t(((l * 100 + 127) / 255 * 255 + 50) / 100); };
    const Rgb c = unpacked(rgb);
    return packed({level(c.r), level(c.g), level(c.b)});
}

// The fixed sixel colours lie within 25 a channel of every colour, 43.3 in all; each
// channel read back to the percent adds at most 1.
constexpr double farthest_fixed_colour = 46;

struct TrueColourImage {
    const char* name;
    RgbPicture picture;
    PictureKind kind;
    int registers;    // sixels: the colours defined; 0: not sixels
    double farthest;  // from each pixel's colour, as the terminal reads it; 0: exactly
};

// A terminal of this kind, as chafa knows it.
const char* const* environment_of(PictureKind kind)
{
    static const char* const kitty[] = {"TERM=xterm-kitty", "KITTY_WINDOW_ID=1", nullptr};
    static const char* const iterm2[] = {"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app", nullptr};
    static const char* const sixel[] = {"TERM=foot", nullptr};
    if (kind == PictureKind::kitty) return kitty;
    return kind == PictureKind::iterm2 ? iterm2 : sixel;
}

std::vector<SentImage> sent(PictureKind kind, const std::string& text)
{
    if (kind == PictureKind::kitty) return kitty_images(text);
    if (kind == PictureKind::iterm2) return iterm2_images(text);
    return sixel_images(text);
}

// Pictures in more colours than the palette's, each sent pixel for pixel: kitty's and iTerm2's
// PNG files hold them exactly; sixels take a picture's own colours up to 256 (exactly, to the
// percent), else each pixel the nearest of a fixed 256.
TEST(TrueColourImages, ShowTheirColours)
{
    using K = PictureKind;
    const TrueColourImage cases[] = {
        {"kitty_gradient", gradient(), K::kitty, 0, 0},
        {"kitty_200_colours", in_colours(200), K::kitty, 0, 0},
        {"iterm2_gradient", gradient(), K::iterm2, 0, 0},
        {"sixel_200_colours", in_colours(200), K::sixel, 200, 0},
        {"sixel_256_colours", in_colours(256), K::sixel, 256, 0},
        {"sixel_257_colours", in_colours(257), K::sixel, 256, farthest_fixed_colour},
        {"sixel_gradient", gradient(), K::sixel, 256, farthest_fixed_colour},
    };
    for (const TrueColourImage& c : cases) {
        const RgbPicture& p = c.picture;
        const PictureLayout layout = lay_out(c.kind, p.width, p.height, 100, 40, {8, 12});
        TerminalPicture picture({c.kind, ColourDepth::truecolor, true}, layout,
                                environment_of(c.kind));
        const std::vector<SentImage> images =
            sent(c.kind, picture.frame(p.image(), 0, 0, p.height - 1));
        ASSERT_EQ(images.size(), 1u) << c.name;
        const SentImage& image = images[0];
        ASSERT_EQ(image.width, p.width) << c.name;
        ASSERT_EQ(image.height, p.height) << c.name;
        if (c.registers > 0) {
            EXPECT_EQ(image.registers, c.registers) << c.name;
        }
        int wrong = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const std::uint32_t want =
                    c.kind == K::sixel && c.farthest == 0 ? to_the_percent(p.at(x, y)) : p.at(x, y);
                const std::uint32_t got = image.at(x, y);
                const bool right =
                    c.farthest == 0 ? got == want : rgb_distance(got, want) <= c.farthest;
                if (!right && wrong++ < 3)
                    ADD_FAILURE() << c.name << ": pixel " << x << "," << y << " of "
                                  << rgb_text(p.at(x, y)) << ": expected " << rgb_text(want)
                                  << (c.farthest > 0 ? " or within " + std::to_string(c.farthest)
                                                     : std::string())
                                  << ", got " << rgb_text(got);
            }
        EXPECT_EQ(wrong, 0) << c.name << ": pixels wrong";
    }
}

// A true-colour picture in the palette's 16 alone goes out as the 16-colour picture does,
// byte for byte, on every kind of image: here Lines upside down, whose colours come white
// first, in no order of the palette's.
TEST(TrueColourImages, InThePalettesColoursAreThe16ColourFrame)
{
    static const Lines lines;
    std::vector<std::uint8_t> indices;
    RgbPicture rgb(lines_width, lines_height);
    for (int y = 0; y < lines_height; ++y)
        for (int x = 0; x < lines_width; ++x) {
            indices.push_back(lines.pixels[lines_height - 1 - y][x]);
            rgb.at(x, y) = packed(palette[indices.back()]);
        }
    for (PictureKind kind : {PictureKind::kitty, PictureKind::iterm2, PictureKind::sixel})
        for (const CellSize cell : {CellSize{8, 16}, CellSize{}}) {  // as it is, or fitted
            const PictureLayout layout = lay_out(kind, lines_width, lines_height, 20, 20, cell);
            TerminalPicture indexed({kind, ColourDepth::truecolor, true}, layout,
                                    environment_of(kind));
            TerminalPicture true_colour({kind, ColourDepth::truecolor, true}, layout,
                                        environment_of(kind));
            EXPECT_EQ(true_colour.frame(rgb.image(), 0, 0, lines_height - 1),
                      indexed.frame({indices.data(), lines_width, lines_height, lines_width}, 0,
                                    lines_height - 1))
                << int(kind) << (cell.width ? " pixel for pixel" : " fitted");
        }
}

// A picture larger than the terminal is shrunk with every line kept: one pixel high in a
// colour of none of the 16, on white, 640 x 480 pixels on 40 x 12 cells of 10 x 20, where
// each pixel shown covers two or three rows.
TEST(TrueColourImages, ShrunkKeepThinLinesOnTheirBackground)
{
    constexpr std::uint32_t white = 0xffffff;
    constexpr std::uint32_t line = 0xc81e5a;
    constexpr int line_row = 241;
    RgbPicture p(640, 480, white);
    for (int x = 0; x < p.width; ++x) p.at(x, line_row) = line;
    for (PictureKind kind : {PictureKind::kitty, PictureKind::iterm2, PictureKind::sixel}) {
        const PictureLayout layout = lay_out(kind, p.width, p.height, 40, 12, {10, 20});
        TerminalPicture picture({kind, ColourDepth::truecolor, true}, layout, environment_of(kind));
        const std::vector<SentImage> images =
            sent(kind, picture.frame(p.image(), white, 0, p.height - 1));
        ASSERT_EQ(images.size(), 1u) << int(kind);
        const SentImage& image = images[0];
        ASSERT_LT(image.height * 2, p.height) << int(kind);
        const std::uint32_t want = kind == PictureKind::sixel ? to_the_percent(line) : line;
        int columns_with_line = 0;
        for (int x = 0; x < image.width; ++x)
            for (int y = 0; y < image.height; ++y)
                if (image.at(x, y) == want) {
                    ++columns_with_line;
                    break;
                }
        EXPECT_EQ(columns_with_line, image.width)
            << int(kind) << ": columns of " << image.width << " showing the line";
    }
}

// A colour of the symbols' true-colour test, as each depth tells it: 0xRRGGBB, the nearest of
// xterm's 240, the ANSI number of the palette's nearest, and that without its bright half.
struct ToldColour {
    std::uint32_t rgb;
    int xterm_240, ansi, ansi_8;
};

int told(ColourDepth depth, const ToldColour& c)
{
    switch (depth) {
    case ColourDepth::truecolor: return int(c.rgb);
    case ColourDepth::indexed_256: return c.xterm_240;
    case ColourDepth::indexed_16: return c.ansi;
    case ColourDepth::indexed_8: return c.ansi_8;
    case ColourDepth::two_colours: break;
    }
    return -1;
}

// The symbols of a true-colour picture: as in Lines, line c (1..7) on cell row c over its
// first c + 1 cells, in colours of none of the 16, on a dark blue-grey of none of them either;
// cell row 8 two shades and no background, the upper half of each cell in the one, the lower in
// the other. Each cell shows its colours, on the background where it has it, told the terminal
// as the palette's colours are.
TEST(SymbolPicture, TrueColourCellsShowTheirColours)
{
    const ToldColour background = {0x101820, 234, 0, 0};
    const ToldColour line_colours[] = {
        {},
        {0xc81e5a, 161, 9, 1},
        {0x0aa014, 34, 2, 2},
        {0xfac83c, 221, 11, 3},
        {0x5a5ae6, 62, 12, 4},
        {0xf0f0f0, 255, 15, 7},
        {0x783c0a, 94, 3, 3},
        {0x00c8c8, 44, 6, 6},
    };
    const ToldColour upper = {0xb46464, 131, 9, 1};  // the one farther from the background
    const ToldColour lower = {0x3c8c3c, 65, 8, 7};
    constexpr int last_line = 7;
    constexpr int shaded_row = 8;
    // Cell row 9: a line in the first colour near the top of each cell, and in its first half
    // a second, dim, line near the bottom, nearer the background than the ink: drawn as ink.
    constexpr int dim_row = 9;
    constexpr std::uint32_t dim = 0x28323c;
    // Cell row 10: a thin line in the upper shade over a thick one in the lower, on the
    // background: the upper stands out most, and the lower is drawn as it.
    constexpr int three_colour_row = 10;

    RgbPicture p(lines_width, lines_height, background.rgb);
    for (int c = 1; c <= last_line; ++c) {
        const int y = c * cell_pixels + (c % 2 ? 2 : 13);
        for (int x = 0; x < (c + 1) * cell_pixels; ++x) p.at(x, y) = line_colours[c].rgb;
    }
    for (int y = 0; y < cell_pixels; ++y)
        for (int x = 0; x < lines_width; ++x)
            p.at(x, shaded_row * cell_pixels + y) = y < cell_pixels / 2 ? upper.rgb : lower.rgb;
    for (int x = 0; x < lines_width; ++x) {
        for (int y : {1, 2}) p.at(x, dim_row * cell_pixels + y) = line_colours[1].rgb;
        if (x < lines_width / 2)
            for (int y : {13, 14}) p.at(x, dim_row * cell_pixels + y) = dim;
        p.at(x, three_colour_row * cell_pixels + 2) = upper.rgb;
        for (int y = 8; y < 14; ++y) p.at(x, three_colour_row * cell_pixels + y) = lower.rgb;
    }

    PictureLayout layout;
    layout.columns = lines_columns;
    layout.rows = lines_rows;
    const char* const environment[] = {"TERM=xterm-256color", nullptr};
    for (ColourDepth depth : symbol_depths) {
        TerminalPicture picture({PictureKind::symbols, depth, true}, layout, environment);
        EXPECT_FALSE(picture.frame(p.image(), background.rgb, 0, p.height - 1).empty());
        const std::vector<SymbolCell> cells = picture.cells();
        ASSERT_EQ(cells.size(), std::size_t(lines_columns * lines_rows));
        const int ground = told(depth, background);
        std::string expected;
        std::string got;
        for (int row = 0; row < lines_rows; ++row) {
            for (int column = 0; column < lines_columns; ++column) {
                const SymbolCell& c = cells[std::size_t(row) * lines_columns + std::size_t(column)];
                int ink = -1;
                int under = ground;
                if (row >= 1 && row <= last_line && column <= row)
                    ink = told(depth, line_colours[row]);
                if (row == shaded_row) ink = told(depth, upper), under = told(depth, lower);
                if (row == dim_row) ink = told(depth, line_colours[1]);
                if (row == three_colour_row) ink = told(depth, upper);
                const std::string want =
                    ink < 0 ? "." : std::to_string(ink) + "/" + std::to_string(under);
                expected += want + ' ';
                if (ink < 0 ? dark(c, ground) : shows(c, ink, under)) got += want;
                else
                    got += '[' + std::to_string(c.foreground) + '/' + std::to_string(c.background) +
                           ']';
                got += ' ';
            }
            expected += '\n';
            got += '\n';
        }
        EXPECT_EQ(got, expected) << depth_name(depth)
                                 << " (a cell's ink/ground, '.' the background; [fg/bg] wrong)";
        const auto symbol = [&](int column) {
            return cells[std::size_t(dim_row) * lines_columns + std::size_t(column)].symbol;
        };
        EXPECT_NE(symbol(0), symbol(lines_columns - 1))
            << depth_name(depth) << ": the dim line is not drawn";
    }
}

}  // namespace
