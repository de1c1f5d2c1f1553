// The driver both programs share.
#include "programs/driver.h"

#include <cstdlib>

#include "gfx/console.h"
#include "gfx/graphics.h"
#include "programs/open_graphics.h"
#include "render/workers.h"

void set_program_view(const ProgramSettings& settings, int last_column, int last_row,
                      ViewRules rules)
{
    view_state = ViewState{};
    view_state.rules = rules;
    view_state.view_dir = settings.view_dir;
    view_state.sample_step = settings.sample_step;
    view_state.curve_count = settings.curve_count;
    view_state.centre_x = float(last_column / 2);
    view_state.centre_y = float(last_row / 2);
    view_state.scale = settings.scale;
    setup_view();
}

void draw_program_surface(const ProgramSettings& settings)
{
    const ProgramSettings& s = settings;
    draw_surface(s.fx, s.fy, s.fz, s.umin, s.umax, s.vmin, s.vmax, s.top_colour, s.bottom_colour);
}

int program_main(const ProgramSettings& settings)
{
    set_drawing_workers(workers_setting(std::getenv("DRAW_WORKERS")));
    open_graphics();  // on failure the first pixel ends the program with the layer's message
    set_program_view(settings, getmaxx(), getmaxy());
    draw_program_surface(settings);
    getch();
    closegraph();
    return 0;
}
