// ripple: the ripple surface in perspective, top side green, underside brown.
#include "gfx/console.h"
#include "gfx/graphics.h"
#include "programs/open_graphics.h"
#include "programs/surface.h"
#include "render/render.h"
#include "view/view.h"

namespace {
constexpr float sample_step = 0.001f;
constexpr float curve_count = 90.0f;
constexpr float scale = 65.0f;    // pixels per world unit
constexpr int top_colour = 2;     // green
constexpr int bottom_colour = 6;  // brown
}  // namespace

int main()
{
    open_graphics();  // on failure the first pixel ends the program with the layer's message

    view_state.view_dir = {3.0f, 1.0f, 0.5f};
    view_state.sample_step = sample_step;
    view_state.curve_count = curve_count;
    view_state.centre_x = float(getmaxx() / 2);
    view_state.centre_y = float(getmaxy() / 2);
    view_state.scale = scale;
    setup_view();

    draw_surface(surface_x, surface_y, surface_z, -5.0f, 5.0f, -5.0f, 5.0f, top_colour,
                 bottom_colour);

    getch();
    closegraph();
    return 0;
}
