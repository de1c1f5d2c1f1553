// A vector picture holding one image, as a filled surface's renderer gives it: 1280 x 960
// pixels over a 640 x 480 picture, a shaded surface in smooth colours, clear around it; the
// SVG and the PDF written through their screens, and the image's PNG alone over a table of
// row filters and zlib settings. The counter `bytes`: the document's or the PNG's size.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <zlib.h>
#include <vector>

#include "gfx/graphics.h"
#include "gfx/screens/png/png_encoder.h"
#include "gfx/vector.h"

namespace {

constexpr int picture_width = 640, picture_height = 480;  // pixels
constexpr int image_scale = 2;                            // image pixels a picture pixel

// A shaded surface: heights sin(3u) cos(2v) + u v over the unit square seen from above and
// aslant, coloured from blue to yellow by height and lit from the top left; clear outside.
std::shared_ptr<const VectorImage> shaded_surface()
{
    auto image = std::make_shared<VectorImage>();
    image->width = picture_width * image_scale;
    image->height = picture_height * image_scale;
    image->pixels.resize(std::size_t(image->width) * std::size_t(image->height));
    constexpr double margin = 0.1, slant = 0.3;  // of the width: the surface's place
    constexpr double full = 255.0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const double v = double(y) / image->height;
            const double u = (double(x) / image->width - margin - slant * (1.0 - v)) /
                             (1.0 - 2.0 * margin - slant);
            std::uint32_t& pixel = image->pixels[std::size_t(y) * image->width + x];
            if (u < 0.0 || u > 1.0 || v < margin || v > 1.0 - margin) {
                pixel = 0;  // clear
                continue;
            }
            const double height = std::sin(3.0 * u * 6.0) * std::cos(2.0 * v * 6.0) + u * v;
            const double dx = 18.0 * std::cos(18.0 * u) * std::cos(12.0 * v) + v;
            const double dy = -12.0 * std::sin(18.0 * u) * std::sin(12.0 * v) + u;
            const double light = std::clamp(0.6 + 0.02 * (-dx - dy), 0.2, 1.0);
            const double t = std::clamp((height + 1.0) / 3.0, 0.0, 1.0);
            const auto channel = [&](double c) {
                return std::uint32_t(std::lround(std::clamp(c * light, 0.0, 1.0) * full));
            };
            pixel = 0xff000000u | channel(t) << 16 | channel(t * 0.9 + 0.1) << 8 | channel(1.0 - t);
        }
    return image;
}

void vector_image(benchmark::State& state, const char* kind)
{
    const std::shared_ptr<const VectorImage> image = shaded_surface();
    const std::string path =
        "/tmp/bench-vector-image-" + std::to_string(getpid()) + "." + std::string(kind);
    set_screen_size(picture_width, picture_height);
    set_true_colour(true);
    for (auto _ : state) {
        select_screen((std::string(kind) + ":" + path).c_str());
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        if (graphresult() != grOk) {
            state.SkipWithError("no vector screen");
            break;
        }
        record_shape(image_item(image));
        closegraph();  // the document written
    }
    struct stat written {};
    if (stat(path.c_str(), &written) == 0) state.counters["bytes"] = double(written.st_size);
    std::remove(path.c_str());
}

void image_png(benchmark::State& state, PngCompression compression)
{
    const std::shared_ptr<const VectorImage> image = shaded_surface();
    const ArgbImage pixels{image->pixels.data(), image->width, image->height, image->width};
    std::vector<std::uint8_t> file;
    for (auto _ : state) {
        encode_png(pixels, file, compression);
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = double(file.size());
}

}  // namespace

BENCHMARK_CAPTURE(vector_image, svg, "svg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(vector_image, pdf, "pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_png, best, best_png_compression)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_png, image, image_png_compression)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_png, sub_default_6, PngCompression{PNG_FILTER_SUB, Z_DEFAULT_STRATEGY, 6})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_png, up_default_6, PngCompression{PNG_FILTER_UP, Z_DEFAULT_STRATEGY, 6})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_png, paeth_default_6,
                  PngCompression{PNG_FILTER_PAETH, Z_DEFAULT_STRATEGY, 6})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_png, paeth_rle_9, PngCompression{PNG_FILTER_PAETH, Z_RLE, 9})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_png, up_rle_9, PngCompression{PNG_FILTER_UP, Z_RLE, 9})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(image_png, paeth_default_9,
                  PngCompression{PNG_FILTER_PAETH, Z_DEFAULT_STRATEGY, 9})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
