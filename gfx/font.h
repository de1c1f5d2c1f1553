// The default 8 x 8 font: a bitmap for each printable ASCII and most Latin-1 characters, and a
// placeholder.
#pragma once

#include <cstdint>

constexpr int glyph_width = 8;     // pixels; also the advance from one character to the next
constexpr int glyph_height = 8;    // pixels
constexpr int first_glyph = 32;    // ' ', the first character with a glyph of its own
constexpr int last_glyph = 126;    // '~', the last one
constexpr int first_latin1 = 160;  // no-break space: codes from here to last_latin1 are Latin-1
constexpr int last_latin1 = 255;   // y with diaeresis

// Row `row` (0 the top .. 7) of the glyph for character `code`, bit 7 the leftmost pixel.
// Latin-1's letters, the signs ° µ ± ² ³ ¹ × ÷ ¡ ¿ « » · ¬ ª º, and its marks have glyphs; the
// other codes (controls, 127..159, ¢ £ ¤ ¥ ¦ § © ® ¶ ¼ ½ ¾) give the placeholder, a hollow box.
std::uint8_t glyph_row(unsigned char code, int row);
