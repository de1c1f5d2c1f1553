// Vector pictures' opacity and images: carried into the SVG and the PDF, and shown there.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"
#include "gfx/graphics.h"
#include "gfx/screens/png/png_encoder.h"
#include "gfx/screens/vector/svg_document.h"
#include "gfx/vector.h"
#include "support.h"

namespace {

constexpr int translucent = 20, opaque = 21;  // colours of the opacity pictures
constexpr int translucent_opacity = 115;      // the SVG's 0.451
constexpr int picture_width = 64, picture_height = 48;

// Draws `draw` on a true-colour vector screen writing `path` ("svg:..." or "pdf:..."), its
// colour 0 `background`, in a child; the child's stderr when it fails.
std::string draw_vector(const std::string& screen, std::uint32_t background,
                        const std::function<void()>& draw)
{
    const ChildResult run = run_in_child([&] {
        set_screen_size(picture_width, picture_height);
        set_true_colour(true);
        const Rgb b = unpacked(background);
        setrgbpalette(0, b.r, b.g, b.b);
        select_screen(screen.c_str());
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        if (graphresult() != grOk) std::exit(1);
        draw();
        closegraph();
    });
    return run.status == 0 ? "" : "status " + std::to_string(run.status) + ": " + run.output;
}

// A white line at translucent_opacity along row 20 and an opaque one along row 30, over black.
void draw_opacity_lines()
{
    setrgbpalette(translucent, 255, 255, 255);
    setrgbpalette(opaque, 255, 255, 255);
    set_colour_opacity(translucent, translucent_opacity);
    setcolor(translucent);
    line(10, 20, 50, 20);
    outtextxy(8, 36, "T");
    setcolor(opaque);
    line(10, 30, 50, 30);
}

// RFC 4648's base64, as the SVG's data address holds it.
std::vector<unsigned char> from_base64(const std::string& text)
{
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<unsigned char> bytes;
    unsigned bits = 0;
    int held = 0;
    for (const char c : text) {
        if (c == '=') break;
        bits = bits << 6 | unsigned(digits.find(c));
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<unsigned char>(bits >> held));
        }
    }
    return bytes;
}

// A PNG file's pixels as 0xAARRGGBB, straight alpha; empty when libpng cannot read it.
std::vector<std::uint32_t> argb_pixels(const std::vector<unsigned char>& file, int& width,
                                       int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    image.format = PNG_FORMAT_ARGB;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return {};
    width = int(image.width);
    height = int(image.height);
    std::vector<std::uint32_t> pixels;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
        pixels.push_back(std::uint32_t(bytes[i]) << 24 | std::uint32_t(bytes[i + 1]) << 16 |
                         std::uint32_t(bytes[i + 2]) << 8 | bytes[i + 3]);
    return pixels;
}

// "" when `png` decodes to the image's pixels (a clear pixel's colour is no one's), else the
// first few that differ, each with the pixel expected and the one got.
std::string differences(const VectorImage& image, const std::vector<unsigned char>& png)
{
    int width = 0, height = 0;
    const std::vector<std::uint32_t> got = argb_pixels(png, width, height);
    if (width != image.width || height != image.height || got.size() != image.pixels.size())
        return "decoded " + std::to_string(width) + " x " + std::to_string(height) + ", expected " +
               std::to_string(image.width) + " x " + std::to_string(image.height);
    std::ostringstream out;
    int differing = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const std::uint32_t want = image.pixels[i];
        const bool clear = want >> 24 == 0;
        if ((clear ? got[i] >> 24 != 0 : got[i] != want) && differing++ < 3)
            out << "pixel " << i % std::size_t(width) << ", " << i / std::size_t(width)
                << ": expected " << std::hex << want << ", got " << got[i] << std::dec << "; ";
    }
    if (differing > 0) out << differing << " differ";
    return out.str();
}

// An image `width` x `height` in four flat quadrants: red, green, 64, 128, 192 at half alpha
// (whose alpha, not multiplied in, would show it lighter), clear.
std::shared_ptr<const VectorImage> quadrants(int width, int height)
{
    constexpr std::uint32_t quadrant[] = {0xffff0000, 0xff00ff00, 0x804080c0, 0x00ffffff};
    auto image = std::make_shared<VectorImage>();
    image->width = width;
    image->height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->pixels.push_back(quadrant[(y >= height / 2) * 2 + (x >= width / 2)]);
    return image;
}

