// What the horizons let through, plotted: one screen pixel for each visible point.
#pragma once

#include <algorithm>
#include <cstddef>

#include "gfx/graphics.h"
#include "view/view.h"

// Colours of the top side: one colour, or bands by height spread evenly over the heights'
// range, from low (blue) to high (red).
struct TopColour {
    int plain = 0;           // the top colour when not by height
    bool by_height = false;  // bands instead of plain
    double lowest = 0.0;     // height of the lowest band's bottom
    double per_band = 0.0;   // bands per unit of height

    static constexpr int bands[] = {1, 9, 3, 11, 2, 10, 14, 12, 4};  // low to high
    static constexpr int band_count = int(sizeof bands / sizeof bands[0]);

    int colour(float z) const
    {
        if (!by_height) return plain;
        const int band = int((double(z) - lowest) * per_band);
        return bands[std::clamp(band, 0, band_count - 1)];
    }
};

// A horizon pass's sink that plots each visible point of a curve whose heights are given
// (read only for colours by height).
struct PlotSink {
    const TopColour& top_colour;
    int under_colour;
    const float* heights;  // the curve's, point by point

    void top(std::size_t i, Pixel p) const
    {
        putpixel(p.column, p.row, top_colour.colour(heights[i]));
    }
    void under(std::size_t, Pixel p) const { putpixel(p.column, p.row, under_colour); }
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
