// The terminal screen's frames of the committed pictures, made for each kind of terminal, in
// 16 colours and in true colour: their time, and their size on the wire as the counter `bytes`.
// Beside them, kitty's other way of cutting an image's cost, its pixels compressed with zlib (o=z),
// which it rejects.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"
#include "gfx/screens/terminal/terminal_picture.h"

namespace {

constexpr int columns = 120;  // the terminal, in cells of 9 x 17 pixels
constexpr int rows = 40;
constexpr CellSize cell{9, 17};
constexpr int base64_in = 3;  // bytes become 4 characters in base 64
constexpr int base64_out = 4;

// The committed picture `name` (docs/NAME.png) as colour indices; empty when unreadable, the
// benchmark then skipped with the reason.
std::vector<std::uint8_t> committed_picture(benchmark::State& state, const std::string& name,
                                            int& width, int& height)
{
    std::vector<std::uint8_t> pixels;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const std::string path = std::string(BENCH_DOCS_DIR) + "/" + name + ".png";
    std::vector<std::uint8_t> rgb;
    if (png_image_begin_read_from_file(&image, path.c_str())) {
        image.format = PNG_FORMAT_RGB;
        rgb.resize(PNG_IMAGE_SIZE(image));
    }
    if (rgb.empty() || !png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        state.SkipWithError("cannot read the committed picture");
        return pixels;
    }
    width = int(image.width);
    height = int(image.height);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        int index = 0;
        for (int p = 0; p < palette_size; ++p)
            if (palette[p].r == rgb[i] && palette[p].g == rgb[i + 1] && palette[p].b == rgb[i + 2])
                index = p;
        pixels.push_back(std::uint8_t(index));
    }
    return pixels;
}

struct Kind {
    const char* name;
    TerminalAbilities abilities;
};

const Kind kinds[] = {
    {"kitty", {PictureKind::kitty, ColourDepth::truecolor, true}},
    {"iterm2", {PictureKind::iterm2, ColourDepth::truecolor, true}},
    {"sixel", {PictureKind::sixel, ColourDepth::truecolor, true}},
    {"symbols_truecolor", {PictureKind::symbols, ColourDepth::truecolor, true}},
    {"symbols_256", {PictureKind::symbols, ColourDepth::indexed_256, true}},
    {"symbols_16", {PictureKind::symbols, ColourDepth::indexed_16, true}},
};

// Times `frame_of(picture)`, a whole frame, on a picture of the kind for a width x height
// picture; its bytes as the counter `bytes`.
template <class FrameOf>
void time_frames(benchmark::State& state, const Kind& kind, int width, int height, FrameOf frame_of)
{
    const char* const environment[] = {"TERM=xterm-kitty", "TERM_PROGRAM=iTerm.app", nullptr};
    const PictureLayout layout =
        lay_out(kind.abilities.picture, width, height, columns, rows, cell);
    TerminalPicture picture(kind.abilities, layout, environment);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = frame_of(picture);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = double(bytes);
}

void frame(benchmark::State& state, const std::string& name, const Kind& kind)
{
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> pixels = committed_picture(state, name, width, height);
    if (pixels.empty()) return;
    const IndexedImage image{pixels.data(), width, height, width};
    time_frames(state, kind, width, height, [&](TerminalPicture& picture) {
        return picture.frame(image, 0, height - 1);  // whole, as each image is
    });
}

// The same in true colour: the committed picture's colours as 0xRRGGBB, or (`shaded`) each
// pixel's own, red across, green down, blue its lines' (more than sixels' 256).
void rgb_frame(benchmark::State& state, const std::string& name, const Kind& kind, bool shaded)
{
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> pixels = committed_picture(state, name, width, height);
    if (pixels.empty()) return;
    constexpr int full = 255;
    std::vector<std::uint32_t> rgb(pixels.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
            const Rgb c = palette[pixels[at]];
            rgb[at] =
                shaded && pixels[at] != 0
                    ? packed({std::uint8_t(x * full / width), std::uint8_t(y * full / height), c.b})
                    : packed(c);
        }
    const RgbImage image{rgb.data(), width, height, width};
    time_frames(state, kind, width, height,
                [&](TerminalPicture& picture) { return picture.frame(image, 0, 0, height - 1); });
}

// Kitty's o=z: the picture on its 72 x 29 cells as RGB (f=24), compressed at `level`.
void kitty_zlib(benchmark::State& state, const std::string& name, int level)
{
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> pixels = committed_picture(state, name, width, height);
    if (pixels.empty()) return;
    const int padded_width = (width + cell.width - 1) / cell.width * cell.width;
    const int padded_height = (height + cell.height - 1) / cell.height * cell.height;
    std::vector<std::uint8_t> rgb(std::size_t(padded_width) * std::size_t(padded_height) * 3, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb& c = palette[pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]];
            std::uint8_t* to =
                &rgb[(std::size_t(y) * std::size_t(padded_width) + std::size_t(x)) * 3];
            to[0] = c.r;
            to[1] = c.g;
            to[2] = c.b;
        }
    std::vector<Bytef> compressed(compressBound(uLong(rgb.size())));
    uLongf size = 0;
    for (auto _ : state) {
        size = uLongf(compressed.size());
        compress2(compressed.data(), &size, rgb.data(), uLong(rgb.size()), level);
        benchmark::DoNotOptimize(compressed.data());
    }
    state.counters["bytes"] = double((size + base64_in - 1) / base64_in * base64_out);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (const char* picture : {"ripple", "eggcrate"}) {
        for (const Kind& k : kinds)
            benchmark::RegisterBenchmark(
                (std::string("terminal/") + picture + "/" + k.name).c_str(),
                [picture, &k](benchmark::State& state) { frame(state, picture, k); })
                ->Unit(benchmark::kMicrosecond);
        for (const Kind& k : kinds)
            for (const bool shaded : {false, true})
                benchmark::RegisterBenchmark(
                    (std::string("terminal/") + picture + (shaded ? "_shaded/" : "_rgb/") + k.name)
                        .c_str(),
                    [picture, &k, shaded](benchmark::State& state) {
                        rgb_frame(state, picture, k, shaded);
                    })
                    ->Unit(benchmark::kMicrosecond);
        for (int level : {1, 6})
            benchmark::RegisterBenchmark(
                (std::string("terminal/") + picture + "/kitty_zlib_rgb/" + std::to_string(level))
                    .c_str(),
                [picture, level](benchmark::State& state) { kitty_zlib(state, picture, level); })
                ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