// A renderer of one kind of document, a pixel a point.
struct Renderer {
    const char* kind;                                 // the screen's, and the file's extension
    const char* tool;                                 // the command, to see whether it is installed
    std::string (*command)(const std::string& base);  // BASE.<kind> into BASE.png
};
const Renderer renderers[] = {
    {"svg", "rsvg-convert",
     [](const std::string& base) { return "rsvg-convert " + base + ".svg -o " + base + ".png"; }},
    {"pdf", "pdftoppm",
     [](const std::string& base) {
         return "pdftoppm -r 72 -png -singlefile " + base + ".pdf " + base;
     }},
};

// `draw` on r's kind of screen (draw_vector), rasterised by r; not ok, said, when r's tool is
// missing; a failure, said, when a step fails.
Picture rasterised(const Renderer& r, const std::string& name, std::uint32_t background,
                   const std::function<void()>& draw)
{
    if (!tool_ok(std::string("command -v ") + r.tool)) {
        std::printf("%s is not installed: the %s is not rasterised\n", r.tool, r.kind);
        return {};
    }
    const std::string base = scratch_dir() + "/" + name;
    const std::string why =
        draw_vector(std::string(r.kind) + ":" + base + "." + r.kind, background, draw);
    if (!why.empty()) {
        ADD_FAILURE() << r.kind << ": " << why;
        return {};
    }
    if (!tool_ok(r.command(base))) {
        ADD_FAILURE() << r.command(base) << " failed";
        return {};
    }
    const Picture p = read_png(base + ".png");
    const bool sized = p.ok && p.width == picture_width && p.height == picture_height;
    EXPECT_TRUE(sized) << r.kind << ": " << p.width << " x " << p.height;
    return sized ? p : Picture{};
}

}  // namespace

// The SVG groups lines by colour and opacity, the translucent ones' group (and text) saying
// how much; the opaque ones' says nothing. A dot merges only with dots of its opacity.
TEST(VectorOpacity, TheSvgSaysTheOpacity)
{
    const std::string path = scratch_dir() + "/opacity.svg";
    ASSERT_EQ(draw_vector("svg:" + path, 0, draw_opacity_lines), "");
    const std::string svg = read_text(path);
    EXPECT_NE(svg.find("<g stroke=\"#ffffff\" stroke-opacity=\"0.451\">\n<path d=\"M10.5 20.5L50.5 "
                       "20.5\"/>"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("fill=\"#ffffff\" fill-opacity=\"0.451\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("<g stroke=\"#ffffff\">\n<path d=\"M10.5 30.5L50.5 30.5\"/>"),
              std::string::npos)
        << svg;

    VectorPicture picture;
    set_vector_record(&picture);
    const auto dot = [](float x, std::uint8_t opacity) {
        record_shape({VectorItem::Kind::polyline, 0xffffff, {{x, 0.5f}}, {}, opacity});
    };
    dot(0.5f, 255);
    dot(1.5f, translucent_opacity);
    dot(2.5f, translucent_opacity);
    set_vector_record(nullptr);
    ASSERT_EQ(picture.items.size(), 2u) << "the translucent dot joined the opaque one";
    EXPECT_EQ(picture.items[1].points.size(), 2u) << "the translucent dots stayed apart";
}

// Both documents rasterised a pixel a point: the translucent line shows 115 of 255 over
// black, the opaque one white.
TEST(VectorOpacity, BothDocumentsShowIt)
{
    for (const Renderer& r : renderers) {
        const Picture p = rasterised(r, "opacity", 0, draw_opacity_lines);
        if (!p.ok) continue;
        constexpr int slack = 2;  // levels a renderer rounds by
        const auto red = [&p](int x, int y) {
            return int(p.rgb[(std::size_t(y) * p.width + x) * 3]);
        };
        EXPECT_NEAR(red(30, 20), translucent_opacity, slack) << r.kind << ": the translucent line";
        EXPECT_NEAR(red(30, 30), 255, slack) << r.kind << ": the opaque line";
        EXPECT_NEAR(red(30, 25), 0, slack) << r.kind << ": between them";
    }
}

// An image in the SVG is a PNG of exactly its pixels (RGB when all are opaque, else RGBA),
// stretched over the whole picture, and lies between the items before and after it.
TEST(VectorImages, TheSvgHoldsThePixels)
{
    struct Case {
        const char* what;
        std::shared_ptr<const VectorImage> image;
        int colour_type;  // the PNG's
    };
    auto gradient = std::make_shared<VectorImage>();
    gradient->width = 37;
    gradient->height = 23;
    for (int y = 0; y < gradient->height; ++y)
        for (int x = 0; x < gradient->width; ++x)
            gradient->pixels.push_back(0xff000000u | std::uint32_t(x * 7) << 16 |
                                       std::uint32_t(y * 11) << 8 | std::uint32_t(x * y % 256));
    const Case cases[] = {
        {"four quadrants, one half clear, one clear",
         quadrants(2 * picture_width, 2 * picture_height), PNG_COLOR_TYPE_RGB_ALPHA},
        {"an opaque gradient of another shape", gradient, PNG_COLOR_TYPE_RGB},
    };
    for (const Case& c : cases) {
        VectorPicture picture{picture_width, picture_height, 0x808080, {}};
        picture.items.push_back({VectorItem::Kind::polyline, 0xff0000, {{1, 1}, {5, 5}}, {}});
        picture.items.push_back(image_item(c.image));
        picture.items.push_back({VectorItem::Kind::polyline, 0x00ff00, {{2, 2}, {6, 6}}, {}});
        const std::string svg = svg_document(picture);
        const std::regex element(
            R"re(<image x="0" y="0" width="(\d+)" height="(\d+)" preserveAspectRatio="none" href="data:image/png;base64,([A-Za-z0-9+/=]+)"/>)re");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(svg, m, element)) << c.what << ": " << svg.substr(0, 2000);
        EXPECT_EQ(m[1], std::to_string(picture_width)) << c.what;
        EXPECT_EQ(m[2], std::to_string(picture_height)) << c.what;
        const std::size_t first = svg.find("M1 1"), image = svg.find("<image"),
                          after = svg.find("M2 2");
        EXPECT_LT(first, image) << c.what << ": the item before it";
        EXPECT_LT(image, after) << c.what << ": the item after it";
        EXPECT_NE(after, std::string::npos) << c.what;
        const std::vector<unsigned char> png = from_base64(m[3]);
        ASSERT_GT(png.size(), 26u) << c.what;
        EXPECT_EQ(int(png[25]), c.colour_type) << c.what;
        EXPECT_EQ(differences(*c.image, png), "") << c.what;
    }
}

