// Making the PNG file of each committed picture, over a table of PNG filters and zlib
// strategies and levels: its time, and its size as the counter `bytes`.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"
#include "gfx/screens/png/png_encoder.h"

namespace {

// The committed picture `name` (docs/NAME.png) as colour indices where it is a 16-colour
// one, else in true colour; empty when unreadable.
Framebuffer committed_picture(const std::string& name)
{
    Framebuffer picture;
    FILE* file = std::fopen((std::string(BENCH_DOCS_DIR) + "/" + name + ".png").c_str(), "rb");
    if (!file) return picture;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return Framebuffer{};
    }
    png_init_io(png, file);
    png_read_info(png, info);
    constexpr int sixteen_colour_bits = 4;
    const bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
                         png_get_bit_depth(png, info) == sixteen_colour_bits;
    if (indexed) {
        png_set_packing(png);  // one index a byte
    } else {
        png_set_palette_to_rgb(png);
        png_set_strip_alpha(png);
    }
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    png_read_update_info(png, info);
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    picture.open(width, height, !indexed);
    for (int y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < width; ++x) {
            const png_byte* at = &row[std::size_t(x) * (indexed ? 1 : 3)];
            picture.set(x, y, indexed ? at[0] : packed({at[0], at[1], at[2]}));
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return picture;
}

struct Setting {
    const char* name;
    PngCompression compression;
};

// "none/default/6" is what libpng's simplified API, which the image screen used before,
// makes of a palette picture; the image screen now takes best_png_compression.
const Setting settings[] = {
    {"none/default/6", {PNG_FILTER_NONE, Z_DEFAULT_STRATEGY, 6}},
    {"all_filters/filtered/6", {PNG_ALL_FILTERS, Z_FILTERED, 6}},
    {"none/default/9", {PNG_FILTER_NONE, Z_DEFAULT_STRATEGY, 9}},
    {"none/huffman_only", {PNG_FILTER_NONE, Z_HUFFMAN_ONLY, 6}},
    {"none/rle/1", {PNG_FILTER_NONE, Z_RLE, 1}},
    {"none/rle/9", {PNG_FILTER_NONE, Z_RLE, 9}},
    {"best", best_png_compression},
    {"sub/rle/9", {PNG_FILTER_SUB, Z_RLE, 9}},
    {"up/rle/9", {PNG_FILTER_UP, Z_RLE, 9}},
    {"paeth/rle/9", {PNG_FILTER_PAETH, Z_RLE, 9}},
    {"all_filters/rle/9", {PNG_ALL_FILTERS, Z_RLE, 9}},
    {"up/default/6", {PNG_FILTER_UP, Z_DEFAULT_STRATEGY, 6}},
};

void encode(benchmark::State& state, const std::string& picture_name, const Setting& setting)
{
    const Framebuffer picture = committed_picture(picture_name);
    if (picture.width() == 0) {
        state.SkipWithError("cannot read the committed picture");
        return;
    }
    std::vector<std::uint8_t> file;
    for (auto _ : state) {
        encode_png(picture, file, setting.compression);
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = double(file.size());
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (const char* picture : {"ripple", "eggcrate", "surface"})
        for (const Setting& s : settings)
            benchmark::RegisterBenchmark(
                (std::string("png/") + picture + "/" + s.name).c_str(),
                [picture, &s](benchmark::State& state) { encode(state, picture, s); })
                ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
