// The framebuffer as a PNG file, made in memory: indexed where it can be, else RGB; and an
// image with alpha.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"

// How the picture is compressed: a PNG row filter and zlib's strategy and level.
struct PngCompression {
    int filters;   // PNG_FILTER_NONE, ..., or several of them for libpng to choose among (a
                   // picture beyond 16 colours takes one: Paeth, up or sub, the first named)
    int strategy;  // Z_RLE, Z_DEFAULT_STRATEGY, ...
    int level;     // zlib's 0..9
};
// No filter and Z_RLE (whose result no level changes): of the settings bench/bench_png.cpp
// tries, the smallest files of both pictures, made the fastest.
extern const PngCompression best_png_compression;

// The PNG file showing `picture` in the default palette, 4 bits a pixel, into `file`
// (replacing what it held): "" when done, else the reason.
std::string encode_png(const IndexedImage& picture, std::vector<std::uint8_t>& file,
                       const PngCompression& compression = best_png_compression);
// The PNG file showing `picture`: 4 bits a pixel in the default palette where every colour
// is one of it (so that a 16-colour picture is the file the indexed one makes), else 8 bits a
// pixel in a palette of the picture's colours where it has at most 256, else 8-bit RGB.
std::string encode_png(const RgbImage& picture, std::vector<std::uint8_t>& file,
                       const PngCompression& compression = best_png_compression);
// For images of smooth colours (a shaded surface's): the sub filter and zlib's default
// strategy, level 6. Of the settings bench/bench_vector_image.cpp tries, the smallest file
// but for Paeth at level 9 (6 % smaller, 8 times as long): 301 KB of 1280 x 960 pixels, in
// 10 ms, against 1.5 MB unfiltered.
extern const PngCompression image_png_compression;

// 0xAARRGGBB pixels row after row, the alpha straight (not multiplied in): AA 0 is clear.
struct ArgbImage {
    const std::uint32_t* pixels;
    int width, height;  // pixels
    int stride;         // pixels from one row to the next
};
// The PNG file showing `picture`: 8-bit RGB where every pixel is opaque, else 8-bit RGBA.
std::string encode_png(const ArgbImage& picture, std::vector<std::uint8_t>& file,
                       const PngCompression& compression = image_png_compression);
inline std::string encode_png(const Framebuffer& picture, std::vector<std::uint8_t>& file,
                              const PngCompression& compression = best_png_compression)
{
    if (picture.true_colour()) return encode_png(picture.rgb_image(), file, compression);
    return encode_png(picture.image(), file, compression);
}