// The image's PNG decodes to its pixels whichever row filter makes it, over bands of rows
// deflated apart (each band's first row filtered from the last of the band before).
TEST(VectorImages, EveryRowFilterKeepsThePixels)
{
    struct Case {
        const char* what;
        int filters;
    };
    const Case cases[] = {
        {"none", PNG_FILTER_NONE},
        {"sub", PNG_FILTER_SUB},
        {"up", PNG_FILTER_UP},
        {"Paeth", PNG_FILTER_PAETH},
    };
    VectorImage image;
    image.width = 301;  // 1204 bytes a row: 54 rows a band of 64 KB, 4 bands
    image.height = 211;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels.push_back(std::uint32_t(x + y) % 256 << 24 | std::uint32_t(x * 7) << 16 |
                                   std::uint32_t(y * 11 % 256) << 8 | std::uint32_t(x * y % 256));
    for (const Case& c : cases) {
        std::vector<std::uint8_t> png;
        const ArgbImage pixels{image.pixels.data(), image.width, image.height, image.width};
        ASSERT_EQ(encode_png(pixels, png, {c.filters, Z_DEFAULT_STRATEGY, 6}), "") << c.what;
        EXPECT_EQ(differences(image, {png.begin(), png.end()}), "") << c.what;
    }
}

// An image twice the picture's resolution, rasterised a pixel a point (librsvg the SVG,
// poppler the PDF): each quadrant in its colour, the half-clear one mixed with the
// background, the clear one the background.
TEST(VectorImages, TheQuadrantsShowInBothDocuments)
{
    struct Expected {
        const char* what;
        int x, y;
        Rgb colour;
    };
    // 64, 128, 192 at 128 over grey 128: (c x 128 + 128 x 127) / 255 a channel.
    const Expected expected[] = {
        {"red", 16, 12, {255, 0, 0}},
        {"green", 48, 12, {0, 255, 0}},
        {"half clear", 16, 36, {96, 128, 160}},
        {"clear", 48, 36, {128, 128, 128}},
    };
    constexpr std::uint32_t grey = 0x808080;
    constexpr int slack = 3;  // levels a renderer rounds by
    for (const Renderer& r : renderers) {
        const Picture p = rasterised(r, "image", grey, [] {
            record_shape(image_item(quadrants(2 * picture_width, 2 * picture_height)));
        });
        if (!p.ok) continue;
        for (const Expected& e : expected) {
            const unsigned char* got = &p.rgb[(std::size_t(e.y) * p.width + e.x) * 3];
            EXPECT_TRUE(std::abs(got[0] - e.colour.r) <= slack &&
                        std::abs(got[1] - e.colour.g) <= slack &&
                        std::abs(got[2] - e.colour.b) <= slack)
                << r.kind << ", " << e.what << ": expected " << int(e.colour.r) << ","
                << int(e.colour.g) << "," << int(e.colour.b) << ", got " << int(got[0]) << ","
                << int(got[1]) << "," << int(got[2]);
        }
    }
}
