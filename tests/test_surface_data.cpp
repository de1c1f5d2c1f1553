// Whole runs of surface --data: bad grids, grids of formulas, pipes, PNG tiles, the defaults.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/resource.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support.h"

namespace {

using Arguments = std::vector<std::string>;

std::string grids_dir()
{
    return EGG_GRIDS_DIR;
}

std::string scratch_file(const std::string& name)
{
    return scratch_dir() + "/" + name;
}

bool file_exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string shown(const Arguments& arguments)
{
    std::string line = "surface";
    for (const std::string& a : arguments) line += " '" + a + "'";
    return line;
}

// Runs surface with the arguments and -o `out`.
ChildResult run_surface(Arguments arguments, const std::string& out)
{
    arguments.insert(arguments.end(), {"-o", out});
    return run_program("surface", {}, arguments);
}

// Runs `sh -c 'cat FILE | surface --data=- ARGUMENTS -o OUT'`: the grid through a pipe.
ChildResult run_surface_on_pipe(const std::string& file, const std::string& arguments,
                                const std::string& out)
{
    const std::string command =
        "cat '" + file + "' | '" EGG_SURFACE "' --data=- " + arguments + " -o '" + out + "'";
    return run_in_child([&] {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    });
}

// A text grid written by the test: rows of values in the fewest digits that read back the same.
std::string write_grid(const std::string& name, const std::vector<std::vector<float>>& rows)
{
    std::string path = scratch_file(name);
    std::ofstream out(path);
    for (const std::vector<float>& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            char number[32];
            std::snprintf(number, sizeof number, "%.9g", double(row[c]));
            out << (c ? "," : "") << number;
        }
        out << "\n";
    }
    return path;
}

// The picture a finished run wrote; a failed check when there is none.
Picture picture_of(const ChildResult& run, const std::string& out, const std::string& what)
{
    EXPECT_EQ(run.status, 0) << what << ": " << run.output;
    Picture p = read_png(out);
    EXPECT_TRUE(p.ok) << what << ": no picture";
    return p;
}

// Drawn pixels of `a` with no drawn pixel of `b` at most one column and one row away: 0 when
// the two pictures agree within a pixel. Colours are not compared: where a curve grazes the
// horizon, a change in the last bit of a height can turn its top side into its underside.
std::size_t drawn_farther_than_one(const Picture& a, const Picture& b)
{
    const auto drawn = [](const Picture& p, int x, int y) {
        const std::size_t i = 3 * (std::size_t(y) * p.width + x);
        return p.rgb[i] != 0 || p.rgb[i + 1] != 0 || p.rgb[i + 2] != 0;
    };
    std::size_t far = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (!drawn(a, x, y)) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = x + dx >= 0 && x + dx < b.width && y + dy >= 0 && y + dy < b.height &&
                           drawn(b, x + dx, y + dy);
            far += !near;
        }
    }
    return far;
}

// The grid of z = f(x, y) at its points, laid out as surface lays a grid out.
std::vector<std::vector<float>> grid_of(const std::function<float(float, float)>& f, int rows,
                                        int columns, float x_min, float x_max, float y_min,
                                        float y_max)
{
    std::vector<std::vector<float>> grid(rows);
    for (int r = 0; r < rows; ++r) {
        const float y = float(y_max - r * (double(y_max) - y_min) / (rows - 1));
        for (int c = 0; c < columns; ++c)
            grid[r].push_back(f(float(x_min + c * (double(x_max) - x_min) / (columns - 1)), y));
    }
    return grid;
}

}  // namespace

