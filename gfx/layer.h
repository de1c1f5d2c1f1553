// The graphics layer's state, in one record, and what its operations share with graphics.cpp.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "framebuffer.h"
#include "graphics.h"

class Screen;

constexpr std::array<std::uint32_t, true_colour_palette_size> default_true_colours()
{
    std::array<std::uint32_t, true_colour_palette_size> rgb{};
    for (int i = 0; i < palette_size; ++i) rgb[std::size_t(i)] = packed(palette[i]);
    return rgb;
}
constexpr std::array<std::uint32_t, true_colour_palette_size> sixteen_colours_held()
{
    std::array<std::uint32_t, true_colour_palette_size> held{};
    for (int i = 0; i < true_colour_palette_size; ++i)
        held[std::size_t(i)] = std::uint32_t(i & colour_mask);
    return held;
}

constexpr std::array<std::uint8_t, true_colour_palette_size> all_opaque()
{
    std::array<std::uint8_t, true_colour_palette_size> opacity{};
    for (std::uint8_t& o : opacity) o = full_opacity;
    return opacity;
}

// What drawing in one colour index puts down: its value as the framebuffer holds it, and its
// opacity (full_opacity on 16 colours).
struct Ink {
    std::uint32_t value;
    unsigned opacity;
    bool opaque() const { return opacity >= full_opacity; }
};

struct LayerState {
    static constexpr int default_colour = 15;  // white, current after initgraph

    Framebuffer framebuffer;         // what every operation draws into; sized by initgraph
    std::unique_ptr<Screen> screen;  // between initgraph and closegraph; nullptr: not initialised
    int current_colour = default_colour;           // 0..15
    int last_result = grOk;                        // of the last initgraph, till graphresult
    int requested_width = default_screen_width;    // pixels of the screen the next initgraph opens
    int requested_height = default_screen_height;  // pixels
    std::string selected_screen;                   // as GFX_SCREEN would name it; empty: not chosen
    bool report_failure = true;                    // a failing initgraph prints why
    std::string failure;      // why the last initgraph opened no screen; empty: it opened
    bool live_input = false;  // set_live_input(true) was called
    std::atomic<int> alongside_first{max_screen_height};  // the rows put_column_runs_alongside
    std::atomic<int> alongside_last{-1};                  // set, until tell_column_runs
    int colour_map[palette_size] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};  // shown
    bool true_colour = false;  // the screen open (or the next one) holds true colour
    // A true-colour screen's colours, by index: the first 16 the default palette until
    // setrgbpalette changes them, the others black.
    std::array<std::uint32_t, true_colour_palette_size> rgb = default_true_colours();
    // What the framebuffer holds for each colour index: colour_map's entry on 16 colours
    // (repeating every 16), its 0xRRGGBB in true colour.
    std::array<std::uint32_t, true_colour_palette_size> held = sixteen_colours_held();
    // Each colour index's opacity (set_colour_opacity), and how many are below full_opacity:
    // none, and drawing takes the path that covers, with no look at these.
    std::array<std::uint8_t, true_colour_palette_size> opacity = all_opaque();
    int translucent_colours = 0;
    unsigned colour_mask() const { return true_colour ? true_colour_palette_size - 1 : 15u; }
    bool any_translucent() const { return true_colour && translucent_colours > 0; }
};

extern LayerState layer;  // the one state of the layer; defined in graphics.cpp

void require_screen();   // ends the program with the layer's message unless a screen is open
Ink ink_of(int colour);  // a colour index's (higher bits ignored)
// (x, y) on the open screen in `ink`, mixed by its opacity; the screen is told.
void put_screen_pixel(int x, int y, const Ink& ink);
void refresh_held();  // layer.held from the colour map, the palette and the depth
// blend_pixel's mixing of (x, y) on the open screen (coverage times the ink's opacity), from
// any thread in columns of its own: the row widens `changed`, the screen is not told.
void blend_screen_pixel(int x, int y, const Ink& ink, int coverage, RowSpan& changed);
// Rows changed from one of several threads, told by tell_column_runs (widens alongside_*).
void widen_alongside(RowSpan rows);
