// The framebuffer as a 4-bit indexed PNG file, made in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"

// How the picture is compressed: a PNG row filter and zlib's strategy and level.
struct PngCompression {
    int filters;   // PNG_FILTER_NONE, ..., or several of them for libpng to choose among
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
inline std::string encode_png(const Framebuffer& picture, std::vector<std::uint8_t>& file,
                              const PngCompression& compression = best_png_compression)
{
    return encode_png(picture.image(), file, compression);
}
