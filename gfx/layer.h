// The graphics layer's state, in one record, and what its operations share with graphics.cpp.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "framebuffer.h"
#include "graphics.h"

class Screen;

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
};

extern LayerState layer;  // the one state of the layer; defined in graphics.cpp

void require_screen();  // ends the program with the layer's message unless a screen is open
void set_screen_pixel(int x, int y, int colour);  // (x, y) on the screen, colour 0..15, screen open
