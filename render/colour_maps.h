// The colour maps a side coloured by height may take: their names and 256 colours each.
#pragma once

#include <string>
#include <string_view>

#include "gfx/framebuffer.h"  // Rgb

constexpr int colour_map_size = 256;  // colours in each map's table

// A colour map: colour_map_size colours, the lowest heights' first; or `bands`, the 16-colour
// palette's bands by height (render/plot.h), which has no table and is the caller's to draw.
struct ColourMap {
    std::string_view name;  // lower case, as colour_map_names lists it
    const Rgb* entries;     // colour_map_size colours, low to high; nullptr: bands
    bool bands() const { return entries == nullptr; }
};

// The map of that name in any case (ASCII); nullptr: none.
const ColourMap* colour_map_named(std::string_view name);
// Every map's name, the default (viridis) first: "viridis, cividis, ..., bands".
std::string colour_map_names();
// The entry floor(t * colour_map_size) of a map with a table (not bands), t clamped to 0..1:
// the nearest of its colours. NaN: the low end.
Rgb colour_map_rgb(const ColourMap& map, double t);
