// The palette's colours by name, as the command line gives them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gfx/graphics.h"  // palette_size

// The palette index `text` names: a number 0..15 or a name such as "green" or "lightblue"
// (any case), grey for gray in every name, gray or grey alone colour 7 (light gray); nullopt
// for anything else.
std::optional<int> colour_from_text(std::string_view text);

// Whether `text` is "height" (any case): the top side coloured by height.
bool names_height(std::string_view text);

// The palette's names in index order, separated by ", ", for messages and the help.
std::string colour_names();

// The colour each is drawn in on a white background, for set_colour_map: black and white
// change places, as light and dark grey do; yellow, which would vanish, is drawn brown. The
// height bands hold neither grey nor brown: their yellow band turns brown, the rest stay.
inline constexpr int on_white[palette_size] = {15, 1, 2, 3, 4, 5, 6, 8, 7, 9, 10, 11, 12, 13, 6, 0};
