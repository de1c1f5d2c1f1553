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

double hill(float x, float y)  // a round hill of height 2 on a plain at -1
{
    return 2.0 * std::exp(-(double(x) * x + double(y) * y) / 6.0) - 1.0;
}

// The hill's heights, as the renderer samples them.
void hill_heights(const void*, int count, const float* x, const float* y, float* z)
{
    for (int i = 0; i < count; ++i) z[i] = float(hill(x[i], y[i]));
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

    SurfaceSettings square;  // -4 <= x, y <= 4, 40 curves of points 0.02 apart
    square.x_min = square.y_min = -4.0f;
    square.x_max = square.y_max = 4.0f;
    square.curve_count = 40.0f;
    square.sample_step = 0.02f;
    draw_heights({hill_heights, nullptr}, square, top_colour, bottom_colour);
    draw_axes(axes_length, axes_colour);

    getch();
    closegraph();
    return 0;
}