TEST(SurfaceData, BadDataGetsItsLineAndStatusTwo)
{
    const std::string bad = grids_dir() + "/bad/";
    const std::string rgb =
        write_tile("rgb.png", {2, 2, 8, PNG_COLOR_TYPE_RGB, false, std::vector<std::uint16_t>(12)});
    const std::string thin =
        write_tile("thin.png", {3, 1, 8, PNG_COLOR_TYPE_GRAY, false, {1, 2, 3}});
    const std::string missing = scratch_file("no-such-grid.csv");
    const std::string grey = write_tile(
        "grey.png", {4, 4, 16, PNG_COLOR_TYPE_GRAY, false, std::vector<std::uint16_t>(16, 7)});
    const std::string cut = scratch_file("cut.png");  // grey.png without its last 20 bytes
    {
        std::ifstream in(grey, std::ios::binary);
        const std::string whole{std::istreambuf_iterator<char>(in), {}};
        std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() - 20);
    }
    const auto bytes_file = [](const std::string& name, const std::string& bytes) {
        std::string path = scratch_file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    const std::string jpeg = bytes_file("photo.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10));
    const std::string npz = bytes_file("dem.npz", std::string("PK\x03\x04\x14\0\0\0", 8));
    const std::string zeros = bytes_file("zeros.bin", "1,2\n3,4\n" + std::string(3, '\0'));
    const std::string irregular = bytes_file("irregular.xyz", "0 0 1\n1 0 2\n2.5 0 3\n0 1 4\n");
    struct Case {
        Arguments arguments;
        std::string message;  // all of standard error
    };
    const Case cases[] = {
        {{"--data=" + bad + "ragged.csv"},
         "surface: " + bad + "ragged.csv:5: 3 values, the first row has 4\n"},
        {{"--data=" + bad + "not_number.csv"},
         "surface: " + bad + "not_number.csv:3:14: 'x1.5' is not a number\n"},
        {{"--data=" + bad + "one_row.csv"},
         "surface: " + bad + "one_row.csv: only 1 row; a grid needs at least 2 rows\n"},
        {{"--data=" + bad + "no_numbers.csv"}, "surface: " + bad + "no_numbers.csv: no numbers\n"},
        {{"--data=" + missing}, "surface: " + missing + ": No such file or directory\n"},
        {{"--data=" + grids_dir()}, "surface: " + grids_dir() + ": Is a directory\n"},
        {{"--data=" + rgb}, "surface: " + rgb + ": the picture is RGB colour, not greyscale\n"},
        {{"--data=" + thin},
         "surface: " + thin + ": 3 x 1 pixels; a grid needs at least 2 rows and 2 columns\n"},
        {{"--data=" + cut}, "surface: " + cut + ": the PNG ends early (truncated)\n"},
        {{"--data=" + rgb, "--z-range=1:0"},
         "surface: --z-range: '1:0' is not MIN:MAX with MIN below MAX\n"},
        {{"--data=" + grids_dir() + "/comma.csv", "--z-range=0:10"},
         "surface: --z-range maps a PNG tile's grey levels; " + grids_dir() +
             "/comma.csv holds numbers\n"},
        {{"--z-range=0:10", "x*y"},
         "surface: --z-range maps a PNG tile's grey levels: it needs --data\n"},
        {{"--data=" + grids_dir() + "/comma.csv", "x*y"},
         "surface: --data gives the heights: no expression too (got 'x*y')\n"},
        {{"--data="}, "surface: --data: '' is no file name (- is standard input)\n"},
        {{"--data=" + jpeg},
         "surface: " + jpeg + ": a JPEG picture, not a grid of numbers or a greyscale PNG\n"},
        {{"--data=" + npz},
         "surface: " + npz +
             ": a ZIP archive (NumPy's .npz is one), not a grid of numbers or "
             "a greyscale PNG\n"},
        {{"--data=" + zeros},
         "surface: " + zeros + ": binary data, not a grid of numbers or a greyscale PNG\n"},
        {{"--data=/dev/zero"},
         "surface: /dev/zero: binary data, not a grid of numbers or a greyscale PNG\n"},
        {{"--data=" + irregular, "--data-format=columns"},
         "surface: " + irregular +
             ": the x y z rows lie on no regular grid (3 distinct x, 2 distinct y)\n"},
        {{"--data=" + grids_dir() + "/comma.csv", "--data-format=columns"},
         "surface: " + grids_dir() + "/comma.csv: 4 values a row; x y z columns have 3\n"},
        {{"--data=" + irregular, "--data-format=rows"},
         "surface: --data-format: 'rows' is neither grid nor columns\n"},
        {{"--data-format=grid", "x*y"},
         "surface: --data-format says how --data's text is read: it needs --data\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = scratch_file("bad-data-" + std::to_string(++n) + ".png");
        const ChildResult run = run_surface(c.arguments, out);
        EXPECT_EQ(run.status, 2) << shown(c.arguments);
        EXPECT_EQ(run.output, c.message) << shown(c.arguments);
        EXPECT_FALSE(file_exists(out)) << shown(c.arguments);
    }
}

// A grid made from a formula at its grid points draws as the formula: the same picture when
// every sample point is a grid point, within a pixel with the default step between them;
// from the x side and from the y side (the other family of curves), and with the heights
// scaled (--z-scale=2 on the grid against the formula doubled, exact in floats).
TEST(SurfaceData, AGridOfAFormulaDrawsAsTheFormula)
{
    // Grid steps of 1/16, so that both the curves and a step of 1/16 fall on grid points.
    const int rows = 97, columns = 129;
    const float x_min = -4, x_max = 4, y_min = -3, y_max = 3;
    const std::string expression = "2*sin(x)*cos(y) + y/4 - x/8";  // no symmetry to hide a swap
    const auto f = [](float x, float y) {                          // as the expression computes it
        const double dx = x, dy = y;
        return float(2 * std::sin(dx) * std::cos(dy) + dy / 4 - dx / 8);
    };
    const std::string grid =
        write_grid("formula.csv", grid_of(f, rows, columns, x_min, x_max, y_min, y_max));
    struct Side {
        const char* name;
        Arguments view;  // and the curves that fall on its grid lines
    };
    const Side sides[] = {
        {"x side", {"-n", "128"}},                   // curves of constant x, along y
        {"y side", {"--view=1,3,0.5", "-n", "96"}},  // curves of constant y, along x
    };
    struct Case {
        const char* step;
        bool exact;  // every sample point a grid point
    };
    int run = 0;
    for (const Side& side : sides)
        for (const char* z_scale : {"1", "2"})
            for (const Case c : {Case{"0.0625", true}, Case{"0.00625", false}}) {
                // The box left out: its numbers tell the doubled heights from the scaled.
                Arguments arguments = {"-x", "-4:4", "-y", "-3:3", "-s", c.step, "--box=off"};
                arguments.insert(arguments.end(), side.view.begin(), side.view.end());
                Arguments from_grid = arguments, from_formula = arguments;
                from_grid.insert(from_grid.end(),
                                 {std::string("--z-scale=") + z_scale, "--data=" + grid});
                from_formula.insert(
                    from_formula.end(),
                    {"--z-scale=1", std::string(z_scale) + "*(" + expression + ")"});
                const std::string what =
                    std::string(side.name) + ", --z-scale=" + z_scale + ", step " + c.step;
                ++run;
                const std::string grid_out = scratch_file("grid-" + std::to_string(run) + ".png");
                const std::string formula_out =
                    scratch_file("formula-" + std::to_string(run) + ".png");
                const Picture drawn_grid =
                    picture_of(run_surface(from_grid, grid_out), grid_out, shown(from_grid));
                const Picture drawn_formula = picture_of(run_surface(from_formula, formula_out),
                                                         formula_out, shown(from_formula));
                if (c.exact) {
                    EXPECT_EQ(differing_pixels(drawn_grid, drawn_formula), 0u) << what;
                } else {
                    EXPECT_EQ(drawn_farther_than_one(drawn_grid, drawn_formula), 0u) << what;
                    EXPECT_EQ(drawn_farther_than_one(drawn_formula, drawn_grid), 0u) << what;
                }
            }
}

// Through a pipe, text or PNG, a grid draws as from its file.
TEST(SurfaceData, APipeDrawsAsTheFile)
{
    const std::string tile =
        write_tile("pipe.png", {4,
                                3,
                                16,
                                PNG_COLOR_TYPE_GRAY,
                                false,
                                {0, 9000, 30000, 65535, 100, 20000, 40000, 50000, 7, 8, 60000, 1}});
    for (const std::string& file : {grids_dir() + "/spaces.txt", tile}) {
        const std::string from_file = scratch_file("from-file.png");
        const std::string from_pipe = scratch_file("from-pipe.png");
        const Picture want =
            picture_of(run_surface({"--data=" + file}, from_file), from_file, file);
        const Picture got =
            picture_of(run_surface_on_pipe(file, "", from_pipe), from_pipe, "piped " + file);
        EXPECT_GT(want.rgb.size(), 0u) << file;
        EXPECT_EQ(differing_pixels(want, got), 0u) << file;
    }
}

// A greyscale tile's levels are heights over --z-range: the same picture as those heights
// written as numbers.
TEST(SurfaceData, ATilesGreyLevelsAreHeightsOverTheZRange)
{
    const int width = 6, height = 5;
    std::vector<std::uint16_t> levels;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            levels.push_back(std::uint16_t((r * 7 + c * c * 1723) % 65536));
    struct Case {
        int bit_depth;
        int max_level;
        Arguments z_range;  // none: the default 0:1
        double z_min, z_max;
    };
    const Case cases[] = {{16, 65535, {"--z-range=-50:450"}, -50, 450}, {8, 255, {}, 0, 1}};
    for (const Case& c : cases) {
        std::vector<std::uint16_t> tile_levels = levels;
        for (std::uint16_t& l : tile_levels) l = std::uint16_t(l % (c.max_level + 1));
        const std::string tile = write_tile(
            "heights.png", {width, height, c.bit_depth, PNG_COLOR_TYPE_GRAY, false, tile_levels});
        std::vector<std::vector<float>> heights(height);
        for (int r = 0; r < height; ++r)
            for (int col = 0; col < width; ++col)
                heights[r].push_back(float(
                    c.z_min + (c.z_max - c.z_min) * tile_levels[r * width + col] / c.max_level));
        const std::string numbers = write_grid("heights.csv", heights);

        Arguments from_tile = c.z_range;
        from_tile.push_back("--data=" + tile);
        const std::string tile_out = scratch_file("tile.png");
        const std::string numbers_out = scratch_file("numbers.png");
        const Picture want =
            picture_of(run_surface({"--data=" + numbers}, numbers_out), numbers_out, numbers);
        const Picture got =
            picture_of(run_surface(from_tile, tile_out), tile_out, shown(from_tile));
        EXPECT_EQ(differing_pixels(want, got), 0u) << c.bit_depth << " bits";
    }
}

TEST(SurfaceData, MissingValuesAreSkippedAndCounted)
{
    // comma.csv: 3 rows of 4, the value at row 1, column 1 missing. Curves of constant x on
    // each column, 21 points along each at a step of 0.1: on column 1 every point but the
    // two at the ends needs the missing value.
    const std::string out = scratch_file("gap.png");
    const ChildResult run = run_surface({"--data=" + grids_dir() + "/comma.csv", "-s", "0.1"}, out);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "surface: skipped 19 points in cells of the grid with a missing value\n");
    EXPECT_TRUE(file_exists(out));

    const std::string nothing = write_grid("nothing.csv", {{NAN, NAN}, {NAN, NAN}});
    const std::string nothing_out = scratch_file("nothing.png");
    const ChildResult none = run_surface({"--data=" + nothing}, nothing_out);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.output, "surface: every cell of the grid has a missing value; nothing drawn\n");
    EXPECT_FALSE(file_exists(nothing_out));
}

