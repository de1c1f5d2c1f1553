// What the horizons let through, plotted: one screen pixel for each visible point.
#pragma once

#include <algorithm>
#include <cstddef>

#include "gfx/graphics.h"
#include "view/view.h"

// The bands of a side coloured by height, low to high: blue, cyan, green, yellow, red and the
// light shades between; band i covers lowest + i (highest - lowest) / count and up.
constexpr int height_band_colours[] = {1, 9, 3, 11, 2, 10, 14, 12, 4};
constexpr int height_band_count = int(sizeof height_band_colours / sizeof height_band_colours[0]);

// Colours of a side: one colour, or levels by height spread evenly over the heights' range:
// the bands above, or `levels` colours from `first` on, low to high.
struct TopColour {
    int plain = 0;           // the top colour when not by height
    bool by_height = false;  // levels instead of plain
    double lowest = 0.0;     // height of the lowest level's bottom
    double per_level = 0.0;  // levels per unit of height
    int first = 0;           // the lowest level's colour; levels 0: the bands
    int levels = 0;

    int colour(float z) const { return colour_at(double(z)); }
    int colour_at(double z) const  // the same for any height, a colour bar's
    {
        if (!by_height) return plain;
        const int level = int((z - lowest) * per_level);
        if (levels == 0) return height_band_colours[std::clamp(level, 0, height_band_count - 1)];
        return first + std::clamp(level, 0, levels - 1);
    }
};

// A horizon pass's sink that plots each visible point of a curve whose heights are given
// (read only for colours by height).
struct PlotSink {
    const TopColour& top_colour;
    const TopColour& under_colour;
    const float* heights;  // the curve's, point by point

    void top(std::size_t i, Pixel p) const
    {
        putpixel(p.column, p.row, top_colour.colour(heights[i]));
    }
    void under(std::size_t i, Pixel p) const
    {
        putpixel(p.column, p.row, under_colour.colour(heights[i]));
    }
};

// The sink that plots in two plain colours.
struct PlainPlotSink {
    int top_colour, under_colour;
    void top(std::size_t, Pixel p) const { putpixel(p.column, p.row, top_colour); }
    void under(std::size_t, Pixel p) const { putpixel(p.column, p.row, under_colour); }
};

// Horizon columns for the open screen: one a column, at most the widest screen's.
inline int screen_columns()
{
    return std::min(getmaxx(), max_screen_width - 1) + 1;
}
