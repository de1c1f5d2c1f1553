// The graphics layer: pixels, colours, the failure path and the image screen.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/console.h"
#include "gfx/font.h"
#include "gfx/framebuffer.h"
#include "gfx/graphics.h"
#include "gfx/vector.h"
#include "support.h"

namespace {

const char not_initialised[] = "BGI Error: Graphics not initialized (use 'initgraph')\n";

void open_failing_screen()
{
    setenv("GFX_SCREEN", "png:/nonexistent-folder/x.png", 1);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
}

}  // namespace

TEST(Screen, OpensAt640By480WithWhiteAsTheCurrentColour)
{
    open_test_screen();
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 479);
    EXPECT_EQ(getcolor(), 15);
    setcolor(4);
    EXPECT_EQ(getcolor(), 4);
    putpixel(0, 0, 2);
    putpixel(639, 479, 6);
    // Off the screen, each just past an edge: ignored. A column of 640 let through would
    // land in the next row (past the end on the last), so every pixel is counted below.
    const int off_screen[][2] = {{640, 0}, {640, 479}, {-1, 5}, {5, 480}, {639, -1}, {0, 480}};
    for (const auto& [x, y] : off_screen) putpixel(x, y, 15);
    EXPECT_EQ(getpixel(0, 0), 2);
    EXPECT_EQ(getpixel(639, 479), 6);
    int lit = 0;
    for (int y = 0; y <= getmaxy(); ++y)
        for (int x = 0; x <= getmaxx(); ++x) lit += getpixel(x, y) != 0;
    EXPECT_EQ(lit, 2) << "a pixel off the screen was drawn on it";
    closegraph();
    open_test_screen();
    EXPECT_EQ(getpixel(0, 0), 0) << "initgraph clears the screen";
    EXPECT_EQ(getcolor(), 15) << "and resets the colour";
    closegraph();
}

// Column runs land as putpixel puts their pixels one by one, in order: clipped to the
// screen, a later run over an earlier, the colour's high bits ignored, through the colours
// shown (with and without a map of them).
TEST(Screen, ColumnRunsLandAsTheirPixelsPutOneByOne)
{
    const ColumnRun runs[] = {
        {5, 10, 14, 2},  {5, 12, 20, 4},    {6, -3, 2, 9},    {639, 470, 485, 14},
        {-1, 0, 9, 7},   {640, 0, 9, 7},    {7, 500, 510, 3}, {8, 30, 30, 0x1f},
        {9, 40, 39, 12}, {0, -40, -30, 11}, {1, 479, 479, 6}, {5, 11, 11, 10},
    };
    int light[palette_size];
    for (int c = 0; c < palette_size; ++c) light[c] = palette_size - 1 - c;
    for (const int* map : {static_cast<const int*>(nullptr), static_cast<const int*>(light)}) {
        set_colour_map(map);
        open_test_screen();
        const auto screen = [] {
            std::vector<int> pixels;
            for (int y = 0; y <= getmaxy(); ++y)
                for (int x = 0; x <= getmaxx(); ++x) pixels.push_back(getpixel(x, y));
            return pixels;
        };
        put_column_runs(runs, std::size(runs));
        const std::vector<int> as_runs = screen();
        cleardevice();
        for (const ColumnRun& run : runs)
            for (int y = run.first; y <= run.last; ++y) putpixel(run.x, y, run.colour);
        EXPECT_TRUE(as_runs == screen()) << (map ? "with" : "without") << " a map of colours";
        set_colour_map(nullptr);
        closegraph();
    }
}