// Left out, the ranges, curves, step and height scale follow the grid as documented.
TEST(SurfaceData, TheDefaultsFollowTheGrid)
{
    // 5 rows of 7, heights from -0.5 to 1: the tallest difference 1.5.
    std::vector<std::vector<float>> rows(5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 7; ++c) rows[r].push_back(float(std::sin(r * 1.3 + c * 0.7)) * 0.5f);
    rows[0][0] = 1;
    rows[4][6] = -0.5f;
    const std::string grid = write_grid("defaults.csv", rows);
    // 201 rows of 2: 200 grid steps along y, where a tenth of one is the smaller step.
    std::vector<std::vector<float>> tall_rows(201);
    for (int r = 0; r < 201; ++r) tall_rows[r] = {float(r % 7) * 0.25f, float(r % 3)};
    const std::string tall = write_grid("defaults-tall.csv", tall_rows);
    // 402 columns of 2 rows: 401 steps between curves of constant x, more than 300.
    std::vector<std::vector<float>> wide_rows(2);
    for (int c = 0; c < 402; ++c) {
        wide_rows[0].push_back(float(c % 5) * 0.5f);
        wide_rows[1].push_back(float(c % 3));
    }
    const std::string wide = write_grid("defaults-wide.csv", wide_rows);
    // 801 rows of 2: 800 grid steps, where a tenth of one would be 8000 steps, above 4000.
    std::vector<std::vector<float>> taller_rows(801);
    for (int r = 0; r < 801; ++r) taller_rows[r] = {float(r % 5), float(r % 3) * 0.5f};
    const std::string taller = write_grid("defaults-taller.csv", taller_rows);
    struct Case {
        Arguments given;
        Arguments spelt_out;  // what the defaults stand for
        std::string file;     // the grid
    };
    const Case cases[] = {
        // Curves of constant x on the 7 columns, 4 grid steps of 1 along y, joined at each
        // grid point.
        {{}, {"-x", "0:6", "-y", "0:4", "-n", "6", "-s", "1"}, grid},
        // Points: a step of a thousandth of 0:4, below a tenth of a grid step.
        {{"--join=points"},
         {"--join=points", "-x", "0:6", "-y", "0:4", "-n", "6", "-s", "0.004"},
         grid},
        // Seen from the y side: curves of constant y on the 5 rows, 6 grid steps along x.
        {{"--view=1,3,0.5"},
         {"--view=1,3,0.5", "-x", "0:6", "-y", "0:4", "-n", "4", "-s", "1"},
         grid},
        {{"--view=1,3,0.5", "--join=points"},
         {"--join=points", "--view=1,3,0.5", "-x", "0:6", "-y", "0:4", "-n", "4", "-s", "0.006"},
         grid},
        // A range given: the step follows it.
        {{"-x", "-1:1.4"}, {"-x", "-1:1.4", "-y", "0:4", "-n", "6", "-s", "1"}, grid},
        // 200 grid steps along the curves: joined, one a grid step; points, a tenth of one,
        // 0.1, below a thousandth of 0:200.
        {{}, {"-x", "0:1", "-y", "0:200", "-n", "1", "-s", "1"}, tall},
        {{"--join=points"},
         {"--join=points", "-x", "0:1", "-y", "0:200", "-n", "1", "-s", "0.1"},
         tall},
        // At most 300 steps between the curves unless -n says more.
        {{}, {"-x", "0:401", "-y", "0:1", "-n", "300", "-s", "1"}, wide},
        {{"-n", "401"}, {"-x", "0:401", "-y", "0:1", "-n", "401", "-s", "1"}, wide},
        // 800 grid steps along the curves, points: at most 4000 steps, 0.2, above a tenth
        // of one.
        {{"--join=points"},
         {"--join=points", "-x", "0:1", "-y", "0:800", "-n", "1", "-s", "0.2"},
         taller},
    };
    int n = 0;
    for (const Case& c : cases) {
        Arguments given = c.given, spelt_out = c.spelt_out;
        given.push_back("--data=" + c.file);
        spelt_out.push_back("--data=" + c.file);
        const std::string given_out = scratch_file("given-" + std::to_string(++n) + ".png");
        const std::string spelt_out_out = scratch_file("spelt-out-" + std::to_string(n) + ".png");
        const Picture want =
            picture_of(run_surface(spelt_out, spelt_out_out), spelt_out_out, shown(spelt_out));
        const Picture got = picture_of(run_surface(given, given_out), given_out, shown(given));
        EXPECT_EQ(differing_pixels(want, got), 0u)
            << shown(given) << " against " << shown(spelt_out);
    }
}

