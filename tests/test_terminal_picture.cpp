// The framebuffer as a terminal shows it: what is chosen, where it goes, and that thin lines stay.
#include "gfx/screens/terminal/terminal_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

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

// A tiny line-art picture: one-pixel lines on black, drawn four times smaller than it is.
constexpr int fixture_width = 128;
constexpr int fixture_height = 64;
constexpr int fixture_columns = 8;  // cells: each covers 16 x 16 pixels
constexpr int fixture_rows = 4;
constexpr int cell_pixels = 16;
constexpr int white = 15;
constexpr int green = 2;
// Brighter than this shows on black; nothing is brighter where no line runs.
constexpr int dark_level = 30;
constexpr int full_level = 200;  // a white line in true colour, not greyed by averaging
constexpr int across_y = 20;     // the white line across, in cell row 1
constexpr int across_row = across_y / cell_pixels;

struct LineArt {
    std::uint8_t pixels[fixture_height][fixture_width] = {};
    bool on_line[fixture_rows][fixture_columns] = {};

    void set(int x, int y, std::uint8_t colour)
    {
        pixels[y][x] = colour;
        on_line[y / cell_pixels][x / cell_pixels] = true;
    }
};

LineArt line_art()
{
    LineArt art;
    for (int x = 8; x < 120; ++x) art.set(x, across_y, white);
    for (int y = 4; y < 60; ++y) art.set(88, y, green);                // down
    for (int x = 0; x < fixture_width; ++x) art.set(x, x / 2, white);  // a slope
    return art;
}

constexpr std::uint32_t no_colour = 0xffffffff;  // chafa's -1: the terminal's own colour

int brightest_channel(std::uint32_t rgb)
{
    if (rgb == no_colour) return 0;  // the default background here is dark
    return std::max({int(rgb >> 16 & 0xff), int(rgb >> 8 & 0xff), int(rgb & 0xff)});
}

bool blank(char32_t symbol)
{
    return symbol == U' ' || symbol == U'\u2800';  // a space, or braille with no dots
}

TEST(SymbolPicture, ThinLinesStayVisible)
{
    const LineArt art = line_art();
    const char* const environment[] = {"TERM=xterm-256color", nullptr};
    for (ColourDepth depth :
         {ColourDepth::truecolor, ColourDepth::indexed_256, ColourDepth::indexed_16}) {
        PictureLayout layout;
        layout.columns = fixture_columns;
        layout.rows = fixture_rows;
        TerminalPicture picture({PictureKind::symbols, depth, true}, layout, environment);
        const std::string text =
            picture.frame({&art.pixels[0][0], fixture_width, fixture_height, fixture_width}, 0,
                          fixture_height - 1);
        EXPECT_FALSE(text.empty());
        const std::vector<SymbolCell> cells = picture.cells();
        ASSERT_EQ(cells.size(), std::size_t(fixture_columns) * fixture_rows);
        std::string map;  // the cells as seen, '#' lit and '.' dark, for the failure message
        bool right = true;
        int dimmest_across = 255;  // of the cells the white line across runs through
        for (int row = 0; row < fixture_rows; ++row) {
            for (int column = 0; column < fixture_columns; ++column) {
                const SymbolCell& c =
                    cells[std::size_t(row) * fixture_columns + std::size_t(column)];
                const int ink = blank(c.symbol) ? 0 : brightest_channel(c.foreground);
                const int light = std::max(ink, brightest_channel(c.background));
                const bool lit = light > dark_level;
                map += lit ? '#' : '.';
                right = right && lit == art.on_line[row][column];
                if (row == across_row) dimmest_across = std::min(dimmest_across, light);
            }
            map += '\n';
        }
        std::string expected;
        for (const auto& line : art.on_line) {
            for (const bool on : line) expected += on ? '#' : '.';
            expected += '\n';
        }
        EXPECT_TRUE(right) << "depth " << int(depth) << "\nexpected\n"
                           << expected << "got\n"
                           << map;
        if (depth == ColourDepth::truecolor) {
            EXPECT_GE(dimmest_across, full_level) << "the line across lost its colour on shrinking";
        }
    }
}

}  // namespace
