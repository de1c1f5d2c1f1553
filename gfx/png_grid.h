// Greyscale PNG pictures read as grids of grey levels, such as terrain tiles.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PngGrid {
    int width = 0, height = 0;          // pixels
    int max_level = 0;                  // the brightest level the bit depth holds: 255, 65535, ...
    std::vector<std::uint16_t> levels;  // row by row, top row first: levels[row * width + column]
};

// Decodes the greyscale PNG in `file` (its first `signature_bytes` bytes, 0..8, already read
// by the caller) into `grid`: bit depths 1 to 16, interlaced or not. At most `max_pixels`
// pixels. Returns an empty string, or why it cannot (not a PNG, not greyscale, damaged,
// too large, ending early, a read error).
std::string read_png_grid(std::FILE* file, int signature_bytes, std::int64_t max_pixels,
                          PngGrid& grid);