// x y z rows, in any order, draw as the grid they lie on over the ranges of their x and y,
// with one line saying so; --data-format=grid reads the same file as a grid of three columns.
TEST(SurfaceData, XYZColumnsDrawAsTheirGrid)
{
    // 4 x (0.5 to 2) by 3 y (-1 to 0): z = x * x - 3 y, asymmetric; the rows shuffled.
    std::vector<std::vector<float>> grid(3), points;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float x = 0.5f + 0.5f * float(c), y = -0.5f * float(r);  // row 0 north
            grid[r].push_back(x * x - 3 * y);
            points.push_back({x, y, x * x - 3 * y});
        }
    }
    for (std::size_t i = 0; i < points.size(); ++i)
        std::swap(points[i], points[(i * 7 + 3) % points.size()]);
    const std::string columns = write_grid("points.csv", points);
    const std::string as_grid = write_grid("as-grid.csv", grid);
    const std::string want_out = scratch_file("want-columns.png");
    const std::string got_out = scratch_file("got-columns.png");
    const Picture want =
        picture_of(run_surface({"--data=" + as_grid, "-x", "0.5:2", "-y", "-1:0"}, want_out),
                   want_out, "the grid with the ranges");
    for (const Arguments& format : {Arguments{}, Arguments{"--data-format=columns"}}) {
        Arguments arguments = format;
        arguments.push_back("--data=" + columns);
        const ChildResult run = run_surface(arguments, got_out);
        const Picture got = picture_of(run, got_out, shown(arguments));
        EXPECT_EQ(differing_pixels(want, got), 0u) << shown(arguments);
        EXPECT_EQ(run.output, format.empty() ? "surface: " + columns +
                                                   ": read as x y z columns, 12 points on a grid "
                                                   "of 4 x by 3 y (--data-format=grid reads a "
                                                   "grid)\n"
                                             : "")
            << shown(arguments);
    }
    const std::string three_wide = scratch_file("three-wide.png");
    const ChildResult run = run_surface({"--data=" + columns, "--data-format=grid"}, three_wide);
    const Picture got = picture_of(run, three_wide, "--data-format=grid");
    EXPECT_EQ(run.output, "");
    EXPECT_NE(differing_pixels(want, got), 0u);
}

