// What the drawing operations inside the graphics layer share with graphics.cpp.
#pragma once

#include "framebuffer.h"

class Screen;

extern Framebuffer framebuffer;  // what every operation draws into; sized by initgraph

void require_screen();  // ends the program with the layer's message unless a screen is open
void set_screen_pixel(int x, int y, int colour);  // (x, y) on the screen, colour 0..15, screen open

class Screen;
Screen* open_screen_or_null();  // the screen between initgraph and closegraph; nullptr: none
bool live_input_wanted();       // set_live_input(true) was called

Screen* open_screen_or_null();  // the screen between initgraph and closegraph; nullptr: none
bool live_input_wanted();       // set_live_input(true) was called
