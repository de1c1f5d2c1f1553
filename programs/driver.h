// The steps every program takes, from its settings: open, set the view, draw, wait, close.
#pragma once

#include "programs/settings.h"

// The whole program: its exit status. Draws on the workers DRAW_WORKERS asks for.
int program_main(const ProgramSettings& settings);

// The settings over the view's defaults, the plane centre in the middle of a screen whose
// largest column and row are given, then setup_view under `rules`.
void set_program_view(const ProgramSettings& settings, int last_column, int last_row,
                      ViewRules rules = ViewRules::classic);

// draw_surface with the settings' surface, ranges and colours; needs the view set.
void draw_program_surface(const ProgramSettings& settings);