// A line with no end holds no more memory than the values on it: under a limit far below
// what the line would take, blanks, a comment or numbers read to their result.
TEST(SurfaceData, AnEndlessLineNeedsNoMoreMemoryThanItsValues)
{
    if (under_address_sanitizer) GTEST_SKIP() << address_sanitizer_skip;
    constexpr rlim_t limit = rlim_t(300) << 20;  // bytes of address space; the text is 400 MB
    struct Case {
        const char* what;
        std::string generator;  // a shell pipeline writing the text
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"blanks", "head -c 400000000 /dev/zero | tr '\\0' ' '", 2,
         "surface: standard input: no numbers\n"},
        {"a comment", "{ printf '1 2\\n3 4 #'; head -c 400000000 /dev/zero | tr '\\0' x; }", 0, ""},
        {"a field", "{ printf '1 2\\n3 '; head -c 400000000 /dev/zero | tr '\\0' 7; }", 2,
         "surface: standard input:2:3: a field longer than 1048576 bytes\n"},
    };
    for (const Case& c : cases) {
        const std::string out = scratch_file("endless.png");
        const std::string command = c.generator + " | '" EGG_SURFACE "' --data=- -o '" + out + "'";
        const ChildResult run = run_in_child([&] {
            const rlimit address_space{limit, limit};
            setrlimit(RLIMIT_AS, &address_space);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        });
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.output;
        EXPECT_EQ(run.output, c.message) << c.what;
        unlink(out.c_str());
    }
}

