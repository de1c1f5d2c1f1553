// The steps eggcrate and ripple take, from their presets: open, set the view, draw, wait, close.
#pragma once

#include "programs/settings.h"

// The whole program: its exit status. Draws on the workers DRAW_WORKERS asks for.
int program_main(const PresetPicture& preset);

// The preset's view over the view's defaults, the plane centre in the middle of a screen
// whose largest column and row are given, then setup_view under `rules`.
void set_program_view(const PresetPicture& preset, int last_column, int last_row,
                      ViewRules rules = ViewRules::classic);

// The preset's surface over its rectangle in its colours; needs the view set.
void draw_program_surface(const PresetPicture& preset);
