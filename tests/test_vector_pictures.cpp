// surface's vector pictures: SVG well-formed and rendered by librsvg, PDF rendered by poppler,
// each like the PNG of the same command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"
#include "support.h"

namespace {

const char ripple_expression[] = "8*sin(x*y*y - y*x*x)/(x*x + 1 + y*y)";
const char eggcrate_expression[] = "3*sin(x)*sin(y)/(sin(x)*sin(y) + 2)";
constexpr double least_match = 0.97;  // of the lit pixels with a same-colour one near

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

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool tool_ok(const std::string& command)  // an outside tool's run, its output dropped
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The palette entry nearest each pixel's colour.
std::vector<int> palette_indices(const Picture& p)
{
    std::vector<int> index(std::size_t(p.width) * std::size_t(p.height));
    for (std::size_t i = 0; i < index.size(); ++i) {
        int best = 0;
        long best_distance = -1;
        for (int c = 0; c < palette_size; ++c) {
            const long dr = long(p.rgb[i * 3]) - palette[c].r;
            const long dg = long(p.rgb[i * 3 + 1]) - palette[c].g;
            const long db = long(p.rgb[i * 3 + 2]) - palette[c].b;
            const long d = dr * dr + dg * dg + db * db;
            if (best_distance < 0 || d < best_distance) {
                best = c;
                best_distance = d;
            }
        }
        index[i] = best;
    }
    return index;
}

// Of the pixels of `from` not in the background, the share with a pixel of the same colour
// within one pixel in `to`; both of the same size.
double matched_share(const Picture& from, const Picture& to, int background)
{
    const std::vector<int> a = palette_indices(from), b = palette_indices(to);
    long lit = 0, matched = 0;
    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < from.width; ++x) {
            const int c = a[std::size_t(y) * from.width + x];
            if (c == background) continue;
            ++lit;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int u = x + dx, v = y + dy;
                    near = u >= 0 && v >= 0 && u < to.width && v < to.height &&
                           b[std::size_t(v) * to.width + u] == c;
                }
            matched += near ? 1 : 0;
        }
    return lit == 0 ? 0.0 : double(matched) / double(lit);
}

constexpr int white = 15;  // the background's palette entry on white

struct Case {
    std::vector<std::string> arguments;
    int background;
};

const std::vector<Case> render_cases = {
    {{"--box=off", eggcrate_expression}, 0},
    {{"--box=off", "--background=white", eggcrate_expression}, white},
    {{"--box=off", ripple_expression}, 0},
    {{"--box=off", "--view=-2,1.5,1.2", "--top=height", "--under=darkgray",
      "x*y*exp(-(x*x + y*y)/8)"},
     0},
    {{"--box=off", "--background=white", "--view=-2,1.5,1.2", "--top=height", "--under=lightgray",
      "x*y*exp(-(x*x + y*y)/8)"},
     white},
    {{"--box=off", "--size=200x130", "--view=1,-3,2", "--top=lightred", "--under=cyan",
      "x*x/4 - y"},
     0},
    // Meshes: the other family's pieces between the curves, from sides where it runs
    // slanted, and straight down the middle of the picture.
    {{"--box=off", "--mesh", eggcrate_expression}, 0},
    {{"--box=off", "--mesh", "--background=white", "--view=-2,1.5,1.2", "--top=height",
      "--under=darkgray", "x*y*exp(-(x*x + y*y)/8)"},
     white},
    {{"--box=off", "--mesh", "-n", "40", "--view=3,0,1", "--top=yellow", "--under=lightblue",
      eggcrate_expression},
     0},
    {{"--box=off", "--mesh", "--size=200x130", "--view=1,-3,2", "--top=lightred", "--under=cyan",
      "x*x/4 - y"},
     0},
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

// The case drawn as a PNG and as the kind's file (an SVG well-formed), the file's raster
// like the PNG: at least `least` of the lit pixels of each with a pixel of the same palette
// colour within one pixel in the other.
void expect_renders_as_png(const Case& c, const Kind& kind, double least, const std::string& base)
{
    std::vector<std::string> png_run = c.arguments, vector_run = c.arguments;
    png_run.insert(png_run.begin(), {"-o", base + ".png"});
    vector_run.insert(vector_run.begin(), {"-o", base + kind.ending});
    ASSERT_EQ(run_program("surface", {}, png_run).status, 0) << shown(png_run);
    ASSERT_EQ(run_program("surface", {}, vector_run).status, 0) << shown(vector_run);
    if (kind.ending == ".svg") {
        EXPECT_TRUE(tool_ok("xmllint --noout " + base + ".svg"))
            << "not well-formed XML: " << shown(vector_run);
    }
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
    const double png_in_vector = matched_share(want, got, c.background);
    const double vector_in_png = matched_share(got, want, c.background);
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
// near the PNG too; with the box, numbers, key and title besides.
TEST(VectorPictures, SvgRendersInChromium)
{
    if (!tool_ok("command -v chromium"))
        GTEST_SKIP() << "chromium is not installed (scripts/deps full installs it)";
    constexpr double least_chromium_match = 0.9;  // of the lit pixels, each way
    std::vector<Case> cases = render_cases;
    cases.push_back(
        {{"--background=white", "--mesh", "--view=-2,1.5,1.2", "--top=height", "--under=darkgray",
          "--title=x y exp(-(x\xc2\xb2 + y\xc2\xb2)/8)", "x*y*exp(-(x*x + y*y)/8)"},
         white});
    int n = 0;
    for (const Case& c : cases)
        expect_renders_as_png(c, chromium, least_chromium_match,
                              scratch_file("chromium-" + std::to_string(++n)));
}

// Eggcrate's and ripple's functions at the default settings, with the box, and eggcrate's as
// a mesh, fit in a paper.
TEST(VectorPictures, DefaultPicturesStaySmall)
{
    const struct {
        std::string ending;
        long most_bytes;
    } kinds[] = {{".svg", 400'000L}, {".pdf", 200'000L}};
    const std::vector<std::vector<std::string>> pictures = {
        {eggcrate_expression}, {ripple_expression}, {"--mesh", eggcrate_expression}};
    for (const auto& kind : kinds)
        for (const std::vector<std::string>& picture : pictures) {
            const std::string out = scratch_file("small" + kind.ending);
            std::vector<std::string> arguments = {"-o", out};
            arguments.insert(arguments.end(), picture.begin(), picture.end());
            ASSERT_EQ(run_program("surface", {}, arguments).status, 0) << shown(arguments);
            struct stat st {};
            ASSERT_EQ(stat(out.c_str(), &st), 0);
            EXPECT_LE(long(st.st_size), kind.most_bytes) << shown(arguments);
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