namespace {

// Runs GDAL's tools in the scratch folder; a failed check naming scripts/deps when they fail.
void make_with_gdal(const std::string& command)
{
    const std::string line = "cd '" + scratch_dir() + "' && " + command;
    const ChildResult run = run_in_child([&] {
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    });
    ASSERT_EQ(run.status, 0) << command << ": " << run.output
                             << "(GDAL's tools: scripts/deps test installs gdal-bin)";
}

}  // namespace

// A terrain raster draws as its heights written as a grid over the centres of its cells:
// metres, degrees with x shrunk by the cosine of the middle latitude, and a window of it.
TEST(SurfaceData, TerrainDrawsAsItsHeightsOverItsCellsCentres)
{
    // 4 columns by 3 rows of 10 m, the south-west corner at 100, 50; one no-data cell.
    std::ofstream(scratch_file("t.asc"))
        << "ncols 4\nnrows 3\nxllcorner 100\nyllcorner 50\ncellsize 10\nNODATA_value -9999\n"
           "1 2 3 4\n5 -9999 7 8\n9 10 11 12\n";
    make_with_gdal("gdal_translate -q -ot Int16 t.asc t.tif");
    make_with_gdal("gdal_translate -q -a_srs EPSG:4326 -a_ullr 10 61 10.4 60.7 t.tif deg.tif");
    const std::string heights =
        write_grid("t.csv", {{1, 2, 3, 4}, {5, NAN, 7, 8}, {9, 10, 11, 12}});
    const std::string window = write_grid("w.csv", {{NAN, 7, 8}, {10, 11, 12}});
    const double shrink = std::cos(60.85 / 180 * M_PI);
    char degrees_x[64];
    std::snprintf(degrees_x, sizeof degrees_x, "%.9g:%.9g", double(float(10.05 * shrink)),
                  double(float(10.35 * shrink)));
    struct Case {
        Arguments given;
        Arguments spelt_out;
        bool exact;  // the same picture; else within a pixel (ranges computed apart)
    };
    const Case cases[] = {
        {{"--data=" + scratch_file("t.asc")},
         {"--data=" + heights, "-x", "105:135", "-y", "55:75"},
         true},
        {{"--data=" + scratch_file("t.tif")},
         {"--data=" + heights, "-x", "105:135", "-y", "55:75"},
         true},
        {{"--data=" + scratch_file("t.tif"), "-x", "115:140", "-y", "50:70"},
         {"--data=" + window, "-x", "115:135", "-y", "55:65"},
         true},
        {{"--data=" + scratch_file("deg.tif")},
         {"--data=" + heights, "-x", degrees_x, "-y", "60.75:60.95"},
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string given_out = scratch_file("terrain-" + std::to_string(++n) + ".png");
        const std::string spelt_out = scratch_file("terrain-spelt-" + std::to_string(n) + ".png");
        const ChildResult run = run_surface(c.given, given_out);
        const Picture got = picture_of(run, given_out, shown(c.given));
        const Picture want =
            picture_of(run_surface(c.spelt_out, spelt_out), spelt_out, shown(c.spelt_out));
        EXPECT_GT(want.rgb.size(), 0u);
        if (c.exact) {
            EXPECT_EQ(differing_pixels(want, got), 0u) << shown(c.given);
        } else {
            EXPECT_EQ(drawn_farther_than_one(want, got), 0u) << shown(c.given);
            EXPECT_EQ(drawn_farther_than_one(got, want), 0u) << shown(c.given);
        }
    }

    // Rasters that cannot be drawn, and options that do not fit them: one line, status 2.
    std::ofstream(scratch_file("rot.vrt"))
        << "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\"><GeoTransform>100, 10, 1, 80, 0, "
           "-10</GeoTransform><VRTRasterBand dataType=\"Float32\" band=\"1\"><SimpleSource>"
           "<SourceFilename relativeToVRT=\"1\">t.tif</SourceFilename><SourceBand>1"
           "</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n";
    std::ofstream(scratch_file("photo.tif"), std::ios::binary)
        << std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10);
    const std::string tif = scratch_file("t.tif");
    struct Fault {
        Arguments arguments;
        std::string message;
    };
    const Fault faults[] = {
        {{"--data=" + scratch_file("rot.vrt")},
         "surface: " + scratch_file("rot.vrt") +
             ": its georeferencing is rotated, which cannot be drawn (gdalwarp makes it "
             "north-up)\n"},
        {{"--data=" + scratch_file("photo.tif")},
         "surface: " + scratch_file("photo.tif") +
             ": a JPEG picture, not a grid of numbers or a greyscale PNG\n"},
        {{"--data=" + tif, "--band=2"}, "surface: " + tif + ": no band 2: it has 1 band\n"},
        {{"--data=" + tif, "--z-range=0:1"},
         "surface: --z-range maps a PNG tile's grey levels; " + tif + " holds heights\n"},
        {{"--data=" + heights, "--band=1"},
         "surface: --band names a terrain raster's band; " + heights + " is a text grid\n"},
        {{"--band=1", "x"}, "surface: --band names a terrain raster's band: it needs --data\n"},
    };
    for (const Fault& f : faults) {
        const std::string out = scratch_file("terrain-fault.png");
        const ChildResult run = run_surface(f.arguments, out);
        EXPECT_EQ(run.status, 2) << shown(f.arguments);
        EXPECT_EQ(run.output, f.message) << shown(f.arguments);
        EXPECT_FALSE(file_exists(out)) << shown(f.arguments);
    }
    const std::string piped_out = scratch_file("terrain-piped.png");
    const ChildResult piped = run_surface_on_pipe(tif, "", piped_out);
    EXPECT_EQ(piped.status, 2);
    EXPECT_EQ(piped.output,
              "surface: standard input: a TIFF picture: terrain is read from a file "
              "named with --data, not from a pipe\n");
    EXPECT_FALSE(file_exists(piped_out));
}
