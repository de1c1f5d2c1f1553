// The driver both programs share.
#include "programs/driver.h"

#include <cstdlib>

#include "gfx/console.h"
#include "gfx/graphics.h"
#include "programs/open_graphics.h"
#include "render/render.h"
#include "render/workers.h"

void set_program_view(const PresetPicture& preset, int last_column, int last_row, ViewRules rules)
{
    view_state = ViewState{};
    view_state.rules = rules;
    view_state.view_dir = preset.view_dir;
    view_state.centre_x = float(last_column / 2);
    view_state.centre_y = float(last_row / 2);
    view_state.scale = preset.scale;
    setup_view();
}

void draw_program_surface(const PresetPicture& preset)
{
    draw_heights(preset_heights(preset), surface_settings(preset), preset.top_colour,
                 preset.bottom_colour);
}

int program_main(const PresetPicture& preset)
{
    set_drawing_workers(workers_setting(std::getenv("DRAW_WORKERS")));
    start_drawing_workers();  // up while the screen opens and the view is set
    open_graphics();  // on failure the first pixel ends the program with the layer's message
    set_program_view(preset, getmaxx(), getmaxy());
    draw_program_surface(preset);
    getch();
    closegraph();
    return 0;
}
