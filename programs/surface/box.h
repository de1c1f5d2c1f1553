// The box round the data: its edges, numbered ticks on three of them and the axis names, and the
// fit that keeps it, its text, the colour key and the title inside the picture.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "programs/surface/options.h"
#include "programs/surface/ticks.h"
#include "render/kept_surface.h"

constexpr int tick_length = 4;  // pixels of a tick mark, outwards from its edge
constexpr int text_gap = 3;     // pixels between a tick mark, its number and its axis's name

// What of the text a picture of this size has room for: the title goes first, then the
// numbers and names, whenever the box would get less than half the picture's width or height.
struct PictureText {
    bool title = false;        // the title above the picture
    bool numbers = false;      // the ticks' numbers and the axis names
    bool key = false;          // the colour key at the right (a side coloured by height)
    int pad_x = 0, pad_y = 0;  // pixels kept free round the box's outline for its text
    int key_width = 0;         // pixels kept at the right for the key
    int title_height = 0;      // pixels kept at the top for the title
};

// The ticks of the box's three axes: x, y and the heights in their own units.
struct BoxTicks {
    Ticks x, y, z;
};
BoxTicks box_ticks(const Options& o, const HeightBounds& heights);

// The largest scale and its whole-number centre at which the box, turned about z (through
// the rectangle's middle) to any side with that scale and centre, and the text beside it lie
// inside the picture. Needs
// set_view; leaves the view as it found it.
Fit fit_box(const Options& o, const HeightBounds& heights, const PictureText& text);

// The text the picture has room for, found with fit_box.
PictureText picture_text(const Options& o, const HeightBounds& heights);

// Draws the box's edges (those behind the surface only where it leaves them uncovered), the
// ticks and numbers on an x edge and a y edge at the bottom nearest the eye (the top, seen
// from below) and on a vertical edge at the left of the outline, and the axis names, in
// `colour`. Needs the view, the scale and the surface drawn.
void draw_box(const Options& o, const KeptSurface& surface, const HeightBounds& heights,
              const PictureText& text, int colour);

// A number on the colour bar: a height and its label.
struct BarTick {
    double value;
    std::string label;
};
// The colour bar's numbers, low to high: the heights axis's ticks that lie within the heights
// drawn; with the bands, the bands' edges, each with the fewest significant digits that keep
// the labels apart and within a hundredth of a band of its edge.
std::vector<BarTick> bar_ticks(const Options& o, const HeightBounds& heights);
// The bar's row, from its bottom (0) up, of a tick at `value` on a bar `bar_height` rows
// high: the row whose heights hold it (row i holds lowest + span i / bar_height and up).
int bar_row(double value, const HeightBounds& heights, int bar_height);
// Rows of the colour bar in a picture of these options; with the bands, as many each.
int bar_height(const Options& o);

// The colour bar at the right, the colours of `colours`' top side by height bottom to top,
// each of its rows the colour of the heights at its middle, the ticks of bar_ticks beside it
// with their numbers; and the title centred at the top. As picture_text leaves room for them.
void draw_key(const Options& o, const SurfaceColours& colours, const HeightBounds& heights,
              const PictureText& text, int colour);
void draw_title(const Options& o, const PictureText& text, int colour);

// A colour for the box and its text unlike both sides' (and unlike the bands).
int box_colour(const Options& o);
