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