// The size set before initgraph is the screen's, on the picture written too; a size out of
// bounds is refused and changes nothing. Each case runs in a child of its own.
TEST(ScreenSize, SetBeforeInitgraphIsTheScreensSize)
{
    struct Case {
        int width, height;
        bool accepted;
        int expected_width, expected_height;  // of the screen then opened
    };
    const Case cases[] = {
        {641, 479, true, 641, 479},    {64, 48, true, 64, 48},       {3840, 2160, true, 3840, 2160},
        {3840, 48, true, 3840, 48},    {63, 480, false, 640, 480},   {640, 47, false, 640, 480},
        {3841, 480, false, 640, 480},  {640, 2161, false, 640, 480}, {0, 0, false, 640, 480},
        {-640, -480, false, 640, 480},
    };
    for (const Case& c : cases) {
        const std::string path = scratch_dir() + "/size.png";
        const ChildResult run = run_in_child([&] {
            if (set_screen_size(c.width, c.height) != c.accepted) _exit(10);
            select_screen(("png:" + path).c_str());
            int driver = DETECT, mode = 0;
            initgraph(&driver, &mode, "");
            if (graphresult() != grOk) _exit(11);
            if (getmaxx() != c.expected_width - 1 || getmaxy() != c.expected_height - 1) _exit(12);
            const int right = getmaxx(), bottom = getmaxy();
            putpixel(right, bottom, 9);
            putpixel(right + 1, 0, 14);   // off the screen: ignored, not the next row's first
            putpixel(0, bottom + 1, 14);  // nor past the end
            if (getpixel(right, bottom) != 9 || getpixel(0, 1) != 0) _exit(13);
            line(0, 0, right + 100, 0);
            closegraph();
        });
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        ASSERT_EQ(run.status, 0) << what << ": " << run.output;
        const Picture p = read_png(path);
        ASSERT_TRUE(p.ok) << what;
        EXPECT_EQ(p.width, c.expected_width) << what;
        EXPECT_EQ(p.height, c.expected_height) << what;
        const auto rgb_at = [&](int x, int y) {
            const unsigned char* px = &p.rgb[(std::size_t(y) * std::size_t(p.width) + x) * 3];
            return px[0] << 16 | px[1] << 8 | px[2];
        };
        EXPECT_EQ(rgb_at(p.width - 1, p.height - 1), 0x5555ff) << what << ": the last corner";
        EXPECT_EQ(rgb_at(p.width - 1, 0), 0xffffff) << what << ": the line's last pixel";
        EXPECT_EQ(rgb_at(0, 1), 0) << what;
    }
}

// A screen chosen in code wins over GFX_SCREEN; nullptr or "" gives the choice back to it.
TEST(ScreenChoice, SelectScreenWinsOverTheSetting)
{
    const std::string chosen = scratch_dir() + "/chosen.png";
    const std::string set = scratch_dir() + "/set.png";
    struct Case {
        const char* what;
        std::string gfx_screen;  // empty: unset
        std::string selected;    // "-": select_screen(nullptr)
        bool opens;
        std::string written;  // the picture that appears; empty: none
        const char* message;  // in initgraph's line when it fails
    };
    const Case cases[] = {
        {"over an unknown setting", "bogus", "png:" + chosen, true, chosen, ""},
        {"over another picture", "png:" + set, "png:" + chosen, true, chosen, ""},
        {"nullptr gives it back", "png:" + set, "-", true, set, ""},
        {"empty gives it back", "bogus", "", false, "", "unknown screen 'bogus'"},
        {"an unknown choice", "png:" + set, "bogus", false, "", "unknown screen 'bogus'"},
        {"a picture with no name", "", "png:", false, "",
         "cannot open the png screen: needs a file name"},
    };
    for (const Case& c : cases) {
        unlink(chosen.c_str());
        unlink(set.c_str());
        const ChildResult run = run_in_child([&] {
            if (!c.gfx_screen.empty()) setenv("GFX_SCREEN", c.gfx_screen.c_str(), 1);
            else unsetenv("GFX_SCREEN");
            select_screen("png:/nonexistent-folder/earlier-choice.png");  // the last call counts
            select_screen(c.selected == "-" ? nullptr : c.selected.c_str());
            int driver = DETECT, mode = 0;
            initgraph(&driver, &mode, "");
            if ((graphresult() == grOk) != c.opens) _exit(10);
            closegraph();
        });
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << ": " << run.output;
        for (const std::string& picture : {chosen, set})
            EXPECT_EQ(access(picture.c_str(), F_OK) == 0, picture == c.written)
                << c.what << ": " << picture;
    }
}

