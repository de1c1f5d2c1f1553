// The default 8 x 8 font: one bitmap for each printable ASCII character, and a placeholder.
#pragma once

#include <cstdint>

constexpr int glyph_width = 8;   // pixels; also the advance from one character to the next
constexpr int glyph_height = 8;  // pixels
constexpr int first_glyph = 32;  // ' ', the first character with a glyph of its own
constexpr int last_glyph = 126;  // '~', the last one

// Row `row` (0 the top .. 7) of the glyph for character `code`, bit 7 the leftmost pixel.
// Codes outside first_glyph..last_glyph give the placeholder, a hollow box.
std::uint8_t glyph_row(unsigned char code, int row);
