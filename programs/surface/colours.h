// The palette's colours by name, as the command line gives them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gfx/graphics.h"  // palette_size

// A colour given as #rrggbb: given_rgb | 0xRRGGBB, apart from every palette index.
constexpr int given_rgb = 1 << 24;
constexpr bool is_given_rgb(int colour)
{
    return (colour & given_rgb) != 0;
}

// The colour `text` names: a palette index, a number 0..15 or a name such as "green" or
// "lightblue" (any case), grey for gray in every name, gray or grey alone colour 7 (light
// gray); or #rrggbb (hexadecimal digits, any case) as given_rgb | 0xRRGGBB; nullopt for
// anything else.
std::optional<int> colour_from_text(std::string_view text);

// Whether `text` is "height" (any case): the top side coloured by height.
bool names_height(std::string_view text);

// The palette's names in index order, separated by ", ", for messages and the help.
std::string colour_names();
// The colour as colour_from_text reads it back: the palette's name, or #rrggbb.
std::string colour_text(int colour);

// The colours a picture of surface draws in beyond the palette's 16, as the graphics layer's
// true-colour indices: the colour map's levels, low to high, then the sides' colours given
// as #rrggbb.
constexpr int map_first_colour = 16;
constexpr int map_levels = 256;
constexpr int top_given_colour = map_first_colour + map_levels;
constexpr int under_given_colour = top_given_colour + 1;
constexpr int lines_over_fill_colour = under_given_colour + 1;  // black, darkening the fill:
constexpr int lines_over_fill_opacity = 115;  // 45 %, a darker shade of it that still shows it

// The colour each is drawn in on a white background, for set_colour_map: black and white
// change places, as light and dark grey do; yellow, which would vanish, is drawn brown. The
// height bands hold neither grey nor brown: their yellow band turns brown, the rest stay.
inline constexpr int on_white[palette_size] = {15, 1, 2, 3, 4, 5, 6, 8, 7, 9, 10, 11, 12, 13, 6, 0};
