// The view, the scale and the drawing of one picture.
#include "programs/surface/picture.h"

#include <algorithm>
#include <cmath>

#include "gfx/graphics.h"
#include "view/view.h"

namespace {

constexpr int axes_colour = 14;         // yellow; the labels keep the current colour, white
constexpr int max_axes_length = 32767;  // world units draw_axes takes at most

// The axes reach the whole unit nearest beyond the farthest side of the square.
int axes_length(const Options& o)
{
    const float farthest = std::max({std::fabs(o.x_range.min), std::fabs(o.x_range.max),
                                     std::fabs(o.y_range.min), std::fabs(o.y_range.max)});
    return int(std::min(std::max(std::ceil(double(farthest)), 1.0), double(max_axes_length)));
}

// The given scale about the screen's centre, or the fitting scale and centre.
void set_scale(const Options& o, KeptSurface& surface)
{
    if (o.scale) {
        view_state.scale = *o.scale;
        view_state.centre_x = float(getmaxx() / 2);
        view_state.centre_y = float(getmaxy() / 2);
        return;
    }
    const Fit fit = surface.fit(o.width, o.height, o.axes ? axes_length(o) : 0);
    view_state.scale = fit.scale;
    view_state.centre_x = fit.centre_x;
    view_state.centre_y = fit.centre_y;
}

SurfaceColours colours(const Options& o)
{
    const bool by_height = o.top_colour == colour_by_height;
    return {by_height ? 0 : o.top_colour, o.under_colour, by_height};
}

}  // namespace

void set_view(const Options& o)
{
    view_state.rules = ViewRules::any_side;
    view_state.view_dir = o.view;
    view_state.eye_distance = o.eye_distance;
    view_state.plane_distance = o.plane_distance;
    setup_view();  // the kept surface takes its curves and step from its own settings
}

void draw_picture(const Options& o, KeptSurface& surface)
{
    set_view(o);
    set_scale(o, surface);
    surface.draw(colours(o), {o.joined, o.joined, o.mesh});
    if (o.axes) draw_axes(axes_length(o), axes_colour);
}