// The layer alone arms no arithmetic-fault traps: only a program that links them has them.
TEST(Screen, WithoutTheTrapsPieceArithmeticGoesOn)
{
    const ChildResult run = run_in_child([] {
        open_test_screen();
        volatile double zero = 0.0;
        volatile double quotient = 1.0 / zero;
        if (!std::isinf(quotient)) _exit(10);
        closegraph();
    });
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(Screen, FailedOpenLeavesAZeroSizedScreen)
{
    const ChildResult run = run_in_child([] {
        open_failing_screen();
        if (graphresult() != grNotDetected) _exit(10);
        if (graphresult() != grOk) _exit(11);  // reading the result clears it
        if (getmaxx() != 0 || getmaxy() != 0) _exit(12);
        closegraph();  // does nothing
    });
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(Screen, DrawingWithoutAScreenEndsWithStatus255)
{
    struct Case {
        const char* what;
        void (*draw)();
    };
    const Case cases[] = {
        {"putpixel", [] { putpixel(1, 1, 2); }},
        {"setcolor", [] { setcolor(2); }},
        {"putpixel off the screen", [] { putpixel(-5, -5, 2); }},
    };
    for (const Case& c : cases) {
        for (bool tried_initgraph : {false, true}) {
            const ChildResult run = run_in_child([&] {
                if (tried_initgraph) open_failing_screen();
                c.draw();
                _exit(0);
            });
            EXPECT_EQ(run.status, 255) << c.what;
            const auto last_line = run.output.rfind('\n', run.output.size() - 2);
            const std::string tail =
                last_line == std::string::npos ? run.output : run.output.substr(last_line + 1);
            EXPECT_EQ(tail, not_initialised) << c.what << ", initgraph tried: " << tried_initgraph;
        }
    }
}

TEST(PngScreen, ReplacesThePictureWhole)
{
    const std::string dir = scratch_dir() + "/replace";
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/picture.png";
    std::ofstream(path) << "an older file";
    const ChildResult run = run_in_child([&] {
        setenv("GFX_SCREEN", ("png:" + path).c_str(), 1);
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        putpixel(3, 2, 9);
        if (getch() != 0) _exit(20);  // no keyboard: returns at once
        closegraph();
    });
    ASSERT_EQ(run.status, 0) << run.output;
    const Picture p = read_png(path);
    ASSERT_TRUE(p.ok);
    const std::size_t at = (2 * 640 + 3) * std::size_t(3);
    EXPECT_EQ(p.rgb[at], 85);
    EXPECT_EQ(p.rgb[at + 1], 85);
    EXPECT_EQ(p.rgb[at + 2], 255);
    EXPECT_EQ(files_in(dir), 1) << "no temporary file is left";
}

// Every colour at every place in a row, on a picture of odd width (the last byte of a row holds
// one pixel) whose rows all differ: the file decodes to exactly the pixels drawn, and is
// 4-bit indexed.
TEST(PngScreen, TheFileHoldsExactlyThePixelsDrawn)
{
    constexpr int width = 67, height = 49;
    const auto colour_at = [](int x, int y) { return (x * 5 + y * 3 + x * y / 7) % 16; };
    const std::string path = scratch_dir() + "/exact.png";
    const ChildResult run = run_in_child([&] {
        set_screen_size(width, height);
        select_screen(("png:" + path).c_str());
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) putpixel(x, y, colour_at(x, y));
        closegraph();
    });
    ASSERT_EQ(run.status, 0) << run.output;
    const Picture p = read_png(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.bit_depth, 4);
    EXPECT_EQ(p.colour_type, 3) << "a palette picture";
    ASSERT_EQ(p.width, width);
    ASSERT_EQ(p.height, height);
    const unsigned char palette_rgb[16][3] = {
        {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
        {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
        {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
        {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
    };
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* got = &p.rgb[(std::size_t(y) * width + x) * 3];
            const unsigned char* want = palette_rgb[colour_at(x, y)];
            if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
                if (differing++ < 5)
                    ADD_FAILURE() << "(" << x << ", " << y << "): expected colour "
                                  << colour_at(x, y) << ", got " << int(got[0]) << ","
                                  << int(got[1]) << "," << int(got[2]);
            }
        }
    EXPECT_EQ(differing, 0);
}

TEST(PngScreen, UnwritablePlacesFailAtInitgraph)
{
    const std::string dir = scratch_dir() + "/unwritable";
    mkdir(dir.c_str(), 0755);
    const std::string folder = dir + "/a-folder";
    mkdir(folder.c_str(), 0755);
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing folder", dir + "/missing/x.png"},
        {"a folder in the way", folder},
        {"empty name", ""},
    };
    for (const Case& c : cases) {
        const ChildResult run = run_in_child([&] {
            setenv("GFX_SCREEN", ("png:" + c.path).c_str(), 1);
            int driver = DETECT, mode = 0;
            initgraph(&driver, &mode, "");
            _exit(graphresult() == grNotDetected ? 0 : 1);
        });
        EXPECT_EQ(run.status, 0) << c.what;
        EXPECT_NE(run.output.find("GFX_SCREEN"), std::string::npos) << c.what << ": " << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
    EXPECT_EQ(files_in(dir), 1) << "nothing left behind but the folder";
}

TEST(PngScreen, AFailedWriteSaysWhyAndEndsWithStatus1)
{
    const std::string dir = scratch_dir() + "/full";
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/picture.png";
    std::ofstream(path) << "the previous picture";
    const ChildResult run = run_in_child([&] {
        setenv("GFX_SCREEN", ("png:" + path).c_str(), 1);
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) putpixel(x, y, (x * 7 + y * 3) % 16);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{100, 100};  // bytes: as if the disk were full
        setrlimit(RLIMIT_FSIZE, &small);
        closegraph();
        _exit(0);
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(path), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("File too large"), std::string::npos) << run.output;
    std::ifstream previous(path);
    std::string text;
    std::getline(previous, text);
    EXPECT_EQ(text, "the previous picture") << "the old picture is kept whole";
    EXPECT_EQ(files_in(dir), 1) << "no temporary file is left";
}

// A true-colour screen's file: 4 bits in the default palette when only its 16 colours are
// drawn, 8 in a palette of the picture's own where it has at most 256, else RGB; a picture
// of many rows written in bands (deflated side by side, joined in one stream) decodes to
// exactly the pixels drawn, whatever its width and height.
TEST(PngScreen, TrueColourFilesAreAsSmallAsTheirColoursAllow)
{
    struct Case {
        const char* what;
        int width, height;
        int colours;  // distinct colours drawn, from the 16 of the palette or of their own
        bool own;     // colours other than the palette's
        int bit_depth, colour_type;
    };
    constexpr int palette_type = 3, rgb_type = 2;
    const Case cases[] = {
        {"the 16 colours", 67, 49, 16, false, 4, palette_type},
        {"two colours of its own", 64, 48, 2, true, 8, palette_type},
        {"256 colours", 301, 211, 256, true, 8, palette_type},
        {"257 colours", 301, 211, 257, true, 8, rgb_type},
        {"a gradient, many bands of rows", 1201, 917, 4000, true, 8, rgb_type},
        {"one column", 64, 2160, 300, true, 8, rgb_type},
    };
    for (const Case& c : cases) {
        const std::string path = scratch_dir() + "/true-colour.png";
        // Colour i: the palette's i, or a colour of its own that no palette entry has.
        const auto rgb_of = [&c](int i) -> std::uint32_t {
            if (!c.own) return packed(palette[i]);
            return std::uint32_t(i) * 0x010307u % 0xfffff0u + 0x01;
        };
        const auto colour_at = [&c](int x, int y) { return (x * 7 + y * 13 + x * y) % c.colours; };
        const ChildResult run = run_in_child([&] {
            set_screen_size(std::max(c.width, min_screen_width), c.height);
            set_true_colour(true);
            select_screen(("png:" + path).c_str());
            int driver = DETECT, mode = 0;
            initgraph(&driver, &mode, "");
            for (int i = 0; i < c.colours; ++i) {
                const Rgb k = unpacked(rgb_of(i));
                setrgbpalette(16 + i, k.r, k.g, k.b);
            }
            for (int y = 0; y <= getmaxy(); ++y)
                for (int x = 0; x <= getmaxx(); ++x)
                    putpixel(x, y, 16 + (x < c.width ? colour_at(x, y) : 0));
            closegraph();
        });
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.output;
        const Picture p = read_png(path);
        ASSERT_TRUE(p.ok) << c.what;
        EXPECT_EQ(p.bit_depth, c.bit_depth) << c.what;
        EXPECT_EQ(p.colour_type, c.colour_type) << c.what;
        int differing = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < std::min(p.width, c.width); ++x) {
                const unsigned char* got = &p.rgb[(std::size_t(y) * std::size_t(p.width) + x) * 3];
                const Rgb want = unpacked(rgb_of(colour_at(x, y)));
                if ((got[0] != want.r || got[1] != want.g || got[2] != want.b) && differing++ < 3)
                    ADD_FAILURE() << c.what << " (" << x << ", " << y << "): expected "
                                  << int(want.r) << "," << int(want.g) << "," << int(want.b)
                                  << ", got " << int(got[0]) << "," << int(got[1]) << ","
                                  << int(got[2]);
            }
        EXPECT_EQ(differing, 0) << c.what;
    }
}

namespace {

// Colours of the opacity cases, on a true-colour screen.
constexpr int under_colour = 20, see_through = 21, opaque_colour = 22;
constexpr std::uint32_t under_rgb = 0xc86432;  // 200, 100, 50: what lies under
constexpr std::uint32_t white_rgb = 0xffffff;  // drawn at see_through_opacity
constexpr int see_through_opacity = 115;
// White at 115 over 200, 100, 50: (255 a + under (255 - a) + 127) / 255 a channel.
constexpr std::uint32_t white_over_under = 0xe1aa8e;       // a = 115: a whole pixel
constexpr std::uint32_t half_white_over_under = 0xd58761;  // a = 128 x 115 / 255 = 58

void set_rgb(int colour, std::uint32_t rgb)
{
    const Rgb c = unpacked(rgb);
    setrgbpalette(colour, c.r, c.g, c.b);
}

// A true-colour screen, the 64 x 64 top-left square in under_colour, see_through white at
// see_through_opacity, opaque_colour white.
void open_opacity_screen()
{
    set_true_colour(true);
    open_test_screen();
    set_rgb(under_colour, under_rgb);
    set_rgb(see_through, white_rgb);
    set_rgb(opaque_colour, white_rgb);
    set_colour_opacity(see_through, see_through_opacity);
    constexpr int side = 64;
    std::vector<ColumnRun> square(side);
    for (int x = 0; x < side; ++x)
        square[std::size_t(x)] = {std::int16_t(x), 0, std::int16_t(side - 1),
                                  std::uint16_t(under_colour)};
    put_column_runs(square.data(), square.size());
}

void close_opacity_screen()  // the layer as the other tests have it
{
    set_colour_opacity(see_through, full_opacity);
    closegraph();
    set_true_colour(false);
}

std::string hex(int rgb)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06x", unsigned(rgb));
    return text;
}

}  // namespace

// Every way of drawing mixes a translucent colour over what lies under each pixel, once, by
// the framebuffer's blending rule; an opaque colour still covers; the pixels beside what is
// drawn keep the colour under.
TEST(Opacity, EveryWayOfDrawingMixesOverWhatLiesUnder)
{
    struct Case {
        const char* what;
        std::function<void()> draw;
        int x, y;  // a pixel drawn
        std::uint32_t expected;
    };
    const auto runs = [](std::vector<ColumnRun> r) { put_column_runs(r.data(), r.size()); };
    constexpr int text_x = 24, text_y = 40;
    int glyph_x = 0, glyph_y = 0;  // a pixel of H's glyph
    for (int r = glyph_height - 1; r >= 0; --r)
        for (int c = glyph_width - 1; c >= 0; --c)
            if (glyph_row('H', r) & (1u << (glyph_width - 1 - c))) {
                glyph_x = text_x + c;
                glyph_y = text_y + r;
            }
    const Case cases[] = {
        {"putpixel", [] { putpixel(5, 6, see_through); }, 5, 6, white_over_under},
        {"line, its pixels once each",
         [] {
             setcolor(see_through);
             line(3, 9, 12, 9);
         },
         7, 9, white_over_under},
        {"a column run",
         [&] {
             runs({{8, 2, 30, see_through}});
         },
         8, 17, white_over_under},
        {"an opaque run beside a translucent one: set",
         [&] {
             runs({{8, 2, 30, see_through}, {9, 2, 30, opaque_colour}});
         },
         9, 17, white_rgb},
        {"column runs alongside",
         [] {
             const ColumnRun r{10, 4, 6, see_through};
             put_column_runs_alongside(&r, 1);
             tell_column_runs();
         },
         10, 5, white_over_under},
        {"blend_pixel, whole", [] { blend_pixel(11, 11, see_through, full_coverage); }, 11, 11,
         white_over_under},
        {"blend_pixel, half: coverage times opacity", [] { blend_pixel(11, 11, see_through, 128); },
         11, 11, half_white_over_under},
        {"a smooth line halfway between two rows: half each",
         [] {
             setcolor(see_through);
             smooth_line(10.5f, 20.0f, 30.5f, 20.0f);
         },
         15, 19, half_white_over_under},
        {"a smooth polyline alongside",
         [] {
             const VectorPoint points[] = {{10.5f, 20.0f}, {30.5f, 20.0f}};
             SmoothRoom room;
             smooth_polyline_alongside(points, 2, see_through, 0, 63, room);
             tell_column_runs();
         },
         15, 20, half_white_over_under},
        {"text: a glyph's pixel",
         [] {
             setcolor(see_through);
             outtextxy(text_x, text_y, "H");
         },
         glyph_x, glyph_y, white_over_under},
        {"an opaque colour covers", [] { putpixel(5, 6, opaque_colour); }, 5, 6, white_rgb},
        {"opacity set back to full covers",
         [] {
             set_colour_opacity(see_through, full_opacity);
             putpixel(5, 6, see_through);
         },
         5, 6, white_rgb},
    };
    for (const Case& c : cases) {
        open_opacity_screen();
        c.draw();
        EXPECT_EQ(hex(getpixel(c.x, c.y)), hex(int(c.expected))) << c.what;
        EXPECT_EQ(hex(getpixel(c.x, 63)), hex(int(under_rgb))) << c.what << ": off the drawing";
        close_opacity_screen();
    }
}

// On 16 colours opacity does nothing: the colour covers, and shows as opaque.
TEST(Opacity, SixteenColoursIgnoreIt)
{
    open_test_screen();
    set_colour_opacity(4, see_through_opacity);
    putpixel(3, 3, 2);
    putpixel(3, 3, 4);
    EXPECT_EQ(getpixel(3, 3), 4);
    EXPECT_EQ(shown_opacity(4), full_opacity);
    closegraph();
    open_opacity_screen();
    EXPECT_EQ(shown_opacity(see_through), see_through_opacity);
    EXPECT_EQ(shown_opacity(opaque_colour), full_opacity);
    close_opacity_screen();
}
