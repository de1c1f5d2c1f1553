// Example: a surface of our own in perspective, with the world axes drawn and labelled.
#include <cmath>

#include "gfx/console.h"
#include "gfx/graphics.h"
#include "render/render.h"
#include "view/view.h"

namespace {
constexpr int top_colour = 2;      // green
constexpr int bottom_colour = 15;  // white
constexpr int axes_colour = 14;    // yellow
constexpr int axes_length = 5;     // world units

double along_u(float u, float)
{
    return u;
}
double along_v(float, float v)
{
    return v;
}
double hill(float u, float v)  // a round hill of height 2 on a plain at -1
{
    return 2.0 * std::exp(-(double(u) * u + double(v) * v) / 6.0) - 1.0;
}
}  // namespace

int main()
{
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) return 1;

    view_state.view_dir = {3.0f, 1.0f, 0.5f};  // from the origin towards the eye
    view_state.scale = 60.0f;                  // pixels per world unit
    view_state.centre_x = float(getmaxx() / 2);
    view_state.centre_y = float(getmaxy() / 2);
    setup_view();

    draw_surface(along_u, along_v, hill, -4.0f, 4.0f, -4.0f, 4.0f, top_colour, bottom_colour);
    draw_axes(axes_length, axes_colour);

    getch();
    closegraph();
    return 0;
}
